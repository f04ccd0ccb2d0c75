// Make and unmake: play a move of a list on the position and take it back,
// keeping board, piece list, keys, hands and material counters incremental.
#pragma once

#include "position/position.h"

namespace quarlo {

void make(const Move* list, int i);
// Takes back list[i], which must be the last move made.
void unmake(const Move* list, int i);

}  // namespace quarlo
