// The move driver: iterative deepening with aspiration windows under the
// clock, and the bughouse decisions taken from the final score (announce a
// mate, sit, resign).
#pragma once
#include <cstdint>

#include "platform/clock.h"
#include "position/position.h"
#include "search/search_input.h"

namespace quarlo {

constexpr int32_t MAX_ITERATION = 40;
constexpr int32_t BACKGROUND_BUDGET = 999999999;

extern int32_t i_depth;
// Every elapsed time of the search is measured from this stamp.
extern WallTime search_start_time;
// Set while a fixed-depth search runs: neither clock nor input stops it.
extern bool fixed_depth_run;

// Choose a move (the all-zero move when there is none to play).
Move think();

// For tests and benchmarks: a repeatable search of iterations 1..depth with
// the tables that carry over between searches emptied first.
// The search is given the input (its budget aside).
Move search_fixed_depth(int32_t depth, const SearchInput& input = SearchInput{});

}  // namespace quarlo
