// Iterative deepening with aspiration windows under the clock: the search
// runs within the search input the driver gives it.
#pragma once
#include <cstdint>

#include "platform/clock.h"
#include "position/position.h"
#include "search/search_input.h"
#include "search/search_state.h"

namespace quarlo {

constexpr int32_t MAX_ITERATION = 40;
constexpr int32_t BACKGROUND_BUDGET = 999999999;
// Scores above this are mates the side to move gives.
constexpr int32_t MATE_FOUND = 900000;

extern int32_t i_depth;
// The deepest iteration the last search finished and accepted (0: none).
extern int32_t depth_completed;
// Every elapsed time of the search is measured from this stamp.
extern WallTime search_start_time;

// The start of every search: the input it runs under, the counters and the
// ply set anew.
void begin_search(const SearchInput& input);

// The iterations from depth 1 up, within the input and its budget. False
// when the search is to give no move at all (a background search that input
// stopped, or a position without legal moves); best and score otherwise hold
// the last accepted iteration (score 0 when none was: then, unless it is a
// background search or analysis, best is the move of the latest root search
// that finished a root move, or else the first legal move).
bool search_within(const SearchInput& input, Move* best, int32_t* score);

// Iterations 1..depth within the input that neither the clock nor input
// stops; the same answer as search_within.
bool search_to_depth(int32_t depth, const SearchInput& input, Move* best, int32_t* score);

// For tests and benchmarks: a repeatable search of iterations 1..depth with
// the tables that carry over between searches emptied first, within the
// input (its budget aside).
Move search_fixed_depth(int32_t depth, const SearchInput& input = SearchInput{});

}  // namespace quarlo
