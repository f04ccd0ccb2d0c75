// The saved state of a match, written after every game next to its PGN so
// that a stopped or killed match can go on (--resume) and the shards of one
// match can be added up (--merge): the settings that change the games, the
// counts, the progress of the pairs and the PGN's length after the last
// recorded game.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "game/game_record.h"
#include "tournament/schedule.h"
#include "tournament/stats.h"

namespace quarlo::match {

// Games by how they ended, kept by engine pair: pair 0 is engines 1 and 2,
// pair 1 engines 3 and 4. Every recorded game counts here, also one of a
// pair that was played again.
struct Tally {
  long long games = 0;
  double points[2] = {0, 0};
  long long wins[2][ENDINGS] = {};
  long long draws[ENDINGS] = {};
  long long aborted = 0;
  long long flags_sitting[2] = {0, 0};  // wins on time, by whether the flagger sat
  long long moves = 0;
  long long runner_cpu_us = 0;
  // Partner messages by engine pair and the seat that sent them.
  long long ptells_relayed[2][SEATS] = {};
  long long ptells_recorded[2][SEATS] = {};

  void add(const GameRecord& r);
  void add(const Tally& t);
};

// The score of engines 1 and 2 in a game: 1, 0.5 or 0.
double score_of_engines_12(const GameRecord& r);

struct MatchState {
  std::vector<std::pair<std::string, std::string>> settings;  // key, value, in a fixed order
  long long pgn_length = 0;
  // By pairing of teams (one in a match of two).
  std::vector<Counts> counts;
  std::vector<Tally> tallies;
  std::vector<long long> done;      // pairs counted
  std::vector<long long> dropped;   // pairs left out after repeated aborts
  std::vector<PairSchedule::Half> halves;
  std::string decision;             // "", "H0" or "H1": the test that stopped the match

  const std::string* setting(const std::string& key) const;
};

// The state file that goes with a PGN: "match.pgn" -> "match.state".
std::string state_path_for(const std::string& pgn_path);

// Writes a new file beside the old one and renames it over it, so that the
// state on disk is always a whole one.
bool write_state(const std::string& path, const MatchState& state, std::string& error);
// False with a message naming the file and line.
bool read_state(const std::string& path, MatchState& state, std::string& error);

// The first setting that differs between two states, as a message; empty
// when all agree. Keys in ignore are not compared.
std::string compare_settings(const MatchState& saved, const MatchState& now, const std::vector<std::string>& ignore);

}  // namespace quarlo::match
