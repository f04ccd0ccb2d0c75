// The search of the strong mode, beside the classic one and sharing its move
// machinery, thinking output and input polling: principal-variation search
// with aspiration windows, a table kept from move to move, a staged move
// picker (the table's move before any generation, captures that do not lose
// by exchange, killers and the counter-move, quiet moves and drops by
// history, losing captures last), null move with a guard, late-move
// reductions from a table by depth and move number and by history,
// move-count, futility and exchange pruning at low depth, check extensions,
// a quiescence search of captures and checking drops, and mate-distance
// pruning. Its state is one value; its margins are options.
#pragma once
#include <cstdint>

#include "eval/strong_eval.h"
#include "position/position.h"

namespace quarlo {

// Iterations 1..max_depth under search_input and search_start_time (neither
// clock nor input stop them while fixed_depth_run is set). The same answer
// as the classic iterations: false when the search is to give no move (a
// background search that input stopped, a search stopped because a line
// that changes the hands is waiting, or no legal move); otherwise best and
// score hold the move to play and its score.
bool strong_iterate(int32_t max_depth, Move* best, int32_t* score);

// The quiescence score of the global position for the side to move, with
// the weights in use and without the partner's piece values, neither clock
// nor input stopping it: what the search stands on at a leaf, for tuning the
// evaluation. line (MAX_PLY moves of room), when given, receives the moves
// that lead to the position whose evaluation it is, and length their count.
int32_t strong_quiescence(Move* line = nullptr, int* length = nullptr);

// Forget what earlier searches learnt (table, history): for repeatable runs.
void strong_search_reset();

// Every margin and reduction of the search, for options and tuning.
const StrongParam* strong_search_params(int* count);
void strong_search_reset_params();

// The budget of a move on the clock, in centiseconds: the soft limit at
// which the search stops once its best move is settled, and the hard one it
// may stretch to while the best move changes.
struct StrongBudget {
  int32_t soft = 0;
  int32_t hard = 0;
};
StrongBudget strong_budget(const struct SearchInput& in);

}  // namespace quarlo
