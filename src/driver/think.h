// The choice of the engine's move: the opening books, the time for the move,
// the search within the driver's state, and the bughouse decisions taken from
// its score (announce a mate, sit, resign) with their tells.
#pragma once

#include "position/position.h"
#include "search/search_input.h"

namespace quarlo {

// Choose a move (the all-zero move when there is none to play).
Move think();

// The search input of the driver's state as it stands: the modes, the
// partner's state and the configuration switches (the budget is think's).
SearchInput driver_search_input();

}  // namespace quarlo
