// The root search: one pass over the root moves for a window and a depth,
// printing the thinking lines and noting the end of the game.
#pragma once
#include <cstdint>

#include "position/position.h"

namespace quarlo {

extern int32_t root_score;
extern int32_t first_move_aborted;
// For tests: n > 0 makes the clock run out as the n-th legal root move from
// now on is searched, in whatever iteration; it is 0 again after that.
extern int32_t clock_out_at_root_move;

Move search_root(int32_t alpha, int32_t beta, int32_t depth);

}  // namespace quarlo
