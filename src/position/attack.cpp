#include "position/attack.h"

namespace quarlo {

namespace {

// Walks a ray from the square next to `square`: true when the first piece met
// is one of the two given sliders.
inline bool ray_hits(int32_t n, int d, int32_t a, int32_t b) {
  int32_t v = board[n];
  while (v == empty_square) {
    n += d;
    v = board[n];
  }
  return v == a || v == b;
}

template <bool BY_WHITE>
int32_t attacked_by(int32_t square) {
  constexpr int32_t c = BY_WHITE ? 0 : 1;  // added to the white code
  constexpr int32_t pawn = white_pawn + c, knight = white_knight + c, king = white_king + c;
  constexpr int32_t bishop = white_bishop + c, rook = white_rook + c, queen = white_queen + c;

  // Diagonals +11, -11, +13, -13. A white pawn attacks from square - 11 and
  // square - 13, a black one from square + 11 and square + 13.
  constexpr int DIAGONALS[4] = {11, -11, 13, -13};
  for (int i = 0; i < 4; ++i) {
    const int d = DIAGONALS[i];
    const int32_t n = square + d;
    const int32_t v = board[n];
    if (v == pawn) {
      if (BY_WHITE ? (d < 0) : (d > 0)) return 1;
      continue;
    }
    if (v == king) return 1;
    if (v == off_board) continue;
    if (ray_hits(n, d, bishop, queen)) return 1;
  }
  if (board[square + 10] == knight || board[square - 10] == knight || board[square + 14] == knight ||
      board[square - 14] == knight || board[square + 23] == knight || board[square - 23] == knight ||
      board[square + 25] == knight || board[square - 25] == knight)
    return 1;
  constexpr int LINES[4] = {12, -12, 1, -1};
  for (int d : LINES) {
    const int32_t n = square + d;
    const int32_t v = board[n];
    if (v == king) return 1;
    if (v == off_board) continue;
    if (ray_hits(n, d, rook, queen)) return 1;
  }
  return 0;
}

}  // namespace

int32_t is_attacked(int32_t square, int32_t by_white) {
  return by_white ? attacked_by<true>(square) : attacked_by<false>(square);
}

int32_t in_check() { return white_to_move ? attacked_by<false>(white_king_square) : attacked_by<true>(black_king_square); }

int32_t check_legal(const Move* list, int i) {
  switch (list[i].castle_flag) {
    case 0:
      return white_to_move ? !attacked_by<true>(black_king_square) : !attacked_by<false>(white_king_square);
    case 1:
      return !attacked_by<false>(30) && !attacked_by<false>(31) && !attacked_by<false>(32);
    case 2:
      return !attacked_by<false>(30) && !attacked_by<false>(29) && !attacked_by<false>(28);
    case 3:
      return !attacked_by<true>(114) && !attacked_by<true>(115) && !attacked_by<true>(116);
    case 4:
      return !attacked_by<true>(114) && !attacked_by<true>(113) && !attacked_by<true>(112);
    default:
      return 0;
  }
}

}  // namespace quarlo
