// The match: its options, the slots that play the games (one in this
// process, or one forked worker per slot), handing out the games of the
// pairs, the score, the statistics and the saved state.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "engines/engine_settings.h"
#include "pgn/pgn.h"
#include "referee/slot.h"
#include "tournament/game_watcher.h"
#include "tournament/schedule.h"
#include "tournament/state.h"
#include "tournament/stats.h"
#include "tournament/pairings.h"

namespace quarlo::match {

// A team of two partners: --team NAME ENGINE_A ENGINE_B.
struct TeamSpec {
  std::string name;
  std::array<EngineSpec, 2> engines;
};

// What --help prints: the usage, or the same list for doc/runner.md or the
// manual page.
enum class HelpFormat { none, text, markdown, man };

struct Options {
  std::array<EngineSpec, SEATS> engines;  // engine 1 to 4 with their settings
  // The teams: those of --team, or the four engines as "engines 1+2" and
  // "engines 3+4". Team t's engines are engines 2t+1 and 2t+2.
  std::vector<TeamSpec> teams;
  bool tournament = false;  // --team given: the teams are named, the PGN names the pairings
  TournamentKind kind = TournamentKind::match;
  std::string results;      // --results FILE: a JSON line per game and per pair
  int games = 2;  // always even: a pair is two games
  bool games_rounded = false;
  GameSettings settings;
  bool timeout_given = false;
  bool seed_given = false;
  int concurrency = 1;
  std::string dir = "bughouse-match.d";
  std::string pgn = "match.pgn";
  std::string log;
  std::string check_pgn;  // only read this file back and check it
  std::string event = "Bughouse match";
  std::string site = DEFAULT_SITE;  // the Site tag
  std::string epdout;               // --epdout FILE: both boards' final positions, a line per game
  std::string engines_file;         // --engines FILE: the engines conf=NAME names
  std::string html;                 // the match report, rewritten after every game
  std::string serve_host = "127.0.0.1";  // --serve: where the games are shown live
  int serve_port = -1;                   // -1: not served; 0: a free port
  std::string from_pgn;             // make the report from this PGN instead of playing
  std::vector<std::string> replay;  // PGN, game, ply: print both boards at that ply
  std::string openings;   // file, or empty for the standard start
  int opening_plies = 8;
  bool opening_random = false;
  int opening_start = 1;
  Sprt sprt;
  bool resume = false;
  ShardSpec shard;
  std::vector<std::string> merge;  // only add up these states
  bool stats_only = false;         // only print the statistics of stats_counts
  Counts stats_counts;
  bool check_engine = false;       // only run the engine check on check_engine_spec
  EngineSpec check_engine_spec;
  HelpFormat help = HelpFormat::none;
  bool version = false;
};

// Every engine of the teams, in order.
std::vector<EngineSpec> all_engines(const Options& opt);
std::vector<std::string> team_names(const Options& opt);

// Reads the command line. False with a message for a bad option.
bool parse_options(int argc, char** argv, Options& opt, std::string& error);
std::string usage_text(HelpFormat format = HelpFormat::text);

// The settings that change the games, as the state keeps them.
MatchState settings_state(const Options& opt, const std::string& openings_hash);

// Runs the match; the exit status of the program.
// Plays the match; html, when given, is shown every game.
int run_match(const Options& opt, GameWatcher* html = nullptr);
// Reads a PGN file back and replays every game; the exit status.
int check_pgn_file(const std::string& path);
// Adds up the states of a match's shards and prints the statistics.
int merge_states(const Options& opt);
// Prints the statistics and the test of pair counts given by hand.
int print_stats(const Options& opt);

}  // namespace quarlo::match
