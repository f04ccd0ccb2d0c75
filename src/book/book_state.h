// Book state carried through a game: the line of moves played from the start
// position, which the text book follows, and the position in which the binary
// book last gave a move, for learning from the game's result.
#pragma once
#include <cstdint>

namespace quarlo {

constexpr int BOOK_LINE_SIZE = 256;
// The books are asked only for this many moves of a game.
constexpr int BOOK_LINE_MAX_MOVES = 40;
// The move count of a game that did not start from the start position.
constexpr int32_t OUT_OF_BOOK = 50;

// The game's moves, their texts one after the other, and their count.
extern char book_line[BOOK_LINE_SIZE];
extern int32_t book_line_moves;

extern uint32_t learn_hash;  // 0: no book move from the binary book this game
extern int32_t learn_side;   // 1 when Black was to move in that position

}  // namespace quarlo
