// The command line of bughouse-play.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engines/engine_settings.h"
#include "referee/slot.h"

namespace quarlo::play {

struct PlayOptions {
  int seat = 0;  // the person's seat, WhiteA
  // The engines of the other three seats, in seat order; Quarlo's strong
  // mode from beside this program where none is given.
  std::vector<match::EngineSpec> engines;
  match::GameSettings settings;  // 3+0 unless told otherwise
  std::string host = "127.0.0.1";
  int port = 0;                  // 0: a free port
  std::string name = "Player";   // the person's name in the PGN
  std::string fen;               // "FEN_A | FEN_B": the first game starts there
  std::string dir;               // the engines' working directories; "" for a fresh one removed at the end
  bool help = false;
  bool version = false;
};

// "WhiteA", "BlackA", "WhiteB", "BlackB" to 0..3, or -1.
int seat_number(const std::string& name);

// Reads the command line. False with a message for anything it cannot use.
bool parse_play_options(int argc, char** argv, PlayOptions& opt, std::string& error);

const char* play_usage_text();

}  // namespace quarlo::play
