/*
 * Scores the moves of a node and hands them out best first, so that a cutoff can come after few
 * moves. order_moves writes a non-negative score per move and remembers the top three; the pickers
 * then use moves up by setting their scores to -1, which is why a list must be scored before it is
 * picked from. Scoring reads the mover from pos.board, so it has to run before a move of the list
 * is made. Killers, history and searching_pv are globals that outlive a node: what one node leaves
 * there changes the order at later ones.
 */
#include "search/ordering.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>

#include "platform/output.h"
#include "platform/trace.h"
#include "position/notation.h"
#include "search/iterate.h"
#include "search/search.h"

namespace quarlo {

// 1 while the nodes entered still follow the line in pv[1]. order_moves clears it and sets it
// again only if that line's move is in the list, so leaving the line switches the nodes below to
// the cheap scheme.
int32_t searching_pv = 0;
uint32_t history_table[BOARD_SQUARES][BOARD_SQUARES];
Move killer1[MAX_PLY];
Move killer2[MAX_PLY];
Move killer3[MAX_PLY];
// Hits per killer slot, used to rank the slots against each other; the bonus itself depends on the
// slot, not on the count.
int32_t killer_count1[MAX_PLY];
int32_t killer_count2[MAX_PLY];
int32_t killer_count3[MAX_PLY];

// Values and ranks are indexed by piece code. Different victims above 0 lie at least 20 apart
// while ranks reach only 6, so the victim decides first and the capturing piece merely breaks
// ties.
const int32_t mvv_value[14] = {0, 100, 100, 210, 210, 50000, 50000, 250, 250, 450, 450, 230, 230, 0};
const int32_t lva_rank[14] = {0, 1, 1, 2, 2, 6, 6, 4, 4, 5, 5, 3, 3, 0};

namespace {

// Larger than the other terms of a move put together, which stay below 200000; only the history
// term can outgrow it.
constexpr int32_t PV_BONUS = 1000000;
constexpr int32_t CAPTURE_BASE = 50000;

struct Offset {
  int32_t diff;
  int32_t score;
};

// First matching offset wins; 0 when none matches.
template <size_t N>
int32_t first_match(const Offset (&table)[N], int32_t diff) {
  // Table order matters only if an offset were listed twice. A result of 0 doubles as "no match",
  // so no entry may score 0.
  for (const Offset& o : table)
    if (o.diff == diff) return o.score;
  return 0;
}

// Drops, by dropped piece: e = t - black king, d = t - white king.
constexpr Offset WP_DROP[] = {{-11, 60402}, {-13, 60401}};
constexpr Offset BP_DROP[] = {{11, 60402}, {13, 60401}};
constexpr Offset WN_DROP[] = {{-25, 60400}, {-23, 60399}, {-14, 60398}, {-10, 60397},
                              {10, 60396},  {14, 60395},  {23, 60394},  {25, 60393}};
constexpr Offset BN_DROP[] = {{23, 60400},  {25, 60399},  {10, 60398},  {14, 60397},
                              {-14, 60396}, {-10, 60395}, {-25, 60394}, {-23, 60393}};
constexpr Offset WB_DROP[] = {{-11, 60402}, {-13, 60401}, {11, 60300}, {13, 60299}};
constexpr Offset BB_DROP[] = {{11, 60300}, {13, 60299}};
constexpr Offset WR_DROP[] = {{-12, 60396}, {-1, 60395}, {1, 60394}};
constexpr Offset BR_DROP[] = {{12, 60396}, {-1, 60395}, {1, 60394}};
constexpr Offset WQ_DROP[] = {{-11, 60400}, {-12, 60399}, {-13, 60398}, {1, 60397},
                              {-1, 60396},  {13, 60395},  {12, 60394},  {11, 60393}};
constexpr Offset BQ_DROP[] = {{11, 60400}, {13, 60399},  {12, 60398},  {1, 60397},
                              {-1, 60396}, {-11, 60395}, {-13, 60394}, {-12, 60393}};

// Checking bonus of a capture, by mover.
constexpr Offset WP_CHECK[] = {{-11, 10402}, {-13, 10401}};
constexpr Offset BP_CHECK[] = {{11, 10402}, {13, 10401}};
constexpr Offset WB_CHECK[] = {{-11, 10402}, {-13, 10401}, {13, 10400}, {11, 10399}};
constexpr Offset BB_CHECK[] = {{11, 10402}, {13, 10401}, {-13, 10400}, {-11, 10399}};
constexpr Offset WN_CHECK[] = {{-25, 10400}, {-23, 10399}, {-14, 10398}, {-10, 10397},
                               {10, 10396},  {14, 10395},  {23, 10394},  {25, 10393}};
constexpr Offset BN_CHECK[] = {{23, 10400},  {25, 10399},  {10, 10398},  {14, 10397},
                               {-14, 10396}, {-10, 10395}, {-25, 10394}, {-23, 10393}};

// White drops are measured from the black king and black drops from the white king. With the black
// king on 100, a white pawn dropped on 89 has e = -11 and scores 60402, ahead of a plain capture
// such as 450 - 1 + 50000 = 50449.
int32_t drop_score(const Move& m) {
  const int32_t t = m.to_square;
  const int32_t e = t - pos.black_king_square;
  const int32_t d = t - pos.white_king_square;
  switch (m.promoted_piece) {
    case white_pawn: return first_match(WP_DROP, e);
    case black_pawn: return first_match(BP_DROP, d);
    case white_knight: return first_match(WN_DROP, e);
    case black_knight: return first_match(BN_DROP, d);
    case white_bishop: return first_match(WB_DROP, e);
    case black_bishop: return first_match(BB_DROP, d);
    case white_rook: return first_match(WR_DROP, e);
    case black_rook: return first_match(BR_DROP, d);
    case white_queen: {
      int32_t s = first_match(WQ_DROP, e);
      // A nonzero score means the queen lands beside the king; the tests below handle a landing
      // two squares away on the same rank.
      if (s) return s;
      const int32_t k = pos.black_king_square;
      // The square between queen and king, k - 1, has to be empty or the drop gives no check along
      // the rank; k - 13 must be empty as well for the bonus.
      if (e == -2 && pos.board[k - 1] == empty_square && pos.board[k - 13] == empty_square) return 60200;
      if (e == 2 && pos.board[k + 1] == empty_square && pos.board[k + 13] == empty_square) return 60199;
      return 0;
    }
    case black_queen: {
      int32_t s = first_match(BQ_DROP, d);
      if (s) return s;
      const int32_t k = pos.white_king_square;
      if (d == -2 && pos.board[k - 1] == empty_square && pos.board[k - 13] == empty_square) return 60200;
      if (d == 2 && pos.board[k + 1] == empty_square && pos.board[k + 13] == empty_square) return 60199;
      return 0;
    }
    default: return 0;
  }
}

// Added to captures only. Rooks, queens and kings fall to the default and get 0.
int32_t capture_check_bonus(int32_t mover, int32_t e, int32_t d) {
  switch (mover) {
    case white_pawn: return first_match(WP_CHECK, e);
    case black_pawn: return first_match(BP_CHECK, d);
    case white_bishop: return first_match(WB_CHECK, e);
    case black_bishop: return first_match(BB_CHECK, d);
    case white_knight: return first_match(WN_CHECK, e);
    case black_knight: return first_match(BN_CHECK, d);
    default: return 0;
  }
}

inline bool black_guard(int32_t square) {
  // The bounds test has to come first: callers pass a king's square plus or minus up to 26, and
  // the result is used as an index right after.
  if (square < 0 || square >= BOARD_SQUARES) return false;
  return pos.board[square] == black_bishop || pos.board[square] == black_queen;
}

// Bonus of every board move for landing next to the enemy king.
int32_t near_king_bonus(int32_t mover, int32_t e, int32_t d) {
  const int32_t bk = pos.black_king_square, wk = pos.white_king_square;
  switch (mover) {
    case white_knight: case white_rook:
      if (e == -11 && black_guard(bk - 22)) return 70100;
      if (e == -13 && black_guard(bk - 26)) return 70099;
      if (e == 13 && black_guard(bk + 26)) return 70098;
      if (e == 11 && black_guard(bk + 22)) return 70097;
      return 0;
    case white_pawn: case white_bishop:
      if (e == -11) return 60099;
      if (e == -13) return 60498;
      return 0;
    case black_knight: case black_rook:
      if (d == 13 && black_guard(wk + 26)) return 70100;
      if (d == 11 && black_guard(wk + 22)) return 70099;
      if (d == -13 && black_guard(wk - 26)) return 70098;
      if (d == -11 && black_guard(wk - 22)) return 70097;
      return 0;
    case black_pawn: case black_bishop:
      if (e == 13) return 60099;
      if (e == 11) return 60098;
      return 0;
    default: return 0;
  }
}

// A move's origin and destination as one word (the two fields are adjacent),
// and the killers of a ply in that form: the same test as same_move.
inline uint64_t squares_of(const Move& m) {
  uint64_t w;
  std::memcpy(&w, &m.from_square, sizeof w);
  return w;
}
// squares_of copies eight bytes starting at from_square. A field placed between the two would make
// killers compare the wrong bytes without any error, so the build stops here instead.
static_assert(offsetof(Move, to_square) == offsetof(Move, from_square) + sizeof(int32_t));

struct Killers {
  uint64_t squares[3];
  int32_t promoted[3];
  // A snapshot taken once per list, so that scoring a move compares words instead of whole moves.
  // Later changes to the killer arrays do not reach it.
  explicit Killers(int32_t at_ply) {
    const Move* k[3] = {&killer1[at_ply], &killer2[at_ply], &killer3[at_ply]};
    for (int j = 0; j < 3; ++j) {
      squares[j] = squares_of(*k[j]);
      promoted[j] = k[j]->promoted_piece;
    }
  }
  int32_t bonus(const Move& m) const {
    const uint64_t w = squares_of(m);
    const int32_t p = m.promoted_piece;
    // Slots are tried from the strongest down, so a move standing in two slots gets just the
    // larger bonus. The promoted piece is compared too, which keeps drops of different pieces on
    // one square apart.
    if (w == squares[0] && p == promoted[0]) return 10000;
    if (w == squares[1] && p == promoted[1]) return 5000;
    if (w == squares[2] && p == promoted[2]) return 2500;
    return 0;
  }
};

// The history term (shifted by the iteration depth) and the killer bonus.
inline int64_t history_and_killers(const Move& m, const Killers& killers, int shift) {
  int64_t s = killers.bonus(m);
  // Shifting a 32-bit value by 32 or more is undefined, and iterations can go up to 40, so from 32
  // on the term is left out. Drops have from_square 0 and therefore share one history entry per
  // target square, whatever the piece.
  if (shift < 32) s += history_table[m.from_square][m.to_square] >> shift;
  return s;
}

// Sums are kept in 64 bits because history alone can fill 31 bits: 0xffffffff >> 1 is 2147483647,
// and adding PV_BONUS would overflow an int32_t.
inline int32_t clamp_score(int64_t s) { return s > INT32_MAX ? INT32_MAX : static_cast<int32_t>(s); }

inline int32_t mvv_lva(const Move& m) {
  return mvv_value[m.captured_piece] - lva_rank[pos.board[m.from_square]] + CAPTURE_BASE;
}

// The best scores of a list while it is scored, in select_move's order: a
// higher score first, the lower index among equals (a later equal score never
// displaces an earlier one).
struct TopPicks {
  // One slot for the returned move and one for each entry of next.
  static constexpr int N = 1 + KNOWN_NEXT;
  int32_t score[N];
  int index[N];
  TopPicks() {
    for (int k = 0; k < N; ++k) {
      score[k] = -1;
      index[k] = -1;
    }
  }
  void add(int32_t v, int i) {
    // Slots start at -1, so a move scoring 0 still gets in. Both comparisons are strict to keep
    // the earlier of two equals ahead: scores 5, 7, 5 end as indices 1, 0, 2.
    if (v <= score[N - 1]) return;
    int k = N - 1;
    for (; k > 0 && v > score[k - 1]; --k) {
      score[k] = score[k - 1];
      index[k] = index[k - 1];
    }
    score[k] = v;
    index[k] = i;
  }
};

void trace_order(const Move* moves, const int32_t* scores, int count) {
  out(" Ordering[moves:%d", count);
  static int order[MAX_MOVES];
  for (int i = 0; i < count; ++i) order[i] = i;
  // A stable sort keeps list order among equal scores, so the trace shows the order in which the
  // moves will be picked.
  std::stable_sort(order, order + count, [scores](int a, int b) { return scores[a] > scores[b]; });
  char text[MOVE_TEXT_SIZE];
  for (int k = 0; k < count; ++k) {
    if (trace_count < TRACE_LIMIT) {
      move_to_coord(text, moves[order[k]]);
      out("[%s %d]", text, scores[order[k]]);
    }
    ++trace_count;
  }
  out("]");
}

}  // namespace

int order_moves(const Move* moves, int32_t* scores, int count, int hash_index, int* next) {
  if (trace_st()) {
    out("searching_pv:%d]", searching_pv);
    ++trace_count;
  }
  // Keeps the reads of the killer arrays and of pv[1] inside their bounds when ply has reached
  // MAX_PLY.
  const int32_t at_ply = ply < MAX_PLY ? ply : MAX_PLY - 1;
  TopPicks top;
  const Killers killers(at_ply);
  const int shift = i_depth;
  if (searching_pv == 1) {
    searching_pv = 0;
    const Move& pv_move = pv[1][at_ply];
    for (int i = 0; i < count; ++i) {
      const Move& m = moves[i];
      int64_t s = 0;
      // from_square 0 marks a drop. There is no mover on the board to look up, so drops skip the
      // capture and near-king terms.
      if (m.from_square == 0) {
        s = drop_score(m);
      } else {
        const int32_t mover = pos.board[m.from_square];
        const int32_t e = m.to_square - pos.black_king_square;
        const int32_t d = m.to_square - pos.white_king_square;
        if (m.captured_piece != empty_square) {
          s = mvv_lva(m);
          const bool white_mover = (mover & 1) != 0;
          if (white_mover ? (e == -13 || e == -12 || e == -11 || e == -1 || e == 1)
                          : (e == 13 || e == 12 || e == 11 || e == 1 || e == -1))
            s += 5000;
          // A white pawn capturing on e = -11 collects 5000 + 10402 here and 60099 from
          // near_king_bonus, 75501 on top of its capture score.
          s += capture_check_bonus(mover, e, d);
        }
        s += near_king_bonus(mover, e, d);
      }
      // The line's move is tested before the hash move because only this branch turns searching_pv
      // back on. Both get the same bonus, so if they differ, their remaining terms decide which
      // goes first.
      if (same_move(m, pv_move)) {
        s += PV_BONUS;
        searching_pv = 1;
      } else if (i == hash_index) {
        s += PV_BONUS;
      } else {
        s += history_and_killers(m, killers, shift);
      }
      const int32_t v = clamp_score(s);
      scores[i] = v;
      top.add(v, i);
    }
  } else {
    for (int i = 0; i < count; ++i) {
      const Move& m = moves[i];
      // Quiet moves and drops start from 0 here and are told apart by history and killers alone. A
      // hash_index of -1 matches no move.
      int64_t s;
      if (i == hash_index)
        s = PV_BONUS;
      else
        s = m.captured_piece != empty_square ? mvv_lva(m) : 0;
      const int32_t v = clamp_score(s + history_and_killers(m, killers, shift));
      scores[i] = v;
      top.add(v, i);
    }
  }
  if (trace_st()) trace_order(moves, scores, count);
  if (next)
    for (int k = 0; k < KNOWN_NEXT; ++k) next[k] = top.index[k + 1];
  return top.index[0];
}

int select_move(int32_t* scores, int count) {
  int best = -1;
  // Used moves hold -1 and so fail the strict comparison, while a move scoring 0 can still be
  // chosen.
  int32_t top = -1;
  for (int i = 0; i < count; ++i)
    if (scores[i] > top) {
      top = scores[i];
      best = i;
    }
  if (best >= 0) scores[best] = -1;
  return best;
}

int pick_unsorted(MovePicker& p) {
  constexpr int LINEAR_PICKS = 1 + KNOWN_NEXT;
  // pick_move comes here with fewer than three picks made when no first move was given or the
  // known picks ran out. On a used-up list the scan returns -1.
  if (p.picked < LINEAR_PICKS) {
    ++p.picked;
    return select_move(p.scores, p.count);
  }
  // Scored moves sorted by score, then list order, as one key each (the
  // index inverted, so that the lower comes first); the many moves scoring
  // 0 follow in list order.
  // Not on the stack: the search inlines this, and its frame is kept small.
  static uint64_t keys[MAX_MOVES];
  int n = 0;
  for (int i = 0; i < p.count; ++i)
    if (p.scores[i] > 0)
      keys[n++] = static_cast<uint64_t>(p.scores[i]) << 32 | static_cast<uint32_t>(MAX_MOVES - 1 - i);
  // The score sits in the high half of the key and dominates. At equal scores index 3 leaves a
  // larger low half than index 7 and comes first; the next line undoes the inversion. The shared
  // buffer is not read after this call, so nested nodes may overwrite it.
  std::sort(keys, keys + n, std::greater<uint64_t>());
  for (int k = 0; k < n; ++k) p.order[k] = MAX_MOVES - 1 - static_cast<int>(keys[k] & 0xffffffffu);
  for (int i = 0; i < p.count; ++i)
    if (p.scores[i] == 0) p.order[n++] = i;
  // A value of 0 or more switches pick_move to the sorted list, so the call below cannot come back
  // here, even with n = 0.
  p.sorted = n;
  p.pos = 0;
  return pick_move(p);
}

void update_killers(const Move& m, int at_ply) {
  if (at_ply < 0 || at_ply >= MAX_PLY) return;
  if (same_move(m, killer1[at_ply])) {
    ++killer_count1[at_ply];
  } else if (same_move(m, killer2[at_ply])) {
    // A killer climbs one slot at a time, and only with strictly more hits than the one above.
    // With both counts at 1, a repeat in slot 2 makes it 2 > 1 and swaps moves and counts
    // together.
    if (++killer_count2[at_ply] > killer_count1[at_ply]) {
      std::swap(killer1[at_ply], killer2[at_ply]);
      std::swap(killer_count1[at_ply], killer_count2[at_ply]);
    }
  } else if (same_move(m, killer3[at_ply])) {
    if (++killer_count3[at_ply] > killer_count2[at_ply]) {
      std::swap(killer2[at_ply], killer3[at_ply]);
      std::swap(killer_count2[at_ply], killer_count3[at_ply]);
    }
  } else {
    // A new move displaces the third slot only, so the two better ranked killers survive a single
    // cutoff by another move.
    killer3[at_ply] = m;
    killer_count3[at_ply] = 1;
  }
}

void reset_ordering() {
  std::memset(history_table, 0, sizeof history_table);
  std::memset(killer1, 0, sizeof killer1);
  std::memset(killer2, 0, sizeof killer2);
  std::memset(killer3, 0, sizeof killer3);
  reset_killer_counts();
}

// The killer moves stay and keep earning their bonuses; with the counts at 0, a single hit in a
// lower slot is enough to overtake an unused one above.
void reset_killer_counts() {
  std::memset(killer_count1, 0, sizeof killer_count1);
  std::memset(killer_count2, 0, sizeof killer_count2);
  std::memset(killer_count3, 0, sizeof killer_count3);
}

}  // namespace quarlo
