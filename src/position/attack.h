// Attack tests and the legality test made right after a move.
#pragma once
#include <cstdint>

#include "position/position.h"

namespace quarlo {

int32_t is_attacked(int32_t square, int32_t by_white);
int32_t in_check();
// Called right after make(list, i): 1 when the move just made was legal.
int32_t check_legal(const Move* list, int i);
// Right after make(list, i): the same answer as check_legal, cheaper when the
// mover was not in check before the move (was_in_check 0).
bool legal_after(const Move* list, int i, int32_t was_in_check);
// Is the king on k attacked along the line from k through the square from
// (which may not lie on a line with it) by a slider of the colour named?
bool attacked_through(int32_t k, int32_t from, bool by_white);

}  // namespace quarlo
