// Thinking output: the line per new best root line (with the table's
// continuation), the new-best and fail-high marks, and the stat01 line.
#pragma once
#include <cstdint>

#include "position/position.h"

namespace quarlo {

// Thinking lines may be printed: asked for, or at the console.
bool thinking_allowed();
void print_thinking(int32_t score);
// For a root move that is made on the board; mark is "!" or "!!".
void print_root_mark(int32_t score, const Move& move, const char* mark);
void print_stat01();

}  // namespace quarlo
