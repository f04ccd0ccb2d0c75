#include "eval/strong_eval.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "eval/ecache.h"
#include "position/position.h"

namespace quarlo {

namespace {

enum Kind : int { PAWN, KNIGHT, BISHOP, ROOK, QUEEN, KING, NO_KIND };
constexpr int HAND_KINDS = 5;
constexpr int KIND_OF[14] = {NO_KIND, PAWN,  PAWN,  KNIGHT, KNIGHT, KING,   KING,
                             ROOK,    ROOK,  QUEEN, QUEEN,  BISHOP, BISHOP, NO_KIND};
// The White code of each kind; the Black one is one more.
constexpr int32_t WHITE_CODE[6] = {white_pawn, white_knight, white_bishop, white_rook, white_queen, white_king};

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

// Board square to 0..63 (a1 = 0, rank by rank), -1 off the board.
constexpr std::array<int8_t, BOARD_SQUARES> square64_table() {
  std::array<int8_t, BOARD_SQUARES> t{};
  for (auto& v : t) v = -1;
  for (int r = 0; r < 8; ++r)
    for (int f = 0; f < 8; ++f) t[sq(f, r)] = static_cast<int8_t>(8 * r + f);
  return t;
}
constexpr std::array<int8_t, BOARD_SQUARES> SQUARE64 = square64_table();
constexpr bool on_board(int32_t s) { return s >= 0 && s < BOARD_SQUARES && SQUARE64[s] >= 0; }
constexpr uint64_t bit(int32_t s) { return uint64_t{1} << SQUARE64[s]; }

constexpr uint64_t step_set(int32_t s, const int (&steps)[8]) {
  uint64_t b = 0;
  for (int d : steps)
    if (on_board(s + d)) b |= bit(s + d);
  return b;
}
struct StepTables {
  uint64_t king[BOARD_SQUARES];    // the squares next to it
  uint64_t knight[BOARD_SQUARES];
};
constexpr StepTables step_tables() {
  StepTables t{};
  for (int32_t s = 0; s < BOARD_SQUARES; ++s)
    if (on_board(s)) {
      t.king[s] = step_set(s, KING_STEPS);
      t.knight[s] = step_set(s, KNIGHT_STEPS);
    }
  return t;
}
constexpr StepTables STEPS = step_tables();

constexpr uint64_t RANK_1 = 0xFFull, RANK_8 = RANK_1 << 56;
constexpr uint64_t PAWN_DROP_RANKS = ~(RANK_1 | RANK_8);
// The half of the board a side drops into to attack: ranks 5-8 for White.
constexpr uint64_t ATTACK_HALF[2] = {0xFFFFFFFF00000000ull, 0x00000000FFFFFFFFull};

inline int popcount(uint64_t b) { return __builtin_popcountll(b); }
inline int distance(int32_t a, int32_t b) {
  return std::max(std::abs(file_of[a] - file_of[b]), std::abs(rank_of[a] - rank_of[b]));
}

// What one side's pieces attack, read once per evaluation.
struct AttackMap {
  uint64_t occupied = 0;
  uint64_t attacked = 0;   // at least once
  uint64_t attacked2 = 0;  // at least twice
  uint64_t by_kind[6] = {};
  int32_t zone_attackers = 0;  // pieces attacking the enemy king's zone
  int32_t zone_weight = 0;     // their kd_attacker weights
  int32_t king_attacks = 0;    // attacks on squares next to the enemy king
  int32_t far = 0;             // distance products of pieces far from both kings
  int32_t material = 0;        // board values and placement
  int32_t board_material = 0;  // board values alone, for the material density
  int8_t pawns_on_file[10] = {};
};

// Values the evaluation uses that follow from the table, made anew after
// every change of it.
struct Derived {
  int32_t value[6];          // flattened board values, king 0
  int32_t virtual_check[5];  // the virtual drop check's weight by kind
  int32_t start_material;    // both sides' board material at the start
};
Derived D;

void derive() {
  const StrongWeights& w = strong_weights;
  for (int k = 0; k < HAND_KINDS; ++k) {
    const int64_t v = std::max(0, w.board_value[k]);
    D.value[k] = static_cast<int32_t>(v * w.flatten / (w.flatten + v));
    D.virtual_check[k] =
        static_cast<int32_t>(int64_t{w.kd_virtual_check} * w.kd_virtual_base / (w.kd_virtual_base + D.value[k]));
  }
  D.value[KING] = 0;
  D.start_material =
      2 * (8 * D.value[PAWN] + 2 * D.value[KNIGHT] + 2 * D.value[BISHOP] + 2 * D.value[ROOK] + D.value[QUEEN]);
}

inline int index64(int32_t square, bool white) {
  const int f = file_of[square] - 1, r = rank_of[square] - 1;
  return (white ? r : 7 - r) * 8 + f;
}

uint64_t slider_attacks(int32_t s, const int (&steps)[4], const int32_t* b) {
  uint64_t a = 0;
  for (int d : steps) {
    int32_t t = s + d;
    for (; b[t] == empty_square; t += d) a |= bit(t);
    if (b[t] != off_board) a |= bit(t);
  }
  return a;
}

// The king zone: the king's square and those next to it (none without a king).
inline uint64_t king_zone(int32_t k) { return on_board(k) ? STEPS.king[k] | bit(k) : 0; }

// Walks every piece once: material and placement, and the attack maps of
// both sides with the king-zone counts.
void map_attacks(AttackMap side[2]) {
  const StrongWeights& w = strong_weights;
  const int32_t* b = pos.board;
  const int32_t kings[2] = {pos.white_king_square, pos.black_king_square};
  const uint64_t zones[2] = {king_zone(kings[0]), king_zone(kings[1])};
  const bool both_kings = zones[0] && zones[1];
  for (uint64_t used = pos.slots_used; used; used &= used - 1) {
    const int32_t s = pos.piece_list[__builtin_ctzll(used) + 1];
    const int32_t code = b[s];
    const int kind = KIND_OF[code];
    if (kind == NO_KIND) continue;
    const int c = (code & 1) ? 0 : 1;
    AttackMap& m = side[c];
    m.occupied |= bit(s);
    m.material += D.value[kind] + PST[kind][index64(s, c == 0)];
    m.board_material += D.value[kind];
    uint64_t a = 0;
    switch (kind) {
      case PAWN: {
        ++m.pawns_on_file[file_of[s]];
        const int up = c == 0 ? 12 : -12;
        if (b[s + up - 1] != off_board) a |= bit(s + up - 1);
        if (b[s + up + 1] != off_board) a |= bit(s + up + 1);
        break;
      }
      case KNIGHT: a = STEPS.knight[s]; break;
      case BISHOP: a = slider_attacks(s, DIAGONAL_STEPS, b); break;
      case ROOK: a = slider_attacks(s, LINE_STEPS_, b); break;
      case QUEEN: a = slider_attacks(s, DIAGONAL_STEPS, b) | slider_attacks(s, LINE_STEPS_, b); break;
      default: a = STEPS.king[s]; break;
    }
    m.attacked2 |= m.attacked & a;
    m.attacked |= a;
    m.by_kind[kind] |= a;
    if (kind == KING) continue;
    if (a & zones[1 - c]) {
      ++m.zone_attackers;
      m.zone_weight += w.kd_attacker[kind];
      if (kind != PAWN && on_board(kings[1 - c])) m.king_attacks += popcount(a & STEPS.king[kings[1 - c]]);
    } else if (kind != PAWN && both_kings && !(a & zones[c])) {
      m.far += distance(s, kings[c]) * distance(s, kings[1 - c]);
    }
  }
}

// Pieces of a kind a side holds, without the announced ones.
inline int32_t real_in_hand(int side, int kind) {
  const int32_t code = WHITE_CODE[kind] + side;
  return std::max(0, pos.holding[side][code] - pos.ghost_holding[side][code]);
}

// The squares from which a pawn of colour them would check the king on k:
// a White pawn attacks up the board, so it checks from below the king.
uint64_t pawn_check_squares(int32_t k, int them, const int32_t* b) {
  const int down = them == 0 ? -12 : 12;
  uint64_t a = 0;
  if (b[k + down - 1] != off_board) a |= bit(k + down - 1);
  if (b[k + down + 1] != off_board) a |= bit(k + down + 1);
  return a;
}

// The danger to the king of colour us, in danger units: its zone under
// attack, the checks the other side has by moves and by drops, those it
// would have with one more piece, its pieces in hand, the pawn shield.
int32_t king_danger(int us, const AttackMap side[2]) {
  const StrongWeights& w = strong_weights;
  const int them = 1 - us;
  const int32_t k = us == 0 ? pos.white_king_square : pos.black_king_square;
  if (!on_board(k)) return 0;
  const int32_t* b = pos.board;
  const AttackMap& U = side[us];
  const AttackMap& T = side[them];
  const uint64_t zone = king_zone(k);
  const uint64_t empty = ~(U.occupied | T.occupied);
  // Held only by the king or the queen, or not at all.
  const uint64_t weak = T.attacked & ~U.attacked2 & (~U.attacked | U.by_kind[KING] | U.by_kind[QUEEN]);
  const uint64_t safe = ~T.occupied & (~U.attacked | (weak & T.attacked2));
  // A dropped piece is not among the attackers: one supporter makes a drop
  // safe on a square held once, by the king or the queen.
  const uint64_t drop_safe =
      ~U.attacked | (T.attacked & ~U.attacked2 & (U.by_kind[KING] | U.by_kind[QUEEN]));
  // Not held by a piece other than the king.
  const uint64_t unguarded = ~(U.attacked2 | (U.attacked & ~U.by_kind[KING]));

  int64_t danger = int64_t{T.zone_attackers} * T.zone_weight + int64_t{w.kd_king_attack} * T.king_attacks +
                   int64_t{w.kd_weak_square} * popcount(zone & weak);
  bool drop_check = false, virtual_check = false;
  int unsafe = 0, held = 0;
  const uint64_t line = slider_attacks(k, LINE_STEPS_, b), diagonal = slider_attacks(k, DIAGONAL_STEPS, b);
  for (int kind = PAWN; kind <= QUEEN; ++kind) {
    // The squares from which a piece of the kind checks the king.
    const uint64_t from = kind == PAWN     ? pawn_check_squares(k, them, b)
                          : kind == KNIGHT ? STEPS.knight[k]
                          : kind == BISHOP ? diagonal
                          : kind == ROOK   ? line
                                           : line | diagonal;
    const uint64_t drop_to = from & empty & drop_safe & (kind == PAWN ? PAWN_DROP_RANKS : ~uint64_t{0});
    const int32_t n = real_in_hand(them, kind);
    held += n;
    danger += int64_t{w.kd_hand[kind]} * std::min(n, w.kd_hand_count);
    // Pawn moves that check are left to the search.
    const uint64_t by_move = kind == PAWN ? 0 : T.by_kind[kind] & from;
    if ((by_move & safe) || (n && drop_to)) {
      danger += w.kd_safe_check[kind];
      drop_check |= n && drop_to;
    } else if (by_move) {
      ++unsafe;
    }
    if (!n && drop_to) {
      danger += D.virtual_check[kind];
      virtual_check = true;
    }
  }
  danger += int64_t{w.kd_unsafe_check} * unsafe;
  if (held) danger += int64_t{w.kd_drop_square} * popcount(zone & empty & unguarded);
  const uint64_t flight = STEPS.king[k] & ~U.occupied & ~T.attacked;
  if (!flight) danger += std::max(drop_check ? w.kd_drop_mate : 0, virtual_check ? w.kd_virtual_mate : 0);

  // The shield: pawns on the three files before the king, one or two ranks up.
  const int f = file_of[k], r = us == 0 ? rank_of[k] : 9 - rank_of[k];
  if (r <= 2) {
    const int up = us == 0 ? 12 : -12;
    const int32_t pawn = WHITE_CODE[PAWN] + us;
    for (int df = -1; df <= 1; ++df) {
      if (f + df < 1 || f + df > 8) continue;
      const int32_t s1 = k + up + df;
      if (b[s1] != pawn && b[s1 + up] != pawn) danger += w.kd_shield;
    }
  } else {
    danger += 3 * w.kd_shield;
  }
  if (U.pawns_on_file[f] == 0) danger += w.kd_open_file;
  return static_cast<int32_t>(std::clamp<int64_t>(danger, 0, INT32_MAX / 2));
}

// What a danger costs: nothing below the threshold, then its square, capped,
// and more with more material about (on the board and in hand).
int32_t danger_penalty(int32_t danger, int32_t density_percent) {
  const StrongWeights& w = strong_weights;
  if (danger <= w.kd_threshold) return 0;
  const int64_t p = std::min<int64_t>(int64_t{danger} * danger / w.kd_divisor, w.kd_cap);
  return static_cast<int32_t>(p * density_percent / 100);
}

struct HandValue {
  int32_t material = 0;  // the board value of what is held
  int32_t bonus = 0;     // what holding it adds
};

// Hand value of a side, announced pieces at a share.
HandValue hand_value(int side) {
  const StrongWeights& w = strong_weights;
  HandValue h;
  for (int kind = PAWN; kind <= QUEEN; ++kind) {
    const int32_t code = WHITE_CODE[kind] + side;
    const int32_t n = pos.holding[side][code];
    if (n == 0) continue;
    const int32_t g = std::min(n, pos.ghost_holding[side][code]);
    h.material += (n - g) * D.value[kind] + g * D.value[kind] * w.ghost_percent / 100;
    h.bonus += (n - g) * w.hand_bonus[kind] + g * w.hand_bonus[kind] * w.ghost_percent / 100;
  }
  return h;
}

// Safe empty squares in the opponent's half for the kinds a side holds.
int32_t drop_mobility(int side, const AttackMap map[2]) {
  const StrongWeights& w = strong_weights;
  const uint64_t open = ~(map[0].occupied | map[1].occupied) & ATTACK_HALF[side] & ~map[1 - side].attacked;
  int32_t v = 0;
  for (int kind = PAWN; kind <= QUEEN; ++kind)
    if (real_in_hand(side, kind))
      v += w.drop_mobility[kind] * popcount(kind == PAWN ? open & PAWN_DROP_RANKS : open);
  return v;
}

}  // namespace

// clang-format off
const StrongWeights STRONG_DEFAULT_WEIGHTS = {
    /*board_value*/ {100, 300, 310, 460, 850},
    /*flatten*/ 5500,
    /*hand_bonus*/ {30, 30, 15, 15, 15},
    /*ghost_percent*/ 50,
    /*sent_percent*/ 50,
    /*tempo*/ 15,
    /*drop_mobility*/ {1, 2, 2, 1, 1},
    /*far_piece*/ 1,
    /*hand_idle_danger*/ 1500,
    /*kd_attacker*/ {0, 81, 52, 44, 10},
    /*kd_king_attack*/ 69,
    /*kd_weak_square*/ 185,
    /*kd_drop_square*/ 100,
    /*kd_hand*/ {20, 60, 40, 40, 80},
    /*kd_hand_count*/ 3,
    /*kd_safe_check*/ {400, 790, 635, 1080, 780},
    /*kd_unsafe_check*/ 148,
    /*kd_virtual_check*/ 600,
    /*kd_virtual_base*/ 390,
    /*kd_virtual_mate*/ 2000,
    /*kd_drop_mate*/ 3000,
    /*kd_shield*/ 60,
    /*kd_open_file*/ 80,
    /*kd_threshold*/ 100,
    /*kd_divisor*/ 16384,
    /*kd_cap*/ 1000,
    /*kd_density_floor*/ 50,
};
// clang-format on

StrongWeights strong_weights = STRONG_DEFAULT_WEIGHTS;

namespace {
// The derived values of the defaults, before anything evaluates.
const bool derived_at_start = (derive(), true);

// One entry per field; arrays one per element, by kind.
using Field = int32_t StrongWeights::*;
using KindField = int32_t (StrongWeights::*)[HAND_KINDS];
constexpr int PARAM_COUNT = sizeof(StrongWeights) / sizeof(int32_t);

struct ParamTable {
  StrongParam list[PARAM_COUNT];
  int count = 0;
  void add(const char* name, Field field, int32_t min, int32_t max) {
    list[count++] = {name, &(strong_weights.*field), STRONG_DEFAULT_WEIGHTS.*field, min, max};
  }
  void add(const char* const (&names)[HAND_KINDS], KindField field, int32_t min, int32_t max) {
    for (int i = 0; i < HAND_KINDS; ++i)
      list[count++] = {names[i], &(strong_weights.*field)[i], (STRONG_DEFAULT_WEIGHTS.*field)[i], min, max};
  }
};

ParamTable make_params() {
  using W = StrongWeights;
  ParamTable t;
  t.add({"eval_board_value_pawn", "eval_board_value_knight", "eval_board_value_bishop", "eval_board_value_rook",
         "eval_board_value_queen"},
        &W::board_value, 0, 5000);
  t.add("eval_flatten", &W::flatten, 1, 1000000);
  t.add({"eval_hand_bonus_pawn", "eval_hand_bonus_knight", "eval_hand_bonus_bishop", "eval_hand_bonus_rook",
         "eval_hand_bonus_queen"},
        &W::hand_bonus, -1000, 1000);
  t.add("eval_ghost_percent", &W::ghost_percent, 0, 100);
  t.add("eval_sent_percent", &W::sent_percent, 0, 100);
  t.add("eval_tempo", &W::tempo, 0, 200);
  t.add({"eval_drop_mobility_pawn", "eval_drop_mobility_knight", "eval_drop_mobility_bishop",
         "eval_drop_mobility_rook", "eval_drop_mobility_queen"},
        &W::drop_mobility, -100, 100);
  t.add("eval_far_piece", &W::far_piece, 0, 100);
  t.add("eval_hand_idle_danger", &W::hand_idle_danger, 1, 100000);
  t.add({"eval_kd_attacker_pawn", "eval_kd_attacker_knight", "eval_kd_attacker_bishop", "eval_kd_attacker_rook",
         "eval_kd_attacker_queen"},
        &W::kd_attacker, 0, 1000);
  t.add("eval_kd_king_attack", &W::kd_king_attack, 0, 1000);
  t.add("eval_kd_weak_square", &W::kd_weak_square, 0, 1000);
  t.add("eval_kd_drop_square", &W::kd_drop_square, 0, 1000);
  t.add({"eval_kd_hand_pawn", "eval_kd_hand_knight", "eval_kd_hand_bishop", "eval_kd_hand_rook",
         "eval_kd_hand_queen"},
        &W::kd_hand, 0, 1000);
  t.add("eval_kd_hand_count", &W::kd_hand_count, 0, 16);
  t.add({"eval_kd_safe_check_pawn", "eval_kd_safe_check_knight", "eval_kd_safe_check_bishop",
         "eval_kd_safe_check_rook", "eval_kd_safe_check_queen"},
        &W::kd_safe_check, 0, 5000);
  t.add("eval_kd_unsafe_check", &W::kd_unsafe_check, 0, 2000);
  t.add("eval_kd_virtual_check", &W::kd_virtual_check, 0, 5000);
  t.add("eval_kd_virtual_base", &W::kd_virtual_base, 1, 10000);
  t.add("eval_kd_virtual_mate", &W::kd_virtual_mate, 0, 10000);
  t.add("eval_kd_drop_mate", &W::kd_drop_mate, 0, 10000);
  t.add("eval_kd_shield", &W::kd_shield, 0, 1000);
  t.add("eval_kd_open_file", &W::kd_open_file, 0, 1000);
  t.add("eval_kd_threshold", &W::kd_threshold, 0, 10000);
  t.add("eval_kd_divisor", &W::kd_divisor, 1, 1000000);
  t.add("eval_kd_cap", &W::kd_cap, 0, 10000);
  t.add("eval_kd_density_floor", &W::kd_density_floor, 0, 100);
  return t;
}
const ParamTable PARAMS = make_params();

}  // namespace

const StrongParam* strong_eval_params(int* count) {
  *count = PARAMS.count;
  return PARAMS.list;
}

void strong_eval_params_changed() {
  // A value outside its range is brought to the nearest end: the divisors
  // among them must not reach zero.
  for (int i = 0; i < PARAMS.count; ++i) {
    const StrongParam& p = PARAMS.list[i];
    *p.value = std::clamp(*p.value, p.min, p.max);
  }
  derive();
  ecache_reset();
}

void strong_eval_reset_params() {
  strong_weights = STRONG_DEFAULT_WEIGHTS;
  strong_eval_params_changed();
}

int32_t strong_piece_value(int32_t code) {
  if (code < 0 || code > empty_square) return 0;
  return D.value[KIND_OF[code] == NO_KIND ? KING : KIND_OF[code]];
}

int32_t strong_eval_white() {
  const StrongWeights& w = strong_weights;
  AttackMap map[2];
  map_attacks(map);
  const int32_t danger[2] = {king_danger(0, map), king_danger(1, map)};
  const HandValue hand[2] = {hand_value(0), hand_value(1)};
  const int64_t material =
      int64_t{map[0].board_material} + map[1].board_material + hand[0].material + hand[1].material;
  const int32_t density =
      D.start_material > 0
          ? static_cast<int32_t>(std::min<int64_t>(
                w.kd_density_floor + (100 - w.kd_density_floor) * material / D.start_material, 200))
          : 100;
  int32_t side_score[2];
  for (int c = 0; c < 2; ++c) {
    // A hand kept while the own king is under attack is only its material.
    const int32_t idle = std::min(danger[c], w.hand_idle_danger);
    const int32_t bonus =
        static_cast<int32_t>(int64_t{hand[c].bonus} * (w.hand_idle_danger - idle) / w.hand_idle_danger);
    side_score[c] = map[c].material + hand[c].material + bonus + drop_mobility(c, map) -
                    w.far_piece * map[c].far / 4 - danger_penalty(danger[c], density);
  }
  return side_score[0] - side_score[1] + pos.Material_outgoing * w.sent_percent / 100;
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
  return (pos.white_to_move ? score : -score) + strong_weights.tempo;
}

}  // namespace quarlo
