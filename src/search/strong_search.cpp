#include "search/strong_search.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "eval/nnue.h"
#include "eval/strong_eval.h"
#include "platform/clock.h"
#include "position/attack.h"
#include "position/hand.h"
#include "position/history.h"
#include "position/makemove.h"
#include "position/material.h"
#include "position/movegen.h"
#include "search/iterate.h"
#include "search/ordering.h"
#include "search/poll.h"
#include "search/root.h"
#include "search/search.h"
#include "search/search_input.h"
#include "search/strong_picker.h"
#include "search/strong_tt.h"
#include "search/thinking.h"

namespace quarlo {

namespace {

// Scores beyond this are mates, kept relative to the node in the table.
constexpr int32_t MATE_LIMIT = STRONG_MATE_LIMIT;
static_assert(MATE_LIMIT == INF - 1000);
constexpr int32_t HISTORY_MAX = 1 << 20;
constexpr int CHECK_EVERY = 1023;
// A mate threat is looked at in the quiescence search this many plies
// deep at most: beyond, a side in check stands on its evaluation.
constexpr int32_t QS_CHECK_PLIES = 6;
constexpr int QUIETS_KEPT = 64;
constexpr int LMR_SIZE = 64;
// Captures and promotions before the quiet moves, whose keys are history.
constexpr int32_t CAPTURE_KEY = 1 << 28;
// What the clock rules keep back of a fixed time per move for the answer.
constexpr int32_t FIXED_TIME_RESERVE = 2;

// The margins, reductions and time rules of the search: one table, offered
// as options.
struct SearchParams {
  int32_t aspiration_window = 42;
  int32_t null_base = 3;          // reduction of the null move: base + depth / divisor
  int32_t null_divisor = 4;
  int32_t rfp_margin = 99;        // static eval beyond beta by this per ply: fail high
  int32_t rfp_depth = 3;
  int32_t futility_margin = 131;  // quiet moves that cannot lift the eval to alpha
  int32_t futility_depth = 2;
  int32_t lmp_base = 4;           // late quiet moves pruned beyond base + factor * depth^2
  int32_t lmp_factor = 3;
  int32_t lmp_depth = 4;
  int32_t lmr_base_percent = 75;  // reduction: base + ln(depth) ln(moves) / divisor
  int32_t lmr_divisor_percent = 225;
  int32_t lmr_history_divisor = 6000;  // a reduction less per this much history
  int32_t see_capture_margin = 129;    // captures losing more than this per ply pruned
  int32_t see_quiet_margin = 47;       // quiet moves and drops losing more than this per ply squared
  int32_t see_depth = 4;
  int32_t qs_see = 1;                  // the quiescence search skips captures that lose
  int32_t delta_margin = 255;
  int32_t sort_limit_per_ply = 3000;   // quiet moves below -this * depth keep the generator's order
  int32_t time_moves = 80;             // a move's share of the clock: 1 / this, plus most of the increment
  int32_t time_increment_percent = 80;
  int32_t time_cap = 500;              // centiseconds a move may take beyond the lead on the clock
  int32_t time_floor = 10;
  int32_t time_hard_percent = 300;     // the hard limit, of the soft one
  int32_t time_hurry_percent = 25;     // of the budget while the partner sits or is dead
  int32_t stable_iterations = 3;       // the best move unchanged this often ends the search early
};
const SearchParams DEFAULT_PARAMS;
SearchParams P;

#define STRONG_SEARCH_PARAM(field, lo, hi) {"search_" #field, &P.field, DEFAULT_PARAMS.field, lo, hi}
const StrongParam PARAMS[] = {
    STRONG_SEARCH_PARAM(aspiration_window, 5, 400),
    STRONG_SEARCH_PARAM(null_base, 0, 8),
    STRONG_SEARCH_PARAM(null_divisor, 1, 16),
    STRONG_SEARCH_PARAM(rfp_margin, 0, 1000),
    STRONG_SEARCH_PARAM(rfp_depth, 0, 12),
    STRONG_SEARCH_PARAM(futility_margin, 0, 1000),
    STRONG_SEARCH_PARAM(futility_depth, 0, 12),
    STRONG_SEARCH_PARAM(lmp_base, 0, 64),
    STRONG_SEARCH_PARAM(lmp_factor, 0, 64),
    STRONG_SEARCH_PARAM(lmp_depth, 0, 12),
    STRONG_SEARCH_PARAM(lmr_base_percent, 0, 300),
    STRONG_SEARCH_PARAM(lmr_divisor_percent, 50, 1000),
    STRONG_SEARCH_PARAM(lmr_history_divisor, 500, 100000),
    STRONG_SEARCH_PARAM(see_capture_margin, 0, 2000),
    STRONG_SEARCH_PARAM(see_quiet_margin, 0, 2000),
    STRONG_SEARCH_PARAM(see_depth, 0, 12),
    STRONG_SEARCH_PARAM(qs_see, 0, 1),
    STRONG_SEARCH_PARAM(delta_margin, 0, 2000),
    STRONG_SEARCH_PARAM(sort_limit_per_ply, 0, 100000),
    STRONG_SEARCH_PARAM(time_moves, 5, 200),
    STRONG_SEARCH_PARAM(time_increment_percent, 0, 100),
    STRONG_SEARCH_PARAM(time_cap, 0, 100000),
    STRONG_SEARCH_PARAM(time_floor, 1, 1000),
    STRONG_SEARCH_PARAM(time_hard_percent, 100, 1000),
    STRONG_SEARCH_PARAM(time_hurry_percent, 1, 100),
    STRONG_SEARCH_PARAM(stable_iterations, 1, 40),
};
#undef STRONG_SEARCH_PARAM
constexpr int PARAM_COUNT = static_cast<int>(sizeof PARAMS / sizeof PARAMS[0]);

// The clock rules of one search, in one place: when a search in the tree
// must stop, and whether another iteration may begin.
struct TimeRules {
  bool clock = false;       // the clock stops the search (not fixed depth, not in the background)
  bool fixed = false;       // a fixed time per move, used in full
  bool background = false;  // pondering or analysing: input stops it
  int32_t soft = 0, hard = 0, now = 0;

  void start(const SearchInput& in) {
    background = in.background_search != 0;
    clock = !search_flags.fixed_depth_run && !background;
    fixed = in.fixed_time != 0;
    const StrongBudget b = strong_budget(in);
    soft = b.soft;
    hard = b.hard;
    now = soft;
  }
  int32_t elapsed() const { return static_cast<int32_t>(centis_since(search_start_time)); }
  // Checked in the tree.
  bool out_of_time() const {
    if (background) return elapsed() >= search_input.time_for_move;
    return clock && elapsed() >= now;
  }
  // After an iteration: the best move changed, or has stayed for so many
  // iterations.
  void after_iteration(int stable, int depth) {
    if (fixed) return;
    now = stable == 0 && depth > 4 ? hard : soft;
  }
  bool another_iteration(int depth, int stable) const {
    if (!clock || fixed) return true;
    const int32_t e = elapsed();
    if (depth > 2 && e > now / 2) return false;
    return !(stable >= P.stable_iterations && e > soft / 3);
  }
  // A new best move at the root: it may take the longer limit.
  void new_best_move() {
    if (!fixed) now = hard;
  }
};

// Everything the strong search keeps, in one value: the tables that carry
// over from search to search, and the state of the search under way, which
// begins each search from its defaults.
struct Worker {
  int32_t history[14][BOARD_SQUARES];
  uint32_t counter_move[14][BOARD_SQUARES];

  struct Search {
    uint32_t killer[MAX_PLY + 1][2] = {};
    // Per ply: the piece that moved there and its square (for counter-moves),
    // and the change of the partner's piece values that the move brought.
    int32_t path_piece[MAX_PLY + 1] = {};
    int32_t path_to[MAX_PLY + 1] = {};
    int32_t request_delta[MAX_PLY + 1] = {};
    bool request_on = false;
    int32_t request_score = 0;  // White's view
    uint64_t request_key = 0;   // of the partner's piece values in force
    bool stop = false;
    TimeRules time;
    int32_t depth = 0;  // of the iteration under way
    Move root_moves[MAX_MOVES];
    int root_count = 0;
    int root_best = -1;  // best of the iteration in progress
    int32_t root_best_score = -INF;
    // The hands the search began with: a "holding" line that repeats them
    // is no reason to begin again.
    int32_t root_hands[2][HAND_CODES] = {};
    int32_t root_ghosts[2][HAND_CODES] = {};
  } s;
};
Worker W;

int8_t lmr_table[LMR_SIZE][LMR_SIZE];
SearchParams lmr_made_with{};
bool lmr_made = false;

void init_lmr() {
  if (lmr_made && lmr_made_with.lmr_base_percent == P.lmr_base_percent &&
      lmr_made_with.lmr_divisor_percent == P.lmr_divisor_percent)
    return;
  lmr_made = true;
  lmr_made_with = P;
  for (int d = 0; d < LMR_SIZE; ++d)
    for (int m = 0; m < LMR_SIZE; ++m) {
      const double r = d == 0 || m == 0 ? 0
                                        : P.lmr_base_percent / 100.0 +
                                              std::log(d) * std::log(m) / (P.lmr_divisor_percent / 100.0);
      lmr_table[d][m] = static_cast<int8_t>(std::clamp(r, 0.0, 30.0));
    }
}

int32_t evaluate() {
  int32_t e = !nnue_enabled         ? strong_eval()
              : nnue_is_correction() ? std::clamp(strong_eval() + nnue_evaluate(), -NNUE_SCORE_LIMIT, NNUE_SCORE_LIMIT)
                                     : nnue_evaluate();
  if (W.s.request_on) e += pos.white_to_move ? W.s.request_score : -W.s.request_score;
  return e;
}

// Make with the bookkeeping of the search: the repetition keys, the
// counter-move path and the partner's piece values for what a capture sends.
void do_move(const Move* list, int i) {
  Worker::Search& s = W.s;
  const Move& m = list[i];
  const int32_t piece = strong_mover(m);
  // The network's update needs the dropping side's count of the kind before the drop.
  const bool net = nnue_enabled;
  const int32_t hand_before =
      net && m.from_square == 0 ? pos.holding[side_of(m.promoted_piece)][m.promoted_piece] : 0;
  make(list, i);
  if (net) nnue_push_move(m, hand_before);
  key_history[game_ply + ply - 1] = pos.hash;
  s.path_piece[ply] = piece;
  s.path_to[ply] = m.to_square;
  s.request_delta[ply] = 0;
  if (s.request_on && strong_is_capture(m)) {
    const bool white_moved = !pos.white_to_move;
    int32_t sent;
    if (m.ep_flag)
      sent = white_moved ? white_pawn : black_pawn;
    else
      sent = undo_stack[ply - 1].captured_promoted ? demote[m.captured_piece] : swap_colour[m.captured_piece];
    const int32_t d = piece_values[sent] - standard_piece_values[sent];
    s.request_delta[ply] = d;
    s.request_score += d;
  }
}
void undo_move(const Move* list, int i) {
  W.s.request_score -= W.s.request_delta[ply];
  unmake(list, i);
}

void do_null() {
  pos.white_to_move ^= 1;
  pos.ep_square = 0;
  ++ply;
  ++pos.fifty;
  pos.hash ^= NULL_MOVE_KEY;
  key_history[game_ply + ply - 1] = pos.hash;
  if (nnue_enabled) nnue_push_null();
  W.s.path_piece[ply] = 0;
  W.s.path_to[ply] = 0;
  W.s.request_delta[ply] = 0;
}
void undo_null(int32_t saved_ep, int32_t saved_fifty) {
  pos.hash ^= NULL_MOVE_KEY;
  pos.fifty = saved_fifty;
  --ply;
  pos.ep_square = saved_ep;
  pos.white_to_move ^= 1;
}

// A null move is refuted only by threats; with nothing to drop and little on
// the board the side to move may be in zugzwang, where passing lies.
bool null_move_allowed() {
  const int side = pos.white_to_move ? 0 : 1;
  if (pos.num_holding[side] > 0) return true;
  uint64_t own = pos.white_to_move ? pos.white_slots : pos.slots_used & ~pos.white_slots;
  int pieces = 0;
  for (; own; own &= own - 1) {
    const int32_t code = pos.board[pos.piece_list[__builtin_ctzll(own) + 1]];
    if (code > black_pawn && code != white_king && code != black_king) ++pieces;
  }
  return pieces >= 2;
}

// Appends the drops that give check, each once, to list[count...]; returns
// the new count.
int add_checking_drops(Move* list, int count) {
  const bool white = pos.white_to_move != 0;
  const int c = white ? 0 : 1;
  const int32_t k = white ? pos.black_king_square : pos.white_king_square;
  const int32_t* b = pos.board;
  auto add = [&](int32_t to, int32_t code) {
    if (count < MAX_MOVES) list[count++] = Move{0, to, empty_square, code, 0, 0};
  };
  const int32_t pawn = white_pawn + c, knight = white_knight + c, bishop = white_bishop + c;
  const int32_t rook = white_rook + c, queen = white_queen + c;
  if (strong_may_drop(pawn)) {
    // A pawn checks from the two squares diagonally in front of the king.
    for (int d : {white ? -11 : 11, white ? -13 : 13}) {
      const int32_t to = k + d;
      if (b[to] == empty_square && rank_of[to] >= 2 && rank_of[to] <= 7) add(to, pawn);
    }
  }
  if (strong_may_drop(knight))
    for (int d : {10, -10, 14, -14, 23, -23, 25, -25})
      if (b[k + d] == empty_square) add(k + d, knight);
  const bool has_b = strong_may_drop(bishop), has_r = strong_may_drop(rook), has_q = strong_may_drop(queen);
  if (has_b || has_q)
    for (int d : {11, -11, 13, -13})
      for (int32_t to = k + d; b[to] == empty_square; to += d) {
        if (has_b) add(to, bishop);
        if (has_q) add(to, queen);
      }
  if (has_r || has_q)
    for (int d : {1, -1, 12, -12})
      for (int32_t to = k + d; b[to] == empty_square; to += d) {
        if (has_r) add(to, rook);
        if (has_q) add(to, queen);
      }
  return count;
}

// Every CHECK_EVERY nodes: the clock and the input. Any iteration may stop,
// the first included; the move it has is then the best so far.
bool time_up() {
  if (search_flags.time_exit) return true;
  if ((search_counters.nodes & CHECK_EVERY) != 0 || search_flags.fixed_depth_run) return false;
  Worker::Search& s = W.s;
  // Input stops a background search always; the engine's own search only
  // while the partner is not waiting on it, and for pieces that arrived
  // and for quit.
  if (poll_input() && (!search_input.partner_sitting || s.time.background)) s.stop = true;
  if (!s.stop && !s.time.background && search_input.xboard_on) {
    const WaitingLines w = strong_waiting_lines(s.root_hands, s.root_ghosts);
    if (w == WaitingLines::hands) {
      search_flags.hands_changed = 1;
      s.stop = true;
    } else if (w == WaitingLines::quit) {
      s.stop = true;
    }
  }
  if (s.stop || s.time.out_of_time()) {
    search_flags.time_exit = 1;
    return true;
  }
  return false;
}

// The partner's piece values add what the captures from the root sent: the
// table keeps scores without that part, so that an entry holds whatever the
// path to its position, and a key of the values in force keeps entries made
// under other values apart.
inline int32_t request_here() {
  const Worker::Search& s = W.s;
  return s.request_on ? (pos.white_to_move ? s.request_score : -s.request_score) : 0;
}
inline uint64_t table_key() { return strong_key() ^ W.s.request_key; }
inline int32_t to_tt(int32_t v) {
  return strong_score_to_tt(std::abs(v) < MATE_LIMIT ? v - request_here() : v, ply);
}
inline int32_t from_tt(int32_t v) {
  const int32_t u = strong_score_from_tt(v, ply);
  return std::abs(u) < MATE_LIMIT ? u + request_here() : u;
}

void history_update(const Move& m, int32_t bonus) {
  int32_t& h = W.history[strong_mover(m)][m.to_square];
  h += bonus - static_cast<int32_t>(static_cast<int64_t>(h) * std::abs(bonus) / HISTORY_MAX);
}

// Captures in the quiescence search: by victim, then the cheaper attacker.
void score_captures(const Move* list, int32_t* keys, int count) {
  for (int i = 0; i < count; ++i) {
    const Move& m = list[i];
    if (strong_is_capture(m) || strong_is_promotion(m)) {
      keys[i] = CAPTURE_KEY + strong_capture_key(m);
    } else {
      keys[i] = W.history[strong_mover(m)][m.to_square];
    }
  }
}

// The best remaining move, which is then used up; -1 when none is left.
inline int next_best(int32_t* keys, int count) {
  int best = -1;
  int32_t top = INT32_MIN;
  for (int i = 0; i < count; ++i)
    if (keys[i] > top) {
      top = keys[i];
      best = i;
    }
  if (best >= 0) keys[best] = INT32_MIN;
  return best;
}

int32_t qsearch(int32_t alpha, int32_t beta, int32_t qply, int32_t in_chk) {
  pv_length[ply] = ply;
  ++search_counters.nodes;
  ++search_counters.qnodes;
  if (time_up()) return 0;
  if (ply >= SEARCH_PLY_LIMIT) return evaluate();
  // A line of checks stops somewhere: past this depth the side in check
  // stands on its evaluation.
  if (in_chk && qply >= QS_CHECK_PLIES) in_chk = 0;

  int32_t best = -INF, stand = -INF;
  Move* list = ply_moves[ply];
  int32_t* keys = ply_scores[ply];
  if (in_chk) {
    gen_all(list);
  } else {
    stand = evaluate();
    if (stand >= beta) return stand;
    if (stand > alpha) alpha = stand;
    best = stand;
    loudnesses = 1;
    gen(list);
    loudnesses = 0;
  }
  int count = numb_moves;
  // Checking drops at the first ply, with something to drop.
  if (!in_chk && qply == 0 && pos.num_holding[pos.white_to_move ? 0 : 1] > 0) count = add_checking_drops(list, count);
  score_captures(list, keys, count);
  for (int i; (i = next_best(keys, count)) >= 0;) {
    const Move& m = list[i];
    if (!in_chk && strong_is_capture(m) && m.promoted_piece == 0) {
      const int32_t gain = m.ep_flag ? strong_piece_value(white_pawn) : strong_piece_value(m.captured_piece);
      if (stand + gain + P.delta_margin <= alpha) continue;
      if (P.qs_see && !strong_see_ge(m, 0)) continue;
    }
    do_move(list, i);
    if (!legal_after(list, i, in_chk)) {
      undo_move(list, i);
      continue;
    }
    const int32_t gives = move_gives_check(m) ? 1 : 0;
    const int32_t score = -qsearch(-beta, -alpha, qply + 1, gives);
    undo_move(list, i);
    if (search_flags.time_exit) return 0;
    if (score > best) {
      best = score;
      if (score > alpha) {
        alpha = score;
        update_pv(ply, m);
        if (score >= beta) break;
      }
    }
  }
  if (in_chk && best == -INF) return ply - INF;  // mated
  return best;
}

// The moves of a node: at the root the root list in its order, elsewhere
// the staged picker.
struct NodeMoves {
  bool root;
  int root_next = 0;
  StrongPicker picker;

  // 1, -1 or 0 as the picker knows the last move's exchange (the root's
  // moves are not looked at).
  int exchange() const { return root ? 0 : picker.exchange(); }

  bool next(Move** list, int* index) {
    if (!root) return picker.next(list, index);
    if (root_next >= W.s.root_count) return false;
    *list = W.s.root_moves;
    *index = root_next++;
    return true;
  }
};

int32_t pvs(int32_t alpha, int32_t beta, int32_t depth, int32_t in_chk, bool null_ok) {
  Worker::Search& s = W.s;
  const bool root = ply == 1;
  const bool pv_node = beta - alpha > 1;
  pv_length[ply] = ply;
  if (!root) {
    if (time_up()) return 0;
    if (ply >= SEARCH_PLY_LIMIT) return evaluate();
    if (is_draw() || pos.fifty > 100) return 0;
    // Mate-distance pruning: no line from here beats a mate already in reach.
    alpha = std::max(alpha, ply - INF);
    beta = std::min(beta, INF - ply - 1);
    if (alpha >= beta) return alpha;
    if (in_chk && ply <= 2 * s.depth) ++depth;
    if (depth <= 0) return qsearch(alpha, beta, 0, in_chk);
  }
  ++search_counters.nodes;

  const uint64_t key = table_key();
  uint32_t tt_move = 0;
  if (const StrongTTEntry* e = strong_tt_probe(key)) {
    tt_move = e->move;
    if (!pv_node && e->depth >= depth) {
      const int32_t v = from_tt(e->score);
      if (e->bound == STRONG_TT_EXACT || (e->bound == STRONG_TT_LOWER && v >= beta) ||
          (e->bound == STRONG_TT_UPPER && v <= alpha))
        return v;
    }
  }

  const int32_t static_eval = in_chk ? -INF : evaluate();
  if (!pv_node && !in_chk && std::abs(beta) < MATE_LIMIT) {
    if (depth <= P.rfp_depth && static_eval - P.rfp_margin * depth >= beta) return static_eval;
    if (null_ok && depth >= 2 && static_eval >= beta && null_move_allowed()) {
      const int32_t saved_ep = pos.ep_square, saved_fifty = pos.fifty;
      ++search_counters.NTries;
      do_null();
      const int32_t r = P.null_base + depth / P.null_divisor;
      // Passing cannot give check: the opponent's king was safe here.
      const int32_t v = -pvs(-beta, -beta + 1, depth - 1 - r, 0, false);
      undo_null(saved_ep, saved_fifty);
      if (search_flags.time_exit) return 0;
      if (v >= beta) {
        ++search_counters.NCuts;
        return v >= MATE_LIMIT ? beta : v;
      }
    }
  }

  const int32_t prev_piece = s.path_piece[ply], prev_to = s.path_to[ply];
  const uint32_t counter = prev_piece ? W.counter_move[prev_piece][prev_to] : 0;
  NodeMoves moves{root, 0,
                  StrongPicker(ply_moves[ply], ply_scores[ply], ply_order[ply],
                               W.history, tt_move, s.killer[ply][0], s.killer[ply][1],
                               counter, -P.sort_limit_per_ply * depth)};

  const int32_t alpha_entry = alpha;
  int32_t best = -INF;
  uint32_t best_move = 0;
  int legal = 0, quiets_tried = 0;
  Move quiets[QUIETS_KEPT];
  int nquiets = 0;
  const bool show = root && thinking_allowed();
  Move* list;
  int i;
  while (moves.next(&list, &i)) {
    const Move m = list[i];
    const uint32_t packed = pack_move(m);
    const bool capture = strong_is_capture(m);
    const bool quiet = !capture && !strong_is_promotion(m);
    const int32_t mover = strong_mover(m);
    // Pruning before the move is made, never at the root nor before a move
    // has a score.
    if (!root && legal > 0 && best > -MATE_LIMIT && !in_chk) {
      if (quiet) {
        if (!pv_node && depth <= P.lmp_depth && quiets_tried >= P.lmp_base + P.lmp_factor * depth * depth) {
          moves.picker.skip_quiets();
          continue;
        }
        if (depth <= P.see_depth && !strong_see_ge(m, -P.see_quiet_margin * depth * depth)) continue;
      } else if (capture && depth <= P.see_depth && moves.exchange() <= 0 &&
                 !strong_see_ge(m, -P.see_capture_margin * depth)) {
        continue;
      }
    }
    const bool losing_capture =
        capture && depth >= 3 && legal > 0 &&
        (moves.exchange() != 0 ? moves.exchange() < 0 : !strong_see_ge(m, 0));
    do_move(list, i);
    if (!root && !legal_after(list, i, in_chk)) {
      undo_move(list, i);
      continue;
    }
    if (root) ++search_counters.nodes;
    ++legal;
    const int32_t gives = move_gives_check(m) ? 1 : 0;
    const bool special = packed == tt_move || packed == s.killer[ply - 1][0] || packed == s.killer[ply - 1][1];
    if (quiet) ++quiets_tried;
    if (!root && quiet && !gives && legal > 1 && best > -MATE_LIMIT && !special && !in_chk &&
        depth <= P.futility_depth && static_eval + P.futility_margin * depth + 100 <= alpha) {
      undo_move(list, i);
      continue;
    }
    int32_t v;
    const int32_t new_depth = depth - 1;
    if (legal == 1) {
      v = -pvs(-beta, -alpha, new_depth, gives, true);
    } else {
      int32_t r = 0;
      if (depth >= 3 && legal > (root ? 4 : 2) && !in_chk && (quiet || losing_capture)) {
        r = lmr_table[std::min(depth, LMR_SIZE - 1)][std::min(legal, LMR_SIZE - 1)];
        if (pv_node) --r;
        if (gives) --r;
        if (special) --r;
        if (quiet) r -= W.history[mover][m.to_square] / P.lmr_history_divisor;
        r = std::clamp(r, 0, new_depth - 1);
      }
      v = -pvs(-alpha - 1, -alpha, new_depth - r, gives, true);
      if (v > alpha && r > 0 && !search_flags.time_exit) v = -pvs(-alpha - 1, -alpha, new_depth, gives, true);
      if (v > alpha && v < beta && pv_node && !search_flags.time_exit) v = -pvs(-beta, -alpha, new_depth, gives, true);
    }
    undo_move(list, i);
    if (search_flags.time_exit) return root ? best : 0;
    if (v > best) {
      best = v;
      best_move = packed;
      if (v > alpha) {
        alpha = v;
        update_pv(ply, m);
        if (root) {
          if (i != 0) s.time.new_best_move();
          s.root_best = i;
          s.root_best_score = v;
          if (show && s.depth >= 2 && i > 0 && v < beta) print_thinking(v);
        }
        if (v >= beta) {
          if (quiet && !root) {
            const int32_t bonus = std::min(depth * depth * 16, 4096);
            history_update(m, bonus);
            for (int q = 0; q < nquiets; ++q) history_update(quiets[q], -bonus);
            if (s.killer[ply][0] != packed) {
              s.killer[ply][1] = s.killer[ply][0];
              s.killer[ply][0] = packed;
            }
            if (prev_piece) W.counter_move[prev_piece][prev_to] = packed;
          }
          break;
        }
      }
    }
    if (quiet && nquiets < QUIETS_KEPT) quiets[nquiets++] = m;
  }
  if (legal == 0) return in_chk ? ply - INF : 0;
  const int bound = best >= beta ? STRONG_TT_LOWER : (best > alpha_entry ? STRONG_TT_EXACT : STRONG_TT_UPPER);
  strong_tt_store(key, best_move, to_tt(best), depth, bound);
  return best;
}

void move_to_front(int i) {
  Worker::Search& s = W.s;
  if (i <= 0) return;
  const Move m = s.root_moves[i];
  std::memmove(&s.root_moves[1], &s.root_moves[0], static_cast<size_t>(i) * sizeof(Move));
  s.root_moves[0] = m;
}

// The legal root moves, the table's move first. False when the game is over
// here (game_state tells how, outside a background search).
bool collect_root_moves(bool* game_over_by_rule) {
  Worker::Search& s = W.s;
  *game_over_by_rule = false;
  ply = 1;
  if (is_draw()) {
    pv_length[1] = 0;
    set_game_state(repetition_draw);
    *game_over_by_rule = true;
    return false;
  }
  Move* list = ply_moves[1];
  gen_all(list);
  const int count = numb_moves;
  s.root_count = 0;
  for (int i = 0; i < count; ++i) {
    make(list, i);
    if (check_legal(list, i)) s.root_moves[s.root_count++] = list[i];
    unmake(list, i);
  }
  if (s.root_count == 0) {
    if (!s.time.background) {
      const int32_t chk = in_check();
      set_game_state(chk ? mate_of_side_to_move() : stalemate_draw);
    }
    return false;
  }
  if (!s.time.background && pos.fifty > 100) {
    pv_length[1] = 0;
    set_game_state(fifty_move_draw);
    *game_over_by_rule = true;
    return false;
  }
  // The table's move first, then captures by value, then the rest by history.
  int32_t* keys = ply_scores[1];
  uint32_t tt_move = 0;
  if (const StrongTTEntry* e = strong_tt_probe(table_key())) tt_move = e->move;
  for (int i = 0; i < s.root_count; ++i) {
    const Move& m = s.root_moves[i];
    if (is_packed(m, tt_move))
      keys[i] = INT32_MAX;
    else if (strong_is_capture(m) || strong_is_promotion(m))
      keys[i] = CAPTURE_KEY + strong_capture_key(m);
    else
      keys[i] = W.history[strong_mover(m)][m.to_square];
  }
  for (int i = 1; i < s.root_count; ++i) {
    const Move m = s.root_moves[i];
    const int32_t k = keys[i];
    int j = i;
    for (; j > 0 && keys[j - 1] < k; --j) {
      s.root_moves[j] = s.root_moves[j - 1];
      keys[j] = keys[j - 1];
    }
    s.root_moves[j] = m;
    keys[j] = k;
  }
  return true;
}

bool partner_values_changed() {
  for (int c = 0; c < 13; ++c)
    if (piece_values[c] != standard_piece_values[c]) return true;
  return false;
}

// One iteration with its aspiration window around the previous score.
int32_t aspiration(int32_t depth, int32_t previous, int32_t in_chk) {
  int32_t delta = P.aspiration_window;
  int32_t alpha = -INF, beta = INF;
  if (W.s.depth >= 4 && std::abs(previous) < MATE_LIMIT) {
    alpha = previous - delta;
    beta = previous + delta;
  }
  for (;;) {
    ply = 1;
    const int32_t v = pvs(alpha, beta, depth, in_chk, false);
    if (search_flags.time_exit) return v;
    if (v <= alpha) {
      beta = (alpha + beta) / 2;
      alpha = std::max(v - delta, -INF);
    } else if (v >= beta) {
      beta = std::min(v + delta, INF);
    } else {
      return v;
    }
    delta *= 2;
    if (delta > 1000) alpha = -INF, beta = INF;
  }
}

}  // namespace

const StrongParam* strong_search_params(int* count) {
  *count = PARAM_COUNT;
  return PARAMS;
}

void strong_search_reset_params() { P = DEFAULT_PARAMS; }

StrongBudget strong_budget(const SearchInput& in) {
  StrongBudget b;
  if (in.background_search) {
    b.soft = b.hard = in.time_for_move;
    return b;
  }
  if (in.fixed_time) {
    // A fixed time is used in full, less what the answer takes.
    b.soft = b.hard = std::max(1, in.time_for_move - in.spent - FIXED_TIME_RESERVE);
    return b;
  }
  if (in.clock <= 0) {
    // No clock known: the driver's budget, stretched as the best move changes.
    b.soft = std::max(1, in.time_for_move + in.increment - in.spent);
    b.hard = std::max(b.soft, 2 * (in.time_for_move + in.increment) - in.spent);
    return b;
  }
  // A share of the clock and most of the increment, but in bughouse never
  // much more than the lead on the clock allows: the opponent's clock stands
  // for the other board's, which the engine does not see.
  int64_t t = in.clock / P.time_moves + static_cast<int64_t>(in.increment) * P.time_increment_percent / 100;
  // The clock a sit-off races is the partner's opponent's, when the partner
  // tells it; else the own opponent's stands for it.
  const int32_t rival = in.race_clock > 0 ? in.race_clock : in.opponent_clock;
  if (rival > 0) {
    // Behind on the clock, a sit-off on either board is lost: play faster.
    if (rival > in.clock) t = t * in.clock / rival;
    const int64_t cap = P.time_cap + static_cast<int64_t>(in.clock) - rival;
    t = std::min(t, std::max<int64_t>(cap, P.time_floor));
  }
  if (in.partner_sitting || in.partner_dead || in.partner_hurry) t = t * P.time_hurry_percent / 100;
  const int64_t tenth = std::max(in.clock / 10, 1);
  int64_t hard = std::min<int64_t>(t * P.time_hard_percent / 100, tenth);
  t = std::min(t, hard);
  t = std::max<int64_t>(t - in.spent, 1);
  hard = std::max<int64_t>(hard - in.spent, t);
  b.soft = static_cast<int32_t>(t);
  b.hard = static_cast<int32_t>(hard);
  return b;
}

void strong_search_reset() {
  strong_tt_clear();
  std::memset(W.history, 0, sizeof W.history);
  std::memset(W.counter_move, 0, sizeof W.counter_move);
}

int32_t strong_quiescence(Move* line, int* length) {
  const int32_t fixed = search_flags.fixed_depth_run;
  search_flags.fixed_depth_run = 1;
  search_flags.time_exit = 0;
  W.s.request_on = false;
  loudnesses = 0;
  ply = 0;
  const int32_t score = qsearch(-INF, INF, 0, in_check());
  search_flags.fixed_depth_run = fixed;
  if (line) std::copy(pv[0], pv[0] + pv_length[0], line);
  if (length) *length = pv_length[0];
  return score;
}

bool strong_iterate(int32_t max_depth, Move* best, int32_t* last_score) {
  init_lmr();
  strong_tt_ready();
  Worker::Search& s = W.s;
  s = Worker::Search{};
  *best = Move{};
  *last_score = 0;
  depth_completed = 0;
  std::memset(pv, 0, sizeof pv);
  search_flags.time_exit = 0;
  search_flags.hands_changed = 0;
  std::memcpy(s.root_hands, pos.holding, sizeof s.root_hands);
  std::memcpy(s.root_ghosts, pos.ghost_holding, sizeof s.root_ghosts);
  s.time.start(search_input);
  // A "?" read before the search began counts as one read during it.
  s.stop = search_flags.move_now_requested && (!search_input.partner_sitting || s.time.background);
  // The partner's piece values score captures along each line from the root.
  s.request_on = partner_values_changed();
  s.request_key = 0;
  if (s.request_on)
    for (int c = 0; c < 13; ++c)
      s.request_key = (s.request_key ^ static_cast<uint32_t>(piece_values[c])) * 0x100000001b3ull;
  strong_tt_new_search();
  for (auto& row : W.history)
    for (int32_t& h : row) h /= 2;
  loudnesses = 0;

  bool by_rule;
  if (!collect_root_moves(&by_rule)) {
    root_score = by_rule ? 0 : -INF;
    return by_rule;  // a draw by rule gives the null move, as the classic search does
  }
  const int32_t in_chk = in_check();
  // The hands may have changed since the last search: the network's
  // accumulators begin afresh at the root.
  if (nnue_enabled) nnue_root();
  Move chosen = s.root_moves[0];  // never end without a move
  int32_t chosen_score = 0;
  int32_t previous = 0;
  int stable = 0;
  for (i_depth = 1; i_depth <= max_depth; ++i_depth) {
    if (!s.time.another_iteration(i_depth, stable)) break;
    s.depth = i_depth;
    const Move before = chosen;
    s.root_best = -1;
    s.root_best_score = -INF;
    const int32_t v = aspiration(i_depth + (in_chk ? 1 : 0), previous, in_chk);
    if (s.root_best >= 0) {
      // A finished pass, or one cut short after a move beat the first: its
      // best move is the one to play.
      chosen = s.root_moves[s.root_best];
      chosen_score = search_flags.time_exit ? s.root_best_score : v;
      move_to_front(s.root_best);
    }
    if (search_flags.time_exit) break;
    depth_completed = i_depth;
    previous = v;
    if (i_depth >= 2 && thinking_allowed()) print_thinking(v);
    stable = same_move(before, chosen) && i_depth > 1 ? stable + 1 : 0;
    s.time.after_iteration(stable, i_depth);
    if (!search_flags.fixed_depth_run && poll_input() && (!search_input.partner_sitting || s.time.background))
      s.stop = true;
    if (s.stop) break;
    if (v > MATE_FOUND && INF - v < i_depth) break;
  }
  if (i_depth > max_depth) i_depth = max_depth;
  *best = chosen;
  *last_score = chosen_score;
  root_score = chosen_score;
  // A background search that input stopped, or one stopped to take in the
  // pieces that arrived, plays nothing.
  return !(s.time.background && s.stop) && !search_flags.hands_changed;
}

}  // namespace quarlo
