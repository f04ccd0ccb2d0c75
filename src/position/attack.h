// Attack tests and the legality test made right after a move.
#pragma once
#include <cstdint>

#include "position/position.h"

namespace quarlo {

int32_t is_attacked(int32_t square, int32_t by_white);
int32_t in_check();
// Called right after make(list, i): 1 when the move just made was legal.
int32_t check_legal(const Move* list, int i);

}  // namespace quarlo
