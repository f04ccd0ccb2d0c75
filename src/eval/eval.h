// Static evaluation: outgoing material in White's view plus a check term,
// cached by board key, returned for the side to move.
#pragma once
#include <cstdint>

namespace quarlo {

constexpr int32_t CHECK_PENALTY = 1000;

int32_t eval();

}  // namespace quarlo
