// Attack tests and the legality test made right after a move.
#pragma once
#include <cstdint>

#include "position/position.h"

namespace quarlo {

int32_t is_attacked(int32_t square, int32_t by_white);
int32_t in_check();
// Called right after make(list, i): 1 when the move just made was legal.
int32_t check_legal(const Move* list, int i);
// Right after make(list, i): the same answer as check_legal, cheaper when the
// mover was not in check before the move (was_in_check 0).
bool legal_after(const Move* list, int i, int32_t was_in_check);
// The pieces of the side to move that stand alone between their king and an
// enemy slider on the same line: pinned[s] is 1 for such a piece on s.
struct Pins {
  uint8_t pinned[BOARD_SQUARES];
};
void find_pins(Pins& pins);
// A move that cannot expose its own king, known without a look at the board
// it leaves: the side was not in check, the move is no castling or en
// passant, and it is a drop or a move of a piece that is neither a king nor
// pinned. mover is the moving piece (on from_square before make, on
// to_square after it).
inline bool safe_without_look(const Move& m, int32_t was_in_check, int32_t mover, const Pins& pins) {
  return !was_in_check && !m.castle_flag && !m.ep_flag &&
         (m.from_square == 0 || (mover != white_king && mover != black_king && !pins.pinned[m.from_square]));
}
// legal_after for a node that found its pins before making the move: only a
// pinned piece's move needs to look along its line.
bool legal_after(const Move* list, int i, int32_t was_in_check, const Pins& pins);
namespace detail {
constexpr int32_t sign(int32_t v) { return (v > 0) - (v < 0); }
struct LineSteps {
  int8_t step[BOARD_SQUARES][BOARD_SQUARES];
};
constexpr LineSteps line_steps() {
  LineSteps t{};
  for (int a = 0; a < BOARD_SQUARES; ++a)
    for (int b = 0; b < BOARD_SQUARES; ++b) {
      if (a == b || file_of[a] == 0 || file_of[b] == 0) continue;
      const int32_t df = file_of[b] - file_of[a], dr = rank_of[b] - rank_of[a];
      if (df == 0 || dr == 0 || df == dr || df == -dr) t.step[a][b] = static_cast<int8_t>(12 * sign(dr) + sign(df));
    }
  return t;
}
}  // namespace detail
// The step from square a towards square b when the two share a rank, a file
// or a diagonal; 0 otherwise (and off the board).
inline constexpr detail::LineSteps LINE_STEPS = detail::line_steps();
inline int32_t line_step(int32_t a, int32_t b) { return LINE_STEPS.step[a][b]; }
inline bool is_line_step(int32_t step) { return step == 1 || step == -1 || step == 12 || step == -12; }

// Is the king on k attacked along the line from k through the square from
// (which may not lie on a line with it) by a slider of the colour named?
bool attacked_through(int32_t k, int32_t from, bool by_white);

}  // namespace quarlo
