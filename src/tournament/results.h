// Machine-readable results: one JSON object per line, for every game and
// every finished pair, written as each happens so that a driver script can
// follow a match without reading the console text.
#pragma once
#include <string>

#include "game/game_record.h"
#include "tournament/stats.h"

namespace quarlo::match {

// A file the match appends whole lines to, each in one write so that a
// reader never sees half a line and nothing waits in a buffer.
class LineFile {
 public:
  LineFile() = default;
  LineFile(const LineFile&) = delete;
  LineFile& operator=(const LineFile&) = delete;
  ~LineFile();
  bool open(const std::string& path, std::string& error);
  bool on() const { return fd_ >= 0; }
  // False with "cannot write PATH: REASON".
  bool write_line(const std::string& line, std::string& error);

 private:
  std::string path_;
  int fd_ = -1;
};

class ResultsFile {
 public:
  // Appends to path (a resumed match goes on after its lines).
  bool open(const std::string& path, std::string& error) { return file_.open(path, error); }
  bool on() const { return file_.on(); }
  // first and second: the teams of the game's pairing; the first sits as
  // team 1 (WhiteA + BlackB) in game 1 of a pair. False with a message
  // when the line cannot be written.
  bool game(const GameRecord& r, const std::string& first, const std::string& second, std::string& error);
  // The pair of r has ended: the pairing's counts so far.
  bool pair(const GameRecord& r, const std::string& first, const std::string& second, const Counts& c,
            const Sprt& sprt, std::string& error);

 private:
  LineFile file_;
};

// --epdout: a line per game, both boards where the game ended, in the form
// --openings reads: "FEN_A | FEN_B", each with its hands in brackets.
class EpdFile {
 public:
  bool open(const std::string& path, std::string& error) { return file_.open(path, error); }
  bool on() const { return file_.on(); }
  bool game(const GameRecord& r, std::string& error) {
    return file_.write_line(r.final_fen[0] + " | " + r.final_fen[1], error);
  }

 private:
  LineFile file_;
};

}  // namespace quarlo::match
