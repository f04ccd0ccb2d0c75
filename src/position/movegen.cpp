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

// A push onto the last rank is always generated outside captures-only mode;
// in captures-only mode only when it lands next to or a knight's jump from
// the enemy king (White's offsets t - king; Black's are the negations).
constexpr int NEAR_KING[8] = {1, -1, 11, 13, 10, 14, 23, 25};

inline bool near_king(int32_t diff) {
  for (int k : NEAR_KING)
    if (diff == k) return true;
  return false;
}

constexpr int32_t DROP_ORDER_WHITE[5] = {white_pawn, white_knight, white_bishop, white_rook, white_queen};

// Piece codes of each colour as bit masks over the codes 0 to 15.
constexpr uint32_t WHITE_CODES = (1u << white_pawn) | (1u << white_knight) | (1u << white_king) | (1u << white_rook) |
                                 (1u << white_queen) | (1u << white_bishop);
constexpr uint32_t BLACK_CODES = (1u << black_pawn) | (1u << black_knight) | (1u << black_king) | (1u << black_rook) |
                                 (1u << black_queen) | (1u << black_bishop);

// Captures-only mode first asks which squares a piece could capture on at
// all: a board of the enemy pieces (bit rank * 8 + file) against the squares
// each piece reaches on an empty board. A piece or ray with no enemy piece in
// reach has no capture, and only the others are walked square by square.
struct ReachTables {
  int8_t bit[BOARD_SQUARES];  // the bit of a board square, -1 on the frame
  uint64_t knight[64];
  uint64_t king[64];
  uint64_t pawn[2][64];      // capture squares of a White, a Black pawn
  uint64_t ray[8][64];       // by direction: 13, -13, 11, -11, 12, -12, 1, -1
  // All a piece reaches, by piece code (none for the codes of no piece); a
  // pawn on its seventh rank may also promote by a push, so nothing rules it out.
  uint64_t piece[14][64];
};

constexpr int RAY_STEPS[8] = {13, -13, 11, -11, 12, -12, 1, -1};

constexpr int ray_index(int d) {
  for (int i = 0; i < 8; ++i)
    if (RAY_STEPS[i] == d) return i;
  return -1;
}

constexpr ReachTables reach_tables() {
  ReachTables t{};
  for (int s = 0; s < BOARD_SQUARES; ++s) t.bit[s] = -1;
  for (int r = 0; r < 8; ++r)
    for (int f = 0; f < 8; ++f) t.bit[26 + f + 12 * r] = static_cast<int8_t>(8 * r + f);
  auto on = [&t](int s) { return s >= 0 && s < BOARD_SQUARES && t.bit[s] >= 0; };
  auto b = [&t](int s) { return uint64_t{1} << t.bit[s]; };
  constexpr int jumps[8] = {10, -10, 14, -14, 23, -23, 25, -25};
  for (int s = 0; s < BOARD_SQUARES; ++s) {
    if (!on(s)) continue;
    const int i = t.bit[s];
    for (int d : jumps)
      if (on(s + d)) t.knight[i] |= b(s + d);
    for (int k = 0; k < 8; ++k) {
      const int d = RAY_STEPS[k];
      if (on(s + d)) t.king[i] |= b(s + d);
      for (int n = s + d; on(n); n += d) t.ray[k][i] |= b(n);
    }
    for (int d : {13, 11})
      if (on(s + d)) t.pawn[0][i] |= b(s + d);
    for (int d : {-13, -11})
      if (on(s + d)) t.pawn[1][i] |= b(s + d);
  }
  for (int i = 0; i < 64; ++i) {
    uint64_t diagonals = 0, lines = 0;
    for (int k = 0; k < 4; ++k) diagonals |= t.ray[k][i];
    for (int k = 4; k < 8; ++k) lines |= t.ray[k][i];
    t.piece[white_pawn][i] = i / 8 == 6 ? ~uint64_t{0} : t.pawn[0][i];
    t.piece[black_pawn][i] = i / 8 == 1 ? ~uint64_t{0} : t.pawn[1][i];
    t.piece[white_knight][i] = t.piece[black_knight][i] = t.knight[i];
    t.piece[white_king][i] = t.piece[black_king][i] = t.king[i];
    t.piece[white_bishop][i] = t.piece[black_bishop][i] = diagonals;
    t.piece[white_rook][i] = t.piece[black_rook][i] = lines;
    t.piece[white_queen][i] = t.piece[black_queen][i] = diagonals | lines;
  }
  return t;
}

constexpr ReachTables REACH = reach_tables();

// One call of gen for one side to move. LOUD is the captures-only mode. The
// records go through a local pointer, so that the stores into the list are
// not taken to change the board under the generator.
template <bool WHITE, bool LOUD>
struct Generator {
  static constexpr uint32_t ENEMY = WHITE ? BLACK_CODES : WHITE_CODES;
  static constexpr int32_t ENEMY_KING = WHITE ? black_king : white_king;
  static constexpr int32_t QUEEN = WHITE ? white_queen : black_queen;
  static constexpr int32_t KNIGHT = WHITE ? white_knight : black_knight;

  const int32_t* board;
  Move* out;
  int32_t from = 0;
  bool kingcap = false;
  uint64_t enemies = 0;  // captures-only mode: the enemy pieces' squares

  // Captures-only mode: can anything be captured on these squares?
  bool any_enemy(uint64_t reach) const { return (reach & enemies) != 0; }

  static bool enemy(int32_t v) { return (ENEMY >> v) & 1u; }

  void add(int32_t to, int32_t captured, int32_t promoted) { *out++ = Move{from, to, captured, promoted, 0, 0}; }

  // An enemy piece on t: its capture, or the king capture that ends the list.
  void capture(int32_t t, int32_t v) {
    if (v == ENEMY_KING)
      kingcap = true;
    else
      add(t, v, 0);
  }

  // Knights and kings.
  void step(int32_t t) {
    const int32_t v = board[t];
    if (v == empty_square) {
      if (!LOUD) add(t, empty_square, 0);
    } else if (enemy(v)) {
      capture(t, v);
    }
  }

  template <int D>
  void ray(int32_t s) {
    if (LOUD && !any_enemy(REACH.ray[ray_index(D)][REACH.bit[s]])) return;
    int32_t t = s + D;
    int32_t v = board[t];
    while (v == empty_square) {
      if (!LOUD) add(t, empty_square, 0);
      t += D;
      v = board[t];
    }
    if (enemy(v)) capture(t, v);
  }

  void knight(int32_t s) {
    step(s + 10), step(s - 10), step(s + 14), step(s - 14);
    step(s + 23), step(s - 23), step(s + 25), step(s - 25);
  }
  void bishop(int32_t s) { ray<13>(s), ray<-13>(s), ray<11>(s), ray<-11>(s); }
  void rook(int32_t s) { ray<12>(s), ray<-12>(s), ray<1>(s), ray<-1>(s); }
  void king(int32_t s) {
    step(s + 13), step(s - 13), step(s + 11), step(s - 11);
    step(s + 12), step(s - 12), step(s + 1), step(s - 1);
    if (!LOUD) castling(s);
  }

  // A pawn's move to t (push or capture), with the two promotions from the
  // seventh rank.
  void pawn_to(int32_t t, bool last) {
    const int32_t v = board[t];
    if (v == ENEMY_KING) {
      kingcap = true;
    } else if (last) {
      add(t, v, QUEEN);
      add(t, v, KNIGHT);
    } else {
      add(t, v, 0);
    }
  }

  void pawn(int32_t s) {
    constexpr int32_t F = WHITE ? 12 : -12;                    // forward
    constexpr int32_t C1 = WHITE ? 13 : -13, C2 = WHITE ? 11 : -11;  // captures, in this order
    const int32_t rank = rank_of[s];
    const bool last = rank == (WHITE ? 7 : 2);
    if (board[s + F] == empty_square) {
      if (last) {
        const int32_t diff = WHITE ? s + F - pos.black_king_square : pos.white_king_square - (s + F);
        if (!LOUD || near_king(diff)) pawn_to(s + F, true);
      } else if (!LOUD) {
        add(s + F, empty_square, 0);
        if (rank == (WHITE ? 2 : 7) && board[s + 2 * F] == empty_square) add(s + 2 * F, empty_square, 0);
      }
    }
    if (enemy(board[s + C1])) pawn_to(s + C1, last);
    if (enemy(board[s + C2])) pawn_to(s + C2, last);
    const int32_t ep = pos.ep_square;
    if (ep != 0) {
      // Only when the pawn it takes really stands beside it.
      constexpr int32_t THEIR_PAWN = WHITE ? black_pawn : white_pawn;
      constexpr int32_t SIDE1 = WHITE ? 1 : -1;  // beside the pawn, towards the first capture square
      if (ep == s + C1 && board[s + SIDE1] == THEIR_PAWN && board[ep] == empty_square)
        *out++ = Move{from, ep, THEIR_PAWN, 0, 0, 1};
      else if (ep == s + C2 && board[s - SIDE1] == THEIR_PAWN && board[ep] == empty_square)
        *out++ = Move{from, ep, THEIR_PAWN, 0, 0, 1};
    }
  }

  void castling(int32_t s) {
    if (WHITE) {
      if (s != 30 || board[30] != white_king || pos.moved[30] != 0) return;
      if (pos.moved[33] == 0 && board[33] == white_rook && board[31] == empty_square && board[32] == empty_square)
        *out++ = Move{30, 32, empty_square, 0, 1, 0};
      if (pos.moved[26] == 0 && board[26] == white_rook && board[27] == empty_square && board[28] == empty_square &&
          board[29] == empty_square)
        *out++ = Move{30, 28, empty_square, 0, 2, 0};
    } else {
      if (s != 114 || board[114] != black_king || pos.moved[114] != 0) return;
      if (pos.moved[117] == 0 && board[117] == black_rook && board[115] == empty_square && board[116] == empty_square)
        *out++ = Move{114, 116, empty_square, 0, 3, 0};
      if (pos.moved[110] == 0 && board[110] == black_rook && board[111] == empty_square && board[112] == empty_square &&
          board[113] == empty_square)
        *out++ = Move{114, 112, empty_square, 0, 4, 0};
    }
  }

  // The side's pieces in piece-list order, each expanded by its kind; the
  // walk stops before the next piece once a king capture is found.
  void board_moves() {
    uint64_t mine = WHITE ? pos.slots_used & pos.white_slots : pos.slots_used & ~pos.white_slots;
    const bool ep_possible = pos.ep_square != 0;
    while (mine && !kingcap) {
      const int slot = __builtin_ctzll(mine) + 1;
      mine &= mine - 1;
      const int32_t s = pos.piece_list[slot];
      const int32_t p = board[s];
      // En passant captures onto an empty square: with one possible, every
      // pawn is looked at.
      if (LOUD && !any_enemy(REACH.piece[p][REACH.bit[s]]) && !(ep_possible && (p == white_pawn || p == black_pawn)))
        continue;
      from = s;
      switch (p) {
        case white_pawn: case black_pawn: pawn(s); break;
        case white_knight: case black_knight: knight(s); break;
        case white_bishop: case black_bishop: bishop(s); break;
        case white_rook: case black_rook: rook(s); break;
        case white_queen: case black_queen: bishop(s), rook(s); break;
        case white_king: case black_king: king(s); break;
        default: break;
      }
    }
  }

  // Drops under the ghost-piece rule, square by square from a1, each square
  // with the kinds in the order pawn, knight, bishop, rook, queen.
  void drops() {
    constexpr int side = WHITE ? 0 : 1, other = 1 - side;
    const int32_t* row = pos.holding[side];
    const bool opponent_moves = pos.white_to_move != comp_color;
    int32_t kinds[5];
    int nkinds = 0;
    bool pawns = false;
    for (int i = 0; i < 5; ++i) {
      const int32_t code = DROP_ORDER_WHITE[i] + side;
      const int32_t twin = DROP_ORDER_WHITE[i] + other;
      if (row[code] == 0) continue;
      if (row[code] > pos.ghost_holding[side][code] || opponent_moves ||
          pos.holding[other][twin] < pos.ghost_holding[other][twin]) {
        if (i == 0)
          pawns = true;
        else
          kinds[nkinds++] = code;
      }
    }
    if (!pawns && nkinds == 0) return;
    from = 0;
    constexpr int32_t pawn_code = white_pawn + side;
    for (int r = 0; r < 8; ++r) {
      const bool pawn_here = pawns && r != 0 && r != 7;
      for (int32_t s = 26 + 12 * r; s < 34 + 12 * r; ++s) {
        if (board[s] != empty_square) continue;
        if (pawn_here) add(s, empty_square, pawn_code);
        for (int k = 0; k < nkinds; ++k) add(s, empty_square, kinds[k]);
      }
    }
  }

  void run(Move* list) {
    board = pos.board;
    out = list;
    if (LOUD) {
      uint64_t theirs = WHITE ? pos.slots_used & ~pos.white_slots : pos.slots_used & pos.white_slots;
      for (; theirs; theirs &= theirs - 1)
        enemies |= uint64_t{1} << REACH.bit[pos.piece_list[__builtin_ctzll(theirs) + 1]];
    }
    board_moves();
    if (!LOUD && !kingcap) drops();
  }
};

template <bool WHITE, bool LOUD>
void generate(Move* list) {
  Generator<WHITE, LOUD> g;
  g.run(list);
  numb_moves = static_cast<int32_t>(g.out - list);
  kingcap = g.kingcap ? 1 : 0;
  gen_from = g.from;
}

}  // namespace

void gen(Move* list) {
  kingcap = 0;
  numb_moves = 0;
  if (trace_st()) {
    out("{brXgen001 piece_count:%d,loudnesses:%d,kingcap:%d}", pos.piece_count, loudnesses, 0);
    ++trace_count;
  }
  if (pos.white_to_move)
    loudnesses ? generate<true, true>(list) : generate<true, false>(list);
  else
    loudnesses ? generate<false, true>(list) : generate<false, false>(list);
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
