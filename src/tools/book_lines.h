// From bughouse games to the engine's opening books. The binary book replays
// one board from the start with empty hands, so each board of a game gives
// one line: its moves up to the first drop. The text book takes the common
// beginnings of those lines.
#pragma once
#include <set>
#include <string>
#include <vector>

#include "pgn/pgn.h"

namespace quarlo::match {

// Plies per board that the binary book counts.
constexpr int BOOK_PLIES = 40;

struct BoardLine {
  int game = 0;   // counted from 1 in the file
  int board = 0;  // BOARD_A or BOARD_B
  // The same moves in the engine's own SAN (as its book builder reads it)
  // and in coordinates (as the text book holds them).
  std::vector<std::string> san;
  std::vector<std::string> coord;
};

// The games cut to what the books need: the moves in the order played until
// each board has made max_plies plies (a board that gets there first goes on
// until the other does, so that every drop still has its piece in hand), no
// clocks, and the result "*" unless the game was kept whole. Games that do
// not replay are left out and named in errors.
std::string trim_games(const std::vector<PgnGame>& games, int max_plies, std::vector<std::string>& errors);
// One game of them (index: its number, from 1), appended to out.
void trim_game(const PgnGame& game, int index, int max_plies, std::string& out, std::vector<std::string>& errors);

// Each board's line: board moves from the start up to the first drop, at most
// BOOK_PLIES, ending early at a promotion the engine does not play (to rook
// or bishop) or at a move that does not read.
std::vector<BoardLine> board_lines(const std::vector<PgnGame>& games, std::vector<std::string>& errors);
// The two lines of one game (index: its number, from 1), appended to lines.
void add_board_lines(const PgnGame& game, int index, std::vector<BoardLine>& lines, std::vector<std::string>& errors);

// One game per board line in plain PGN, for the engine's "book" command.
std::string one_board_pgn(const std::vector<BoardLine>& lines);

struct TextBookShape {
  int min_plies = 6;   // shorter beginnings are not kept
  int max_plies = 10;  // longer lines are cut here
  int min_games = 2;   // a beginning played less often is not kept
  int max_copies = 10;
};

// The text book: every board line is cut to the longest beginning of
// min_plies to max_plies plies (in coordinates, before any promotion) that
// at least min_games lines share; each kept beginning is written once for
// each time the number of lines it stands for reaches that of the rarest kept
// one, at most max_copies times, most played first.
std::string opening_book(const std::vector<BoardLine>& lines, const TextBookShape& shape = {});

// How varied the games are: per board (index BOARD_A, BOARD_B), the boards
// that made at least the given number of plies (drops included) and how many
// distinct beginnings of that length they show.
struct LineVariety {
  int boards[2] = {0, 0};
  int distinct[2] = {0, 0};
};
LineVariety line_variety(const std::vector<PgnGame>& games, int plies);
// The same, counted one game at a time.
class VarietyCount {
 public:
  explicit VarietyCount(int plies) : plies_(plies) {}
  void add(const PgnGame& game);
  const LineVariety& variety() const { return v_; }

 private:
  int plies_;
  LineVariety v_;
  std::set<std::string> seen_[2];
};

}  // namespace quarlo::match
