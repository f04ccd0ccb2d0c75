// The match: options, the slots that play the games (one in this process,
// or one forked worker per slot), the score and the output.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "match/game.h"

namespace quarlo::match {

struct Options {
  std::array<EngineSpec, SEATS> engines;  // engine 1 to 4 with their settings
  int games = 2;
  GameSettings settings;
  bool timeout_given = false;
  bool seed_given = false;
  int concurrency = 1;
  std::string dir = "bughouse-match.d";
  std::string pgn = "match.pgn";
  std::string log;
  std::string check_pgn;  // only read this file back and check it
  std::string event = "Bughouse match";
  bool help = false;
};

// Reads the command line. False with a message for a bad option.
bool parse_options(int argc, char** argv, Options& opt, std::string& error);
const char* usage_text();

// Runs the match; the exit status of the program.
int run_match(const Options& opt);
// Reads a PGN file back and replays every game; the exit status.
int check_pgn_file(const std::string& path);

// A game record as lines of text (for the workers' reports) and back.
std::string serialize_record(const GameRecord& rec);
bool deserialize_record(const std::string& text, GameRecord& rec);

}  // namespace quarlo::match
