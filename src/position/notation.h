// Move texts: coordinate notation (in and out) and SAN (out).
#pragma once

#include "position/position.h"

namespace quarlo {

constexpr int MOVE_TEXT_SIZE = 16;  // room for any move text and its zero

extern const char coord_letter[14];
extern const char san_letter[14];

void move_to_coord(char* buffer, const Move& move);
// SAN of a move of the side to move; the position is unchanged afterwards.
void move_to_san(char* buffer, const Move& move);
int is_move_text(const char* text);
// 1 and the legal move in out when a legal move's coordinate text equals text
// (ignoring case); rook and bishop promotions are accepted when legal.
int find_move(const char* text, Move* out);
int compare_nocase(const char* a, const char* b);

}  // namespace quarlo
