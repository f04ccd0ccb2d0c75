#include "position/attack.h"

#include <cstring>

namespace quarlo {

namespace {

// The first piece met along direction D from the square next to `square`.
template <int D>
inline int32_t first_on_ray(int32_t n) {
  int32_t v = pos.board[n];
  while (v == empty_square) {
    n += D;
    v = pos.board[n];
  }
  return v;
}

// One diagonal: an adjacent pawn (pointing the right way) or king, or a
// bishop or queen behind empty squares. PAWN_HERE tells whether the
// attacker's pawns capture along this direction towards `square`.
template <int D, bool PAWN_HERE, int32_t PAWN, int32_t KING, int32_t BISHOP, int32_t QUEEN>
inline bool diagonal(int32_t square) {
  const int32_t v = pos.board[square + D];
  if (v == PAWN) return PAWN_HERE;
  if (v == KING) return true;
  if (v == off_board) return false;
  const int32_t w = v == empty_square ? first_on_ray<D>(square + 2 * D) : v;
  return w == BISHOP || w == QUEEN;
}

template <int D, int32_t KING, int32_t ROOK, int32_t QUEEN>
inline bool line(int32_t square) {
  const int32_t v = pos.board[square + D];
  if (v == KING) return true;
  if (v == off_board) return false;
  const int32_t w = v == empty_square ? first_on_ray<D>(square + 2 * D) : v;
  return w == ROOK || w == QUEEN;
}

template <bool BY_WHITE>
int32_t attacked_by(int32_t square) {
  constexpr int32_t c = BY_WHITE ? 0 : 1;  // added to the white code
  constexpr int32_t P = white_pawn + c, N = white_knight + c, K = white_king + c;
  constexpr int32_t B = white_bishop + c, R = white_rook + c, Q = white_queen + c;
  // A white pawn attacks from square - 11 and square - 13, a black one from
  // square + 11 and square + 13.
  if (diagonal<11, !BY_WHITE, P, K, B, Q>(square) || diagonal<-11, BY_WHITE, P, K, B, Q>(square) ||
      diagonal<13, !BY_WHITE, P, K, B, Q>(square) || diagonal<-13, BY_WHITE, P, K, B, Q>(square))
    return 1;
  if (pos.board[square + 10] == N || pos.board[square - 10] == N || pos.board[square + 14] == N ||
      pos.board[square - 14] == N || pos.board[square + 23] == N || pos.board[square - 23] == N ||
      pos.board[square + 25] == N || pos.board[square - 25] == N)
    return 1;
  return line<12, K, R, Q>(square) || line<-12, K, R, Q>(square) || line<1, K, R, Q>(square) ||
         line<-1, K, R, Q>(square);
}

}  // namespace

int32_t is_attacked(int32_t square, int32_t by_white) {
  return by_white ? attacked_by<true>(square) : attacked_by<false>(square);
}

int32_t in_check() {
  return pos.white_to_move ? attacked_by<false>(pos.white_king_square) : attacked_by<true>(pos.black_king_square);
}

int32_t check_legal(const Move* list, int i) {
  switch (list[i].castle_flag) {
    case 0:
      return pos.white_to_move ? !attacked_by<true>(pos.black_king_square) : !attacked_by<false>(pos.white_king_square);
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

bool attacked_through(int32_t k, int32_t from, bool by_white) {
  const int32_t step = line_step(k, from);
  if (step == 0) return false;
  const bool line = is_line_step(step);
  int32_t n = k + step;
  while (pos.board[n] == empty_square) n += step;
  const int32_t p = pos.board[n];
  if (by_white) {
    if (line) return p == white_rook || p == white_queen;
    return p == white_bishop || p == white_queen;
  }
  if (line) return p == black_rook || p == black_queen;
  return p == black_bishop || p == black_queen;
}

// A side that was not in check can only be put in check by its own move
// along the line from its king through the square the moved piece left, or
// by a king move, castling, or en passant (which empties two squares).
// Drops and every other move cannot attack the own king.
bool legal_after(const Move* list, int i, int32_t was_in_check) {
  const Move& m = list[i];
  if (was_in_check || m.castle_flag || m.ep_flag) return check_legal(list, i) != 0;
  if (m.from_square == 0) return true;
  const bool mover_white = pos.white_to_move == 0;
  const int32_t mover = pos.board[m.to_square];
  if (mover == white_king) return !attacked_by<false>(m.to_square);
  if (mover == black_king) return !attacked_by<true>(m.to_square);
  const int32_t king = mover_white ? pos.white_king_square : pos.black_king_square;
  return !attacked_through(king, m.from_square, !mover_white);
}

// A piece that is not pinned leaves a line that another piece still closes,
// or one with no enemy slider on it.
bool legal_after(const Move* list, int i, int32_t was_in_check, const Pins& pins) {
  const Move& m = list[i];
  return safe_without_look(m, was_in_check, pos.board[m.to_square], pins) || legal_after(list, i, was_in_check);
}

void find_pins(Pins& pins) {
  std::memset(pins.pinned, 0, sizeof pins.pinned);
  const bool white = pos.white_to_move != 0;
  const int32_t k = white ? pos.white_king_square : pos.black_king_square;
  const int32_t own = white ? 1 : 0;
  constexpr int STEPS[8] = {13, -13, 11, -11, 12, -12, 1, -1};
  for (int d : STEPS) {
    int32_t n = k + d;
    while (pos.board[n] == empty_square) n += d;
    const int32_t v = pos.board[n];
    if (!is_piece(v) || (v & 1) != own) continue;
    int32_t m = n + d;
    while (pos.board[m] == empty_square) m += d;
    const int32_t w = pos.board[m];
    const bool line = is_line_step(d);
    const bool slider = white ? (line ? w == black_rook || w == black_queen : w == black_bishop || w == black_queen)
                              : (line ? w == white_rook || w == white_queen : w == white_bishop || w == white_queen);
    if (slider) pins.pinned[n] = 1;
  }
}

}  // namespace quarlo
