/*
 * Checks the printed board byte for byte as seen from each side, straight after a new game. Each
 * view is one string holding the hands, the board and the file letters, and the test compares it
 * with the captured output of a single print. Any change to spacing, borders or row order
 * therefore shows up as a failure.
 */
#include <gtest/gtest.h>

#include "driver/display.h"
#include "support/engine.h"

using namespace quarlo;

namespace {
// Black's pieces carry an asterisk. The one pawn in White's hand comes from new_game(0), not from
// a move.
const char* const WHITE_VIEW =
    "Bughouse chess variant\n"
    "WP: 1 WR: 0 WB: 0 WN: 0 WQ: 0\n"
    "BP: 0 BR: 0 BB: 0 BN: 0 BQ: 0\n"
    "  +----+----+----+----+----+----+----+----+\n"
    "8 | *R | *N | *B | *Q | *K | *B | *N | *R |\n"
    "  +----+----+----+----+----+----+----+----+\n"
    "7 | *P | *P | *P | *P | *P | *P | *P | *P |\n"
    "  +----+----+----+----+----+----+----+----+\n"
    "6 |    |    |    |    |    |    |    |    |\n"
    "  +----+----+----+----+----+----+----+----+\n"
    "5 |    |    |    |    |    |    |    |    |\n"
    "  +----+----+----+----+----+----+----+----+\n"
    "4 |    |    |    |    |    |    |    |    |\n"
    "  +----+----+----+----+----+----+----+----+\n"
    "3 |    |    |    |    |    |    |    |    |\n"
    "  +----+----+----+----+----+----+----+----+\n"
    "2 |  P |  P |  P |  P |  P |  P |  P |  P |\n"
    "  +----+----+----+----+----+----+----+----+\n"
    "1 |  R |  N |  B |  Q |  K |  B |  N |  R |\n"
    "  +----+----+----+----+----+----+----+----+\n"
    "\n"
    "     a    b    c    d    e    f    g    h\n"
    "\n";

// The board is turned by half a circle, not just flipped: ranks run 1 to 8 downwards and files h
// to a, so the king is printed left of the queen. The pawn is now in Black's hand.
const char* const BLACK_VIEW =
    "Bughouse chess variant\n"
    "WP: 0 WR: 0 WB: 0 WN: 0 WQ: 0\n"
    "BP: 1 BR: 0 BB: 0 BN: 0 BQ: 0\n"
    "  +----+----+----+----+----+----+----+----+\n"
    "1 |  R |  N |  B |  K |  Q |  B |  N |  R |\n"
    "  +----+----+----+----+----+----+----+----+\n"
    "2 |  P |  P |  P |  P |  P |  P |  P |  P |\n"
    "  +----+----+----+----+----+----+----+----+\n"
    "3 |    |    |    |    |    |    |    |    |\n"
    "  +----+----+----+----+----+----+----+----+\n"
    "4 |    |    |    |    |    |    |    |    |\n"
    "  +----+----+----+----+----+----+----+----+\n"
    "5 |    |    |    |    |    |    |    |    |\n"
    "  +----+----+----+----+----+----+----+----+\n"
    "6 |    |    |    |    |    |    |    |    |\n"
    "  +----+----+----+----+----+----+----+----+\n"
    "7 | *P | *P | *P | *P | *P | *P | *P | *P |\n"
    "  +----+----+----+----+----+----+----+----+\n"
    "8 | *R | *N | *B | *K | *Q | *B | *N | *R |\n"
    "  +----+----+----+----+----+----+----+----+\n"
    "\n"
    "     h    g    f    e    d    c    b    a\n"
    "\n";
}  // namespace

// The two arguments run opposite ways: new_game(0) goes with White's view, print_board(1), and
// new_game(1) with Black's, print_board(0). Each capture begins after new_game, so the comparison
// covers only what print_board writes.
TEST(Display, BothViewsByteForByte) {
  new_game(0);
  output_capture_begin();
  print_board(1);
  EXPECT_EQ(output_capture_end(), WHITE_VIEW);
  new_game(1);
  output_capture_begin();
  print_board(0);
  EXPECT_EQ(output_capture_end(), BLACK_VIEW);
}
