#include "position/attack.h"

namespace quarlo {

namespace {
constexpr int DIAGONALS[4] = {11, -11, 13, -13};
constexpr int LINES[4] = {12, -12, 1, -1};
constexpr int KNIGHT_JUMPS[8] = {10, -10, 14, -14, 23, -23, 25, -25};
}  // namespace

int32_t is_attacked(int32_t square, int32_t by_white) {
  const int32_t c = by_white ? 0 : 1;  // added to the white code
  const int32_t pawn = white_pawn + c, knight = white_knight + c, king = white_king + c;
  const int32_t bishop = white_bishop + c, rook = white_rook + c, queen = white_queen + c;

  for (int i = 0; i < 4; ++i) {
    int d = DIAGONALS[i];
    int32_t n = square + d;
    int32_t v = board[n];
    if (v == pawn) {
      // A white pawn attacks from square - 11 / - 13, a black one from + 11 / + 13.
      if (by_white ? (i == 1 || i == 3) : (i == 0 || i == 2)) return 1;
      continue;
    }
    if (v == king) return 1;
    if (v == off_board) continue;
    for (;;) {
      if (v == bishop || v == queen) return 1;
      if (v != empty_square) break;
      n += d;
      v = board[n];
    }
  }
  for (int d : KNIGHT_JUMPS)
    if (board[square + d] == knight) return 1;
  for (int d : LINES) {
    int32_t n = square + d;
    int32_t v = board[n];
    if (v == king) return 1;
    if (v == off_board) continue;
    for (;;) {
      if (v == rook || v == queen) return 1;
      if (v != empty_square) break;
      n += d;
      v = board[n];
    }
  }
  return 0;
}

int32_t in_check() {
  return white_to_move ? is_attacked(white_king_square, 0) : is_attacked(black_king_square, 1);
}

int32_t check_legal(const Move* list, int i) {
  switch (list[i].castle_flag) {
    case 0:
      return white_to_move ? !is_attacked(black_king_square, 1) : !is_attacked(white_king_square, 0);
    case 1:
      return !is_attacked(30, 0) && !is_attacked(31, 0) && !is_attacked(32, 0);
    case 2:
      return !is_attacked(30, 0) && !is_attacked(29, 0) && !is_attacked(28, 0);
    case 3:
      return !is_attacked(114, 1) && !is_attacked(115, 1) && !is_attacked(116, 1);
    case 4:
      return !is_attacked(114, 1) && !is_attacked(113, 1) && !is_attacked(112, 1);
    default:
      return 0;
  }
}

}  // namespace quarlo
