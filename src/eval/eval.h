// Static evaluation: outgoing material in White's view plus a check term,
// cached by board key, returned for the side to move.
#pragma once
#include <cstdint>

namespace quarlo {

constexpr int32_t CHECK_PENALTY = 1000;

int32_t eval();
// eval when the caller already knows whether the side to move is in check
// (in_chk 0 or 1; -1: not known, eval finds out on a cache miss).
int32_t eval_with_check(int32_t in_chk);

}  // namespace quarlo
