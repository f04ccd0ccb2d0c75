// Input polling during the search: "?" (move now) and "." (status line) are
// answered here; every other byte stays for the command loop.
#pragma once
#include <cstdint>

#include "position/position.h"
#include "search/search_input.h"
#include "search/search_state.h"

namespace quarlo {

// 1 when a search under the given input should stop now; without one, under
// the input of the search under way.
int32_t poll_input(const SearchInput& input);
int32_t poll_input();

// What the whole lines waiting for the command loop ask of a strong search
// on the engine's own turn: nothing, to stop and take in pieces that
// arrived (a "holding" line that changes the hands the search began with,
// or a partner's ghost pieces), or to stop for good (quit, exit, the end
// of input). hands and ghosts are those of the search's root.
enum class WaitingLines { nothing, hands, quit };
WaitingLines strong_waiting_lines(const int32_t (&hands)[2][HAND_CODES], const int32_t (&ghosts)[2][HAND_CODES]);

}  // namespace quarlo
