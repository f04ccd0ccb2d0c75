// The choice of the engine's move: the opening books, the time for the move,
// the search within the driver's state, and the bughouse decisions taken from
// its score (announce a mate, sit, resign) with their tells.
#pragma once
#include <cstdint>

#include "position/position.h"
#include "search/search_input.h"

namespace quarlo {

// Choose a move (the all-zero move when there is none to play). spent: the
// centiseconds this turn has used already, when a strong search stopped for
// pieces that arrived and thinks again.
Move think(int32_t spent = 0);

// The centiseconds a search of think may use, from the time control, the
// clock and the partner's state.
int32_t move_budget();

// The move of a short search that nothing stops, for "move now" when no
// search has one (the all-zero move when there is no legal move).
constexpr int32_t MOVE_NOW_DEPTH = 2;
Move think_move_now();

// The search input of the driver's state as it stands: the modes, the
// partner's state and the configuration switches (the budget is think's,
// and no budget is carried from one search to the next).
SearchInput driver_search_input();

}  // namespace quarlo
