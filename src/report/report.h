// The match report: one self-contained HTML page (styles, script, piece
// drawings and the games' data inline, nothing fetched) with the match's
// engines, score and endings, the list of games and a two-board viewer.
#pragma once
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "tournament/stats.h"
#include "util/files.h"
#include "util/json.h"
#include "report/game_text.h"

namespace quarlo::report {

struct EngineInfo {
  std::string name;                   // as the games name it
  std::string command;                // the command line, when known
  std::vector<std::string> settings;  // "option.Hash=64", "file=/x/Quarlo.rc", ...
};

struct Team {
  std::string label;  // "Engines 1+2"
  std::vector<EngineInfo> engines;
};

// What the page says about the match as a whole. Every text is shown as
// text: nothing in it is markup.
struct PageSummary {
  std::string title = "Bughouse match";
  std::array<Team, 2> teams;
  std::string control;  // "2+0 (base minutes + increment seconds)"
  std::string score;    // "Engines 1+2 3.5 - 2.5 Engines 3+4"
  // Further lines of the score: W/D/L, Elo with its interval, LOS, SPRT ...
  std::vector<std::pair<std::string, std::string>> stats;
  // How the games ended: a heading row and one row per ending.
  std::vector<std::string> endings_head;
  std::vector<std::vector<std::string>> endings;
  match::Sprt sprt;                // the sequential test, when it is on
  bool counts_given = false;       // the pairs as the runner counted them, else counted from the games
  match::Counts counts;
  std::vector<std::string> notes;  // warnings: games that could not be read or replayed
  bool running = false;            // the page reloads itself while the match runs
};

// Which of the summary's two teams sat as team 1 (WhiteA + BlackB) in a game.
constexpr int FIRST_TEAM = 0;
constexpr int SECOND_TEAM = 1;

// How a game ended, for the list and the table: the Termination tag, or
// "not given".
std::string ending_of(const GameText& g);

// Fills the score, the W/D/L line, the statistics of the pairs and the
// endings table of s from the games; team_one[i] says which team was team 1
// in game i. The two games of a pair are found by their Round tags: "P.G"
// (pair P, game G), or in the runner's own records without pairs, rounds
// 2P-1 and 2P (the seats change every game).
void tally_games(const std::vector<GameText>& games, const std::vector<int>& team_one, PageSummary& s);

// For a PGN from anywhere: the teams from the players' names (or, where the
// names are the same, from the pairs' Round tags), and which team sat as
// team 1 in each game.
std::vector<int> teams_from_names(const std::vector<GameText>& games, PageSummary& s);

class Report {
 public:
  // Replays a game and keeps what the page needs of it. A game whose
  // replay stops at a bad move is kept up to that move, with the reason.
  void add_game(const GameText& game);
  size_t games() const { return games_.size(); }
  const std::vector<GameText>& texts() const { return texts_; }
  std::string html(const PageSummary& s) const;
  // Writes the page to a new file beside path and renames it over path, so
  // that a reader never sees half a page.
  bool write(const std::string& path, const PageSummary& s, std::string& error) const;

 private:
  std::vector<std::string> games_;  // each game's data as JSON
  std::vector<GameText> texts_;
};

using util::json_string;

using util::write_file_atomic;

// The program's own commands; their exit status.
int html_from_pgn(const std::string& html_path, const std::string& pgn_path);
int replay_command(const std::string& pgn_path, const std::string& game, const std::string& ply);

}  // namespace quarlo::report
