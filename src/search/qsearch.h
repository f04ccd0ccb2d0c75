// Quiescence search: captures only (the generator's loud mode), stand pat,
// delta pruning, its own table and a depth limit.
#pragma once
#include <cstdint>

namespace quarlo {

int32_t qsearch(int32_t alpha, int32_t beta, int32_t depth);

}  // namespace quarlo
