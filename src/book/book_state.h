// Book state carried through a game: the position in which the binary book
// last gave a move, for learning from the game's result.
#pragma once
#include <cstdint>

namespace quarlo {

extern uint32_t learn_hash;  // 0: no book move from the binary book this game
extern int32_t learn_side;   // 1 when Black was to move in that position

}  // namespace quarlo
