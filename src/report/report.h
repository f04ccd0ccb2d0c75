// The match report: one self-contained HTML page (styles, script, piece
// drawings and the games' data inline, nothing fetched) with the match's
// engines, score and endings, the list of games and a two-board viewer.
#pragma once
#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tournament/stats.h"
#include "util/files.h"
#include "util/json.h"
#include "pgn/pgn_reader.h"
#include "tournament/pairings.h"

namespace quarlo::report {

using match::PgnGame;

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
  // A tournament: every team with its players, and the tables of the
  // tournament (a heading row, then a row per pairing, team or place).
  bool tournament = false;
  std::vector<Team> all_teams;
  std::vector<std::string> pairings_head, cross_head, ranking_head;
  std::vector<std::vector<std::string>> pairings, cross, ranking;
};

// The score of a page, counted game by game as the games come: points,
// endings and pairs of a match's two teams, or of every team of a
// tournament (the games' Pairing tags, "2: Quarlo vs Fairy", say who met).
class Tally {
 public:
  // team_one: which of the summary's two teams sat as team 1 in the game (a
  // tournament's games say it themselves).
  void add(const PgnGame& g, int team_one);
  // The score, statistics and endings of s, and a tournament's tables.
  void fill(PageSummary& s) const;
  bool tournament() const { return !pairing_teams_.empty(); }

 private:
  struct PairScore {
    double score[2] = {-1, -1};  // of the pairing's first team, by game of the pair
    int pairing = -1;            // from 0; -1 in a match
  };
  void fill_tournament(PageSummary& s) const;
  double points_[2] = {0, 0};
  int wins_[2] = {0, 0}, draws_ = 0, unfinished_ = 0;
  std::vector<std::string> order_;  // endings as first seen
  // By ending: "w" and a team's name for its wins (the name is "0" or "1"
  // in a match), "=" for draws and "*" for games without a result.
  std::map<std::string, std::map<std::string, long long>> by_ending_;
  std::map<long long, PairScore> pairs_;
  std::map<int, std::pair<std::string, std::string>> pairing_teams_;  // pairing from 0: first and second team
  std::map<std::string, std::vector<std::string>> players_;           // a tournament team's players as the games name them
};

// Which of the summary's two teams sat as team 1 (WhiteA + BlackB) in a game.
constexpr int FIRST_TEAM = 0;
constexpr int SECOND_TEAM = 1;

// How a game ended, for the list and the table: the Termination tag, or
// "not given".
std::string ending_of(const PgnGame& g);

// Fills the score, the W/D/L line, the statistics of the pairs and the
// endings table of s from the games; team_one[i] says which team was team 1
// in game i. The two games of a pair are found by their Round tags: "P.G"
// (pair P, game G), or in the runner's own records without pairs, rounds
// 2P-1 and 2P (the seats change every game).
void tally_games(const std::vector<PgnGame>& games, const std::vector<int>& team_one, PageSummary& s);

// For a PGN from anywhere: the teams from the players' names (or, where the
// names are the same, from the pairs' Round tags), and which team sat as
// team 1 in each game.
std::vector<int> teams_from_names(const std::vector<PgnGame>& games, PageSummary& s);

// What teams_from_names needs of the games, gathered one game at a time:
// the game whose seats name the two teams, and whether games are paired.
class TeamFinder {
 public:
  void look(const PgnGame& g);
  // The teams into s (labels and players).
  void name_teams(PageSummary& s) const;
  // Which of them sat as team 1 in g.
  int team_one(const PgnGame& g) const;

 private:
  bool have_ref_ = false, ref_is_pair_start_ = false, by_pair_ = false, runner_ = false, first_seen_ = false;
  std::array<std::string, 4> ref_;  // the reference game's seats
};

// A game as the page's data: its tags, and every ply replayed with what it
// changed. A game whose replay stops at a bad move is kept up to that move,
// with the place and the reason. number: the game's number on the page.
std::string game_json(const PgnGame& game, size_t number);

// The page around its data: what comes before the games' data, the
// summary's data after them, and the end of the page.
std::string page_head();
std::string page_tail(const PageSummary& s);

class Report {
 public:
  // Keeps a game's data for the page.
  void add_game(const PgnGame& game);
  size_t games() const { return games_.size(); }
  std::string html(const PageSummary& s) const;
  // Writes the page to a new file beside path and renames it over path, so
  // that a reader never sees half a page.
  bool write(const std::string& path, const PageSummary& s, std::string& error) const;

 private:
  std::vector<std::string> games_;  // each game's data as JSON
};

using util::json_string;

using util::write_file_atomic;

// The program's own commands; their exit status.
int html_from_pgn(const std::string& html_path, const std::string& pgn_path);
int replay_command(const std::string& pgn_path, const std::string& game, const std::string& ply);

}  // namespace quarlo::report
