// The root search: one pass over the root moves for a window and a depth,
// printing the thinking lines and noting the end of the game.
#pragma once
#include <cstdint>

#include "position/position.h"
#include "search/search_state.h"

namespace quarlo {

extern int32_t root_score;

Move search_root(int32_t alpha, int32_t beta, int32_t depth);

}  // namespace quarlo
