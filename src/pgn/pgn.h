// Bughouse PGN: both boards' moves in one game text, interleaved in the
// order they were played, each with the mover's clock after it:
//   1A. e4 {119.562} 1B. d4 {119.480} 1a. e5 {118.903} ...
// Upper-case A/B is White on that board, lower-case Black. The Result tag is
// board A's: "1-0" means A-White and B-Black (team 1) won.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "game/bughouse.h"
#include "game/game_record.h"

namespace quarlo::match {

std::string game_pgn(const GameRecord& rec, const std::string& event);
// A tag value in quotes, with quotes and backslashes escaped.
std::string pgn_quoted(const std::string& s);

// A place in a text: line and column (in bytes), both from 1.
struct TextPlace {
  int line = 0;
  int column = 0;
};
// "line 17, column 9"
std::string place_text(const TextPlace& at);

// Finds the places of a text's positions, for positions that only grow.
class PlaceFinder {
 public:
  explicit PlaceFinder(const std::string& text) : text_(text) {}
  TextPlace at(size_t pos);

 private:
  const std::string& text_;
  size_t pos_ = 0, line_start_ = 0;
  int line_ = 1;
};

struct PgnGame {
  int line = 0;  // where the game starts in the text, from 1
  std::map<std::string, std::string> tags;
  std::vector<MoveRecord> moves;  // clock_ms and eval from the comments, clock_ms -1 when absent
  std::vector<TextPlace> at;      // where each move stands in the text
  TextPlace result_at;            // where the result token stands (or the text ends)
  std::vector<PartnerTell> tells;  // {ptell SEAT CLOCK: TEXT} comments
  std::string result;             // the result token ending the move text
  std::string error;              // the first fault met reading it: the rest of the game was skipped
};

// Sets up both boards of bh from the game's SetUp and FEN tags ("FEN_A |
// FEN_B"); fens receives the two texts, empty for the standard start.
// False with a message for a FEN that cannot be played.
bool setup_from_tags(const PgnGame& game, Bughouse& bh, std::array<std::string, 2>& fens, std::string& error);

// Reads every game of a bughouse PGN text. A game stops at its first fault
// (kept as far as it was read); the error names the game, the line and
// column and what went wrong, and reading goes on with the next game.
std::vector<PgnGame> read_pgn(const std::string& text, std::vector<std::string>& errors);

// Plays a game's moves on two boards with the referee's rules (move order,
// turn, legality, hands) and compares the Result and Termination tags with
// how the boards end: a final mate must match the result, and a game that
// claims a mate (or a stalemate) must end in one. Returns an empty string
// when all is well; where receives the place of the fault (the move, or
// the result for a fault of the ending).
std::string replay_game(const PgnGame& game, TextPlace* where = nullptr);

}  // namespace quarlo::match
