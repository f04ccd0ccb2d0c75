// Input polling during the search: "?" (move now) and "." (status line) are
// answered here; every other byte stays for the command loop.
#pragma once
#include <cstdint>

#include "search/search_input.h"
#include "search/search_state.h"

namespace quarlo {

// 1 when a search under the given input should stop now; without one, under
// the input of the search under way.
int32_t poll_input(const SearchInput& input);
int32_t poll_input();

}  // namespace quarlo
