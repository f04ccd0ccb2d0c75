#include "position/movegen.h"

#include "platform/output.h"
#include "platform/trace.h"
#include "position/hand.h"

namespace quarlo {

int32_t numb_moves = 0;
int32_t loudnesses = 0;
int32_t kingcap = 0;
int32_t gen_from = 0;
int32_t comp_color = 0;

namespace {

constexpr int KNIGHT_JUMPS[8] = {10, -10, 14, -14, 23, -23, 25, -25};
constexpr int KING_STEPS[8] = {13, -13, 11, -11, 12, -12, 1, -1};
constexpr int BISHOP_RAYS[4] = {13, -13, 11, -11};
constexpr int ROOK_RAYS[4] = {12, -12, 1, -1};
// A push onto the last rank is always generated outside captures-only mode;
// in captures-only mode only when it lands next to or a knight's jump from
// the enemy king (White's offsets t - king; Black's are the negations).
constexpr int NEAR_KING[8] = {1, -1, 11, 13, 10, 14, 23, 25};

Move* out_list;

inline void add(int32_t to, int32_t captured, int32_t promoted, int32_t castle, int32_t ep) {
  Move& m = out_list[numb_moves++];
  m.from_square = gen_from;
  m.to_square = to;
  m.captured_piece = captured;
  m.promoted_piece = promoted;
  m.castle_flag = castle;
  m.ep_flag = ep;
}

inline bool is_king(int32_t code) { return code == white_king || code == black_king; }

// Step rule for knights and kings; `enemy` is the parity of the opponent's codes.
inline void step(int32_t t, int32_t enemy) {
  int32_t v = pos.board[t];
  if (v == off_board) return;
  if (v == empty_square) {
    if (!loudnesses) add(t, empty_square, 0, 0, 0);
  } else if ((v & 1) == enemy) {
    if (is_king(v))
      kingcap = 1;
    else
      add(t, v, 0, 0, 0);
  }
}

inline void slide(int32_t s, const int* rays, int n, int32_t enemy) {
  for (int i = 0; i < n; ++i) {
    int d = rays[i];
    int32_t t = s + d;
    int32_t v = pos.board[t];
    while (v == empty_square) {
      if (!loudnesses) add(t, empty_square, 0, 0, 0);
      t += d;
      v = pos.board[t];
    }
    if (v != off_board && (v & 1) == enemy) {
      if (is_king(v))
        kingcap = 1;
      else
        add(t, v, 0, 0, 0);
    }
  }
}

// A pawn's move to t (push or capture), with the two promotions from the
// seventh rank; `last` tells whether t is on the last rank.
inline void pawn_move(int32_t t, bool last, int32_t queen, int32_t knight) {
  int32_t v = pos.board[t];
  if (is_king(v)) {
    kingcap = 1;
    return;
  }
  if (last) {
    add(t, v, queen, 0, 0);
    add(t, v, knight, 0, 0);
  } else {
    add(t, v, 0, 0, 0);
  }
}

inline bool near_king(int32_t diff) {
  for (int k : NEAR_KING)
    if (diff == k) return true;
  return false;
}

void white_pawn_moves(int32_t s) {
  bool seventh = rank_of[s] == 7;
  if (pos.board[s + 12] == empty_square) {
    if (seventh) {
      if (!loudnesses || near_king(s + 12 - pos.black_king_square)) pawn_move(s + 12, true, white_queen, white_knight);
    } else if (!loudnesses) {
      add(s + 12, empty_square, 0, 0, 0);
      if (rank_of[s] == 2 && pos.board[s + 24] == empty_square) add(s + 24, empty_square, 0, 0, 0);
    }
  }
  if (is_black_piece(pos.board[s + 13])) pawn_move(s + 13, seventh, white_queen, white_knight);
  if (is_black_piece(pos.board[s + 11])) pawn_move(s + 11, seventh, white_queen, white_knight);
  if (pos.ep_square != 0) {
    // Only when the pawn it takes really stands beside it.
    if (pos.ep_square == s + 13 && pos.board[s + 1] == black_pawn && pos.board[pos.ep_square] == empty_square)
      add(pos.ep_square, black_pawn, 0, 0, 1);
    else if (pos.ep_square == s + 11 && pos.board[s - 1] == black_pawn && pos.board[pos.ep_square] == empty_square)
      add(pos.ep_square, black_pawn, 0, 0, 1);
  }
}

void black_pawn_moves(int32_t s) {
  bool second = rank_of[s] == 2;
  if (pos.board[s - 12] == empty_square) {
    if (second) {
      if (!loudnesses || near_king(pos.white_king_square - (s - 12)))
        pawn_move(s - 12, true, black_queen, black_knight);
    } else if (!loudnesses) {
      add(s - 12, empty_square, 0, 0, 0);
      if (rank_of[s] == 7 && pos.board[s - 24] == empty_square) add(s - 24, empty_square, 0, 0, 0);
    }
  }
  if (is_white_piece(pos.board[s - 13])) pawn_move(s - 13, second, black_queen, black_knight);
  if (is_white_piece(pos.board[s - 11])) pawn_move(s - 11, second, black_queen, black_knight);
  if (pos.ep_square != 0) {
    if (pos.ep_square == s - 13 && pos.board[s - 1] == white_pawn && pos.board[pos.ep_square] == empty_square)
      add(pos.ep_square, white_pawn, 0, 0, 1);
    else if (pos.ep_square == s - 11 && pos.board[s + 1] == white_pawn && pos.board[pos.ep_square] == empty_square)
      add(pos.ep_square, white_pawn, 0, 0, 1);
  }
}

void castling(int32_t s) {
  if (loudnesses) return;
  if (s == 30 && pos.board[30] == white_king && pos.moved[30] == 0) {
    if (pos.moved[33] == 0 && pos.board[33] == white_rook && pos.board[31] == empty_square &&
        pos.board[32] == empty_square)
      add(32, empty_square, 0, 1, 0);
    if (pos.moved[26] == 0 && pos.board[26] == white_rook && pos.board[27] == empty_square &&
        pos.board[28] == empty_square && pos.board[29] == empty_square)
      add(28, empty_square, 0, 2, 0);
  } else if (s == 114 && pos.board[114] == black_king && pos.moved[114] == 0) {
    if (pos.moved[117] == 0 && pos.board[117] == black_rook && pos.board[115] == empty_square &&
        pos.board[116] == empty_square)
      add(116, empty_square, 0, 3, 0);
    if (pos.moved[110] == 0 && pos.board[110] == black_rook && pos.board[111] == empty_square &&
        pos.board[112] == empty_square && pos.board[113] == empty_square)
      add(112, empty_square, 0, 4, 0);
  }
}

constexpr int32_t DROP_ORDER_WHITE[5] = {white_pawn, white_knight, white_bishop, white_rook, white_queen};

void drops() {
  int side = pos.white_to_move ? 0 : 1;
  int other = 1 - side;
  const int32_t* row = pos.holding[side];
  bool opponent_moves = pos.white_to_move != comp_color;
  int32_t kinds[5];
  int nkinds = 0;
  bool pawn = false;
  for (int i = 0; i < 5; ++i) {
    int32_t code = DROP_ORDER_WHITE[i] + side;
    int32_t twin = DROP_ORDER_WHITE[i] + other;
    if (row[code] == 0) continue;
    if (row[code] > pos.ghost_holding[side][code] || opponent_moves ||
        pos.holding[other][twin] < pos.ghost_holding[other][twin]) {
      if (i == 0)
        pawn = true;
      else
        kinds[nkinds++] = code;
    }
  }
  if (!pawn && nkinds == 0) return;
  int32_t pawn_code = white_pawn + side;
  gen_from = 0;
  for (int r = 0; r < 8; ++r) {
    bool pawn_here = pawn && r != 0 && r != 7;
    for (int f = 0; f < 8; ++f) {
      int32_t s = 26 + f + 12 * r;
      if (pos.board[s] != empty_square) continue;
      gen_from = 0;
      if (pawn_here) add(s, empty_square, pawn_code, 0, 0);
      for (int k = 0; k < nkinds; ++k) add(s, empty_square, kinds[k], 0, 0);
    }
  }
}

}  // namespace

void gen(Move* list) {
  out_list = list;
  kingcap = 0;
  numb_moves = 0;
  if (trace_st()) {
    out("{brXgen001 piece_count:%d,loudnesses:%d,kingcap:%d}", pos.piece_count, loudnesses, 0);
    ++trace_count;
  }
  const int32_t own = pos.white_to_move ? 1 : 0;
  const int32_t enemy = own ^ 1;
  // The squares of the side's pieces in list order, gathered without a
  // branch per piece (the colours alternate unpredictably along the list).
  int32_t mine[PIECE_SLOTS];
  int count = 0;
  int visited = 0;
  for (int slot = 1; slot < PIECE_SLOTS && visited < pos.piece_count; ++slot) {
    const int32_t s = pos.piece_list[slot];
    const int used = s != 0;
    visited += used;
    mine[count] = s;
    count += used & ((pos.board[s] & 1) == own);
  }
  for (int k = 0; k < count; ++k) {
    if (kingcap) break;
    const int32_t s = mine[k];
    const int32_t p = pos.board[s];
    gen_from = s;
    switch (p) {
      case white_pawn: white_pawn_moves(s); break;
      case black_pawn: black_pawn_moves(s); break;
      case white_knight: case black_knight:
        for (int d : KNIGHT_JUMPS) step(s + d, enemy);
        break;
      case white_bishop: case black_bishop: slide(s, BISHOP_RAYS, 4, enemy); break;
      case white_rook: case black_rook: slide(s, ROOK_RAYS, 4, enemy); break;
      case white_queen: case black_queen:
        slide(s, BISHOP_RAYS, 4, enemy);
        slide(s, ROOK_RAYS, 4, enemy);
        break;
      case white_king: case black_king:
        for (int d : KING_STEPS) step(s + d, enemy);
        castling(s);
        break;
      default: break;
    }
  }
  if (!loudnesses && !kingcap) drops();
  if (trace_st()) {
    out(" Gen numb_moves:%d", numb_moves);
    ++trace_count;
  }
}

void gen_all(Move* list) {
  const int32_t saved = loudnesses;
  loudnesses = 0;
  gen(list);
  loudnesses = saved;
}

}  // namespace quarlo
