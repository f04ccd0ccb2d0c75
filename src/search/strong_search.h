// The search of the strong mode, beside the classic one and sharing its move
// machinery, thinking output and input polling: principal-variation search
// with aspiration windows, a table kept from move to move, null move with a
// guard, late-move reductions and pruning for quiet moves and drops, check
// extensions, ordering by the table move, captures, killers, counter-moves
// and history, a quiescence search of captures and checking drops, and
// mate-distance pruning.
#pragma once
#include <cstdint>

#include "position/position.h"

namespace quarlo {

// Iterations 1..max_depth under search_input and search_start_time (neither
// clock nor input stop them while fixed_depth_run is set). The same answer
// as the classic iterations: false when the search is to give no move (a
// background search that input stopped, or no legal move); otherwise best
// and score hold the move to play and its score.
bool strong_iterate(int32_t max_depth, Move* best, int32_t* score);

// Forget what earlier searches learnt (table, history): for repeatable runs.
void strong_search_reset();

}  // namespace quarlo
