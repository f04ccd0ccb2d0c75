#include "eval/strong_eval.h"

#include <algorithm>

#include "eval/ecache.h"
#include "position/position.h"

namespace quarlo {

namespace {

enum Kind : int { PAWN, KNIGHT, BISHOP, ROOK, QUEEN, KING, NO_KIND };
constexpr int KIND_OF[14] = {NO_KIND, PAWN,  PAWN,  KNIGHT, KNIGHT, KING,   KING,
                             ROOK,    ROOK,  QUEEN, QUEEN,  BISHOP, BISHOP, NO_KIND};

// Piece-square terms from White's side, a1 first, rank by rank.
// clang-format off
constexpr int8_t PST[6][64] = {
  {  0,  0,  0,  0,  0,  0,  0,  0,     // pawn: forward, and most on the files before the king
     0,  0,  0,-10,-10,  0,  0,  0,
     0,  0,  5,  5,  5,  0,  0,  0,
     5,  5, 10, 20, 20, 10,  5,  5,
    10, 10, 15, 25, 25, 15, 10, 10,
    20, 20, 25, 35, 35, 25, 20, 20,
    50, 50, 55, 60, 60, 55, 50, 50,
     0,  0,  0,  0,  0,  0,  0,  0},
  {-40,-20,-15,-15,-15,-15,-20,-40,     // knight: centre, off the back rank
   -20,-10,  0,  5,  5,  0,-10,-20,
   -10,  5, 10, 12, 12, 10,  5,-10,
   -10,  5, 12, 18, 18, 12,  5,-10,
   -10,  5, 12, 18, 18, 12,  5,-10,
   -10,  5, 12, 15, 15, 12,  5,-10,
   -15,  0,  5, 10, 10,  5,  0,-15,
   -30,-15,-10,-10,-10,-10,-15,-30},
  {-15,-10,-10,-10,-10,-10,-10,-15,     // bishop
   -10,  8,  0,  5,  5,  0,  8,-10,
    -5,  5,  8,  8,  8,  8,  5, -5,
    -5,  3, 10, 10, 10, 10,  3, -5,
    -5,  5, 10, 10, 10, 10,  5, -5,
    -5,  5,  5,  8,  8,  5,  5, -5,
   -10,  0,  0,  0,  0,  0,  0,-10,
   -15,-10,-10,-10,-10,-10,-10,-15},
  {  0,  0,  5, 10, 10,  5,  0,  0,     // rook
    -5,  0,  0,  0,  0,  0,  0, -5,
    -5,  0,  0,  0,  0,  0,  0, -5,
    -5,  0,  0,  0,  0,  0,  0, -5,
    -5,  0,  0,  0,  0,  0,  0, -5,
    -5,  0,  0,  0,  0,  0,  0, -5,
    15, 20, 20, 20, 20, 20, 20, 15,
     0,  0,  0,  0,  0,  0,  0,  0},
  { -5, -5, -5,  0,  0, -5, -5, -5,     // queen
    -5,  0,  0,  0,  0,  0,  0, -5,
    -5,  0,  5,  5,  5,  5,  0, -5,
     0,  0,  5,  5,  5,  5,  0,  0,
     0,  0,  5,  5,  5,  5,  0,  0,
    -5,  0,  5,  5,  5,  5,  0, -5,
     0,  5,  5,  5,  5,  5,  5,  0,
    -5, -5, -5,  0,  0, -5, -5, -5},
  { 20, 30, 15,  0,  0, 10, 30, 20,     // king: at home, in a corner
     5,  5, -5,-20,-20,-10,  5,  5,
   -40,-50,-60,-70,-70,-60,-50,-40,
   -70,-80,-90,-99,-99,-90,-80,-70,
   -90,-99,-99,-99,-99,-99,-99,-90,
   -99,-99,-99,-99,-99,-99,-99,-99,
   -99,-99,-99,-99,-99,-99,-99,-99,
   -99,-99,-99,-99,-99,-99,-99,-99},
};
// clang-format on

constexpr int KING_STEPS[8] = {1, -1, 12, -12, 11, -11, 13, -13};
constexpr int KNIGHT_STEPS[8] = {10, -10, 14, -14, 23, -23, 25, -25};
constexpr int LINE_STEPS_[4] = {12, -12, 1, -1};
constexpr int DIAGONAL_STEPS[4] = {11, -11, 13, -13};

// How many pieces of one side attack the square (x-rays not counted).
int attackers(int32_t square, bool white) {
  const int c = white ? 0 : 1;
  const int32_t pawn = white_pawn + c, knight = white_knight + c, king = white_king + c;
  const int32_t bishop = white_bishop + c, rook = white_rook + c, queen = white_queen + c;
  const int32_t* b = pos.board;
  int n = 0;
  for (int d : LINE_STEPS_) {
    int32_t s = square + d;
    if (b[s] == king) {
      ++n;
      continue;
    }
    while (b[s] == empty_square) s += d;
    n += b[s] == rook || b[s] == queen;
  }
  for (int d : DIAGONAL_STEPS) {
    int32_t s = square + d;
    const bool pawn_way = white ? (d == -11 || d == -13) : (d == 11 || d == 13);
    if (b[s] == king || (b[s] == pawn && pawn_way)) {
      ++n;
      continue;
    }
    while (b[s] == empty_square) s += d;
    n += b[s] == bishop || b[s] == queen;
  }
  for (int d : KNIGHT_STEPS) n += b[square + d] == knight;
  return n;
}

inline int index64(int32_t square, bool white) {
  const int f = file_of[square] - 1, r = rank_of[square] - 1;
  return (white ? r : 7 - r) * 8 + f;
}

// Hand value of a side (0 White, 1 Black), announced pieces at a share.
int32_t hand_value(int side) {
  const StrongWeights& w = STRONG_WEIGHTS;
  int32_t v = 0;
  for (int code = white_pawn + side; code <= black_bishop; code += 2) {
    const int kind = KIND_OF[code];
    if (kind == KING) continue;
    const int32_t n = pos.holding[side][code];
    if (n == 0) continue;
    const int32_t g = std::min(n, pos.ghost_holding[side][code]);
    v += (n - g) * w.hand_value[kind] + g * w.hand_value[kind] * w.ghost_percent / 100;
  }
  return v;
}

// The danger to the king of one colour: attacked and droppable squares around
// it, weighted by what the attacker can drop, the pawn shield and open files.
int32_t king_danger(bool white_king, int32_t attacker_hand, const int8_t own_pawns_on_file[10]) {
  const StrongWeights& w = STRONG_WEIGHTS;
  const int32_t k = white_king ? pos.white_king_square : pos.black_king_square;
  const int32_t* b = pos.board;
  int hot = 0, units = 0;
  for (int d : KING_STEPS) {
    const int32_t s = k + d;
    if (b[s] == off_board) continue;
    const int a = attackers(s, !white_king);
    units += a;
    if (b[s] == empty_square) {
      if (a) ++hot;
      if (attacker_hand) ++units;  // a square to drop on
    }
  }
  int32_t danger = std::min(hot * attacker_hand * w.king_hot_percent / 100, w.king_hot_cap);
  danger += std::min(units * units * w.king_attack_unit, w.king_attack_cap);
  // The shield: pawns on the three files before the king, one or two ranks up.
  const int f = file_of[k], r = white_king ? rank_of[k] : 9 - rank_of[k];
  const int up = white_king ? 12 : -12;
  const int32_t pawn = white_king ? white_pawn : black_pawn;
  if (r <= 2) {
    for (int df = -1; df <= 1; ++df) {
      if (f + df < 1 || f + df > 8) continue;
      const int32_t s1 = k + up + df;
      if (b[s1] != pawn && b[s1 + up] != pawn) danger += w.king_shield;
    }
  } else {
    danger += 3 * w.king_shield;
  }
  if (own_pawns_on_file[f] == 0) danger += w.king_open_file;
  return danger;
}

}  // namespace

// clang-format off
const StrongWeights STRONG_WEIGHTS = {
    /*board_value*/ {100, 300, 310, 460, 850, 0},
    /*hand_value*/  {130, 330, 320, 470, 880, 0},
    /*ghost_percent*/ 50,
    /*sent_percent*/ 50,
    /*tempo*/ 15,
    /*king_hot_percent*/ 12,
    /*king_hot_cap*/ 600,
    /*king_attack_unit*/ 2,
    /*king_attack_cap*/ 500,
    /*king_shield*/ 12,
    /*king_open_file*/ 20,
};
// clang-format on

int32_t strong_piece_value(int32_t code) {
  const int kind = KIND_OF[code];
  return kind >= KING ? 0 : STRONG_WEIGHTS.board_value[kind];
}

int32_t strong_eval_white() {
  const StrongWeights& w = STRONG_WEIGHTS;
  int32_t score = 0;
  int8_t pawns_on_file[2][10] = {};
  for (uint64_t used = pos.slots_used; used; used &= used - 1) {
    const int slot = __builtin_ctzll(used) + 1;
    const int32_t s = pos.piece_list[slot];
    const int32_t code = pos.board[s];
    const int kind = KIND_OF[code];
    if (kind == NO_KIND) continue;
    const bool white = (code & 1) != 0;
    const int32_t v = (kind == KING ? 0 : w.board_value[kind]) + PST[kind][index64(s, white)];
    score += white ? v : -v;
    if (kind == PAWN) ++pawns_on_file[white ? 0 : 1][file_of[s]];
  }
  const int32_t white_hand = hand_value(0), black_hand = hand_value(1);
  score += white_hand - black_hand;
  score += pos.Material_outgoing * w.sent_percent / 100;
  score -= king_danger(true, black_hand, pawns_on_file[0]);
  score += king_danger(false, white_hand, pawns_on_file[1]);
  return score;
}

int32_t strong_eval() {
  // The cache keys the board only; the hands join the key here. Entries of
  // the other mode never meet these: one run plays one mode.
  const uint32_t key = pos.hash ^ (pos.hold_hash * 0x9E3779B1u);
  int32_t score;
  if (!ecache_probe(key, &score)) {
    score = strong_eval_white();
    ecache_store(key, score);
  }
  return (pos.white_to_move ? score : -score) + STRONG_WEIGHTS.tempo;
}

}  // namespace quarlo
