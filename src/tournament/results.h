// Machine-readable results: one JSON object per line, for every game and
// every finished pair, written as each happens so that a driver script can
// follow a match without reading the console text.
#pragma once
#include <string>

#include "game/game_record.h"
#include "tournament/stats.h"

namespace quarlo::match {

class ResultsFile {
 public:
  ResultsFile() = default;
  ResultsFile(const ResultsFile&) = delete;
  ResultsFile& operator=(const ResultsFile&) = delete;
  ~ResultsFile();
  // Appends to path (a resumed match goes on after its lines).
  bool open(const std::string& path, std::string& error);
  bool on() const { return fd_ >= 0; }
  // first and second: the teams of the game's pairing; the first sits as
  // team 1 (WhiteA + BlackB) in game 1 of a pair.
  void game(const GameRecord& r, const std::string& first, const std::string& second);
  // The pair of r has ended: the pairing's counts so far.
  void pair(const GameRecord& r, const std::string& first, const std::string& second, const Counts& c,
            const Sprt& sprt);

 private:
  void write_line(const std::string& json);
  int fd_ = -1;
};

}  // namespace quarlo::match
