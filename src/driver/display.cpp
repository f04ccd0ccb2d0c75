/*
 * Prints the hands and then the board as text, turned so that the chosen side sits at the bottom.
 */
#include "driver/display.h"

#include "platform/output.h"
#include "position/hand.h"
#include "position/position.h"

namespace quarlo {

namespace {
// Indexed by the board's piece code; a star marks Black's pieces, and the last entry is an empty
// square.
const char* const SQUARE_TEXT[14] = {"",   " P", "*P", " N", "*N", " K", "*K",
                                     " R", "*R", " Q", "*Q", " B", "*B", "  "};
const char* const BORDER = "+----+----+----+----+----+----+----+----+";
}  // namespace

void print_board(int view) {
  const bool white_view = (view & 1) != 0;
  out("Bughouse chess variant\n");
  print_holdings();
  out("  %s\n", BORDER);
  for (int i = 0; i < 8; ++i) {
    // The first row is rank 8 for White's view and rank 1 for Black's, where the files also run
    // from h to a.
    int rank = white_view ? 7 - i : i;
    out("%d |", rank + 1);
    for (int j = 0; j < 8; ++j) {
      int file = white_view ? j : 7 - j;
      int32_t code = pos.board[sq(file, rank)];
      out(" %s |", (code >= 0 && code < 14) ? SQUARE_TEXT[code] : "??");
    }
    out("\n  %s\n", BORDER);
  }
  if (white_view)
    out("\n     a    b    c    d    e    f    g    h\n\n");
  else
    out("\n     h    g    f    e    d    c    b    a\n\n");
}

}  // namespace quarlo
