// Pseudo-legal move generation: board moves, castling, en passant,
// promotions and drops under the ghost-piece rule.
#pragma once
#include <cstdint>

#include "position/position.h"

namespace quarlo {

extern int32_t numb_moves;
extern int32_t loudnesses;  // non-zero: captures (and near-king promotions) only
extern int32_t kingcap;     // set when a move could take the enemy king
extern int32_t gen_from;
// The engine's colour (1 White, 0 Black): the ghost-piece rule of the drops
// depends on whose turn it is.
extern int32_t comp_color;

// Fills list (room for MAX_MOVES records) and sets numb_moves and kingcap.
void gen(Move* list);
// gen with loudnesses at 0 (every move), leaving loudnesses as it was.
void gen_all(Move* list);

}  // namespace quarlo
