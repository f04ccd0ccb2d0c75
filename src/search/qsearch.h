// Quiescence search: captures only (the generator's loud mode), stand pat,
// delta pruning, its own table and a depth limit.
#pragma once
#include <cstdint>

namespace quarlo {

// in_chk: whether the side to move is in check, when the caller knows (0 or
// 1), else -1.
int32_t qsearch(int32_t alpha, int32_t beta, int32_t depth, int32_t in_chk = -1);

}  // namespace quarlo
