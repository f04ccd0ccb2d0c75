// Input polling during the search: "?" (move now) and "." (status line) are
// answered here; every other byte stays for the command loop.
#pragma once
#include <cstdint>

namespace quarlo {

// 1 when the search should stop now.
int32_t poll_input();

// Set when "?" has been read since think started: the engine was asked to
// move now.
extern int32_t move_now_requested;

}  // namespace quarlo
