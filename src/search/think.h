// The move driver: iterative deepening with aspiration windows under the
// clock, and the bughouse decisions taken from the final score (announce a
// mate, sit, resign).
#pragma once
#include <cstdint>

#include "platform/clock.h"
#include "position/position.h"

namespace quarlo {

constexpr int32_t MAX_ITERATION = 40;
constexpr int32_t BACKGROUND_BUDGET = 999999999;

extern int32_t time_for_move;  // centiseconds
extern int32_t i_depth;
// Every elapsed time of the search is measured from this stamp.
extern WallTime search_start_time;
// Set while a fixed-depth search runs: neither clock nor input stops it.
extern bool fixed_depth_run;

// Choose a move (the all-zero move when there is none to play).
Move think();

// The centiseconds a search of think may use, from the time control, the
// clock and the partner's state.
int32_t move_budget();

// The move of a short search that nothing stops, for "move now" when no
// search has one (the all-zero move when there is no legal move).
constexpr int32_t MOVE_NOW_DEPTH = 2;
Move think_move_now();

// For tests and benchmarks: a repeatable search of iterations 1..depth with
// the tables that carry over between searches emptied first.
Move search_fixed_depth(int32_t depth);

}  // namespace quarlo
