/*
 * Implements a second, separate search: iterative deepening over a list of legal root moves,
 * scored by a principal-variation search that ends in a quiescence search. strong_iterate sets the
 * time limits and per-search state, then calls root_search with a window around the last score and
 * widens it on failure; pvs and qsearch_strong recurse below. do_move and undo_move keep the
 * repetition keys, the move path and the partner-value score in step with the board, so they must
 * be paired. Killers, counter-moves and history from cutoffs order the moves of later nodes.
 * Scores returned after time_exit is set are dropped.
 */
#include "search/strong_search.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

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
#include "search/strong_tt.h"
#include "search/thinking.h"

namespace quarlo {

namespace {

// Scores beyond this are mates, kept relative to the node in the table.
constexpr int32_t MATE_LIMIT = INF - 1000;
constexpr int32_t ASPIRATION_WINDOW = 40;
constexpr int32_t DELTA_MARGIN = 200;
constexpr int32_t HISTORY_MAX = 1 << 20;
// A bit mask, not a count: the clock is read when the node counter is a multiple of 1024, so the
// value must be a power of two minus one.
constexpr int CHECK_EVERY = 1023;
// The best move unchanged for this many iterations ends the search early.
constexpr int STABLE_ITERATIONS = 3;

// The bands lie far enough apart that history, which stays within 2^20 either way, cannot lift a
// quiet move above the counter-move or a killer.
constexpr int32_t TT_MOVE_SCORE = 1 << 30;
constexpr int32_t CAPTURE_SCORE = 1 << 28;
constexpr int32_t KILLER1_SCORE = (1 << 27) + 2;
constexpr int32_t KILLER2_SCORE = (1 << 27) + 1;
constexpr int32_t COUNTER_SCORE = 1 << 27;

// Tunable search parameters, in one place.
struct SearchParams {
  int32_t null_base = 3;         // reduction of the null move: base + depth / divisor
  int32_t null_divisor = 4;
  int32_t rfp_margin = 120;      // static eval beyond beta by this per ply: fail high
  int32_t rfp_depth = 3;
  int32_t futility_margin = 120; // quiet moves that cannot lift the eval to alpha
  int32_t futility_depth = 2;
  int32_t lmp_base = 4;          // late quiet moves pruned beyond base + factor * depth^2
  int32_t lmp_factor = 3;
  int32_t lmp_depth = 4;
  int32_t lmr_base_percent = 75;
  int32_t lmr_divisor_percent = 225;
};
const SearchParams P;

int8_t lmr_table[64][64];

uint32_t killer[MAX_PLY][2];
uint32_t counter_move[14][BOARD_SQUARES];
int32_t history[14][BOARD_SQUARES];
// Per ply: the piece that moved there and its square (for counter-moves),
// and the change of the partner's piece values that the move brought.
int32_t path_piece[MAX_PLY + 1];
// Slot p describes the move that led to ply p. Piece code 0 marks the root or a pass, where no
// counter-move applies.
int32_t path_to[MAX_PLY + 1];
int32_t request_delta[MAX_PLY + 1];

bool request_on = false;
int32_t request_score = 0;  // White's view

// limit_now is the limit in force, in centiseconds. It starts at soft_limit and goes up to
// hard_limit when the best move changes.
int32_t soft_limit = 0, hard_limit = 0, limit_now = 0;
bool stop_requested = false;
bool background = false;
bool clock_rules = false;   // the clock may stop the search and stretch it

Move root_moves[MAX_MOVES];
int root_count = 0;
int root_best = -1;          // best of the iteration in progress
int32_t root_best_score = -INF;

void init_lmr() {
  static bool done = false;
  if (done) return;
  done = true;
  for (int d = 0; d < 64; ++d)
    for (int m = 0; m < 64; ++m) {
      // Row and column 0 get no reduction, which avoids the logarithm of 0. At depth 8, move 10, r
      // = 0.75 + 2.08 * 2.30 / 2.25 = 2.88, which the cast cuts to 2.
      const double r = d == 0 || m == 0 ? 0
                                        : P.lmr_base_percent / 100.0 +
                                              std::log(d) * std::log(m) / (P.lmr_divisor_percent / 100.0);
      lmr_table[d][m] = static_cast<int8_t>(std::clamp(r, 0.0, 30.0));
    }
}

inline bool is_capture(const Move& m) {
  return m.from_square != 0 && (m.captured_piece != empty_square || m.ep_flag != 0);
}
// For a drop, promoted_piece holds the dropped piece, so drops count as quiet in spite of it.
inline bool is_quiet(const Move& m) { return !is_capture(m) && (m.from_square == 0 || m.promoted_piece == 0); }

// Reads the from-square, so it must be called before the move is made or after it is undone.
inline int32_t mover_code(const Move& m) { return m.from_square == 0 ? m.promoted_piece : pos.board[m.from_square]; }

int32_t evaluate() {
  int32_t e = strong_eval();
  if (request_on) e += pos.white_to_move ? request_score : -request_score;
  return e;
}

// Make with the bookkeeping of the search: the repetition keys, the
// counter-move path and the partner's piece values for what a capture sends.
void do_move(const Move* list, int i) {
  const Move& m = list[i];
  const int32_t piece = mover_code(m);
  make(list, i);
  key_history[game_ply + ply - 1] = pos.hash;
  path_piece[ply] = piece;
  path_to[ply] = m.to_square;
  // Reset because the slot may still hold the value of an earlier move at this ply, which
  // undo_move would subtract.
  request_delta[ply] = 0;
  if (request_on && is_capture(m)) {
    const bool white_moved = !pos.white_to_move;
    int32_t sent;
    if (m.ep_flag)
      sent = white_moved ? white_pawn : black_pawn;
    else
      sent = undo_stack[ply - 1].captured_promoted ? demote[m.captured_piece] : swap_colour[m.captured_piece];
    // d is how far the partner's present value for the sent piece lies from the standard one. With
    // 350 against 300 the score gains 50 until undo_move takes it back.
    const int32_t d = piece_values[sent] - standard_piece_values[sent];
    request_delta[ply] = d;
    request_score += d;
  }
}
void undo_move(const Move* list, int i) {
  // Must come before unmake, which takes ply back to the parent's slot.
  request_score -= request_delta[ply];
  unmake(list, i);
}

void do_null() {
  pos.white_to_move ^= 1;
  pos.ep_square = 0;
  ++ply;
  ++pos.fifty;
  pos.hash ^= NULL_MOVE_KEY;
  key_history[game_ply + ply - 1] = pos.hash;
  path_piece[ply] = 0;
  path_to[ply] = 0;
  request_delta[ply] = 0;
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

// May the side to move drop this piece? Announced (ghost) pieces follow the
// generator's rule.
bool may_drop(int32_t code) {
  const int side = pos.white_to_move ? 0 : 1, other = 1 - side;
  const int32_t n = pos.holding[side][code];
  if (n == 0) return false;
  const int32_t twin = swap_colour[code];
  return n > pos.ghost_holding[side][code] || pos.white_to_move != comp_color ||
         pos.holding[other][twin] < pos.ghost_holding[other][twin];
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
  if (may_drop(pawn)) {
    // A pawn checks from the two squares diagonally in front of the king.
    for (int d : {white ? -11 : 11, white ? -13 : 13}) {
      const int32_t to = k + d;
      if (b[to] == empty_square && rank_of[to] >= 2 && rank_of[to] <= 7) add(to, pawn);
    }
  }
  if (may_drop(knight))
    for (int d : {10, -10, 14, -14, 23, -23, 25, -25})
      if (b[k + d] == empty_square) add(k + d, knight);
  // Walking outwards from the king, each empty square up to the first obstacle gives a slider an
  // open line to it. The edge ends the walk too, since squares off the board are not empty_square.
  const bool has_b = may_drop(bishop), has_r = may_drop(rook), has_q = may_drop(queen);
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

bool time_up() {
  if (search_flags.time_exit) return true;
  if ((search_counters.nodes & CHECK_EVERY) != 0 || search_flags.fixed_depth_run) return false;
  // Input stops a background search always; the engine's own search only
  // while the partner is not waiting on it.
  if (poll_input() && (!search_input.partner_sitting || background)) stop_requested = true;
  bool stop = stop_requested;
  if (!stop && clock_rules) stop = centis_since(search_start_time) >= limit_now;
  if (!stop && background) stop = centis_since(search_start_time) >= search_input.time_for_move;
  // The first iteration runs to its end so that there is a move to play; stop_requested stays set
  // and takes effect after it.
  if (stop && i_depth > 1) {
    search_flags.time_exit = 1;
    return true;
  }
  return false;
}

// The table holds mates as distances from the node, since a position can be reached at different
// plies. A mate at ply 9 seen from ply 4 is 999991 and is stored as 999995; read at ply 6 it
// becomes 999989, a mate at ply 11.
inline int32_t to_tt(int32_t s) { return s > MATE_LIMIT ? s + ply : (s < -MATE_LIMIT ? s - ply : s); }
inline int32_t from_tt(int32_t s) { return s > MATE_LIMIT ? s - ply : (s < -MATE_LIMIT ? s + ply : s); }

void score_moves(const Move* list, int32_t* scores, int count, uint32_t tt_move) {
  const uint32_t k1 = killer[ply][0], k2 = killer[ply][1];
  const uint32_t cm = path_piece[ply] ? counter_move[path_piece[ply]][path_to[ply]] : 0;
  for (int i = 0; i < count; ++i) {
    const Move& m = list[i];
    const uint32_t packed = pack_move(m);
    if (packed == tt_move) {
      scores[i] = TT_MOVE_SCORE;
    } else if (is_capture(m) || (m.from_square != 0 && m.promoted_piece != 0)) {
      const int32_t victim = m.ep_flag ? 100 : strong_piece_value(m.captured_piece);
      const int32_t promo = m.from_square != 0 && m.promoted_piece ? strong_piece_value(m.promoted_piece) : 0;
      // The gain decides and the capturing piece's value breaks near ties in favour of the cheaper
      // one. With values 100 and 300, the small piece taking the large adds 4800 - 6, the large
      // taking the small 1600 - 18.
      scores[i] = CAPTURE_SCORE + (victim + promo) * 16 - strong_piece_value(pos.board[m.from_square]) / 16;
    } else if (packed == k1) {
      scores[i] = KILLER1_SCORE;
    } else if (packed == k2) {
      scores[i] = KILLER2_SCORE;
    } else if (packed == cm) {
      scores[i] = COUNTER_SCORE;
    } else {
      scores[i] = history[mover_code(m)][m.to_square];
    }
  }
}

// The best remaining move, which is then used up; -1 when none is left.
inline int next_move(int32_t* scores, int count) {
  // Picks by a linear scan instead of sorting, as a cutoff often comes after a few moves.
  // INT32_MIN marks a used move, so no live score may be that low.
  int best = -1;
  int32_t top = INT32_MIN;
  for (int i = 0; i < count; ++i)
    if (scores[i] > top) {
      top = scores[i];
      best = i;
    }
  if (best >= 0) scores[best] = INT32_MIN;
  return best;
}

void history_update(const Move& m, int32_t bonus) {
  int32_t& h = history[mover_code(m)][m.to_square];
  // The second term pulls the entry back in proportion to its size, which keeps it within
  // HISTORY_MAX. An entry at half the maximum, 524288, gains 2048 from a bonus of 4096. The
  // product needs 64 bits.
  h += bonus - static_cast<int32_t>(static_cast<int64_t>(h) * std::abs(bonus) / HISTORY_MAX);
}

// Out of check the evaluation is a floor, because the side to move may decline the loud moves. In
// check there is no such choice, so all moves are generated and no capture is pruned.
int32_t qsearch_strong(int32_t alpha, int32_t beta, int32_t qply, int32_t in_chk) {
  pv_length[ply] = ply;
  ++search_counters.nodes;
  ++search_counters.qnodes;
  if (time_up()) return 0;
  if (ply >= SEARCH_PLY_LIMIT) return evaluate();

  int32_t best = -INF, stand = -INF;
  Move* list = ply_moves[ply];
  int32_t* scores = ply_scores[ply];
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
  score_moves(list, scores, count, 0);
  for (int i; (i = next_move(scores, count)) >= 0;) {
    const Move& m = list[i];
    if (!in_chk && is_capture(m) && m.promoted_piece == 0) {
      const int32_t gain = m.ep_flag ? 100 : strong_piece_value(m.captured_piece);
      // Even with the captured piece and a margin added, this capture cannot reach alpha. With
      // stand 0 and alpha 400, a gain of 100 gives 300 and is skipped; 300 gives 500 and is
      // searched.
      if (stand + gain + DELTA_MARGIN <= alpha) continue;
    }
    do_move(list, i);
    if (!legal_after(list, i, in_chk)) {
      undo_move(list, i);
      continue;
    }
    const int32_t gives = move_gives_check(m) ? 1 : 0;
    const int32_t score = -qsearch_strong(-beta, -alpha, qply + 1, gives);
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
  // A searched legal evasion scores above -INF, so an untouched best means that there was none.
  if (in_chk && best == -INF) return ply - INF;  // mated
  return best;
}

// Returns the score from the side to move's view; it may lie outside the window. in_chk must be
// right for the position, because it decides on the extension, the pruning, the legality test and
// mate against stalemate. null_ok is false just after a pass, so two passes never follow each
// other.
int32_t pvs(int32_t alpha, int32_t beta, int32_t depth, int32_t in_chk, bool null_ok) {
  const bool pv_node = beta - alpha > 1;
  pv_length[ply] = ply;
  if (time_up()) return 0;
  if (ply >= SEARCH_PLY_LIMIT) return evaluate();
  if (is_draw() || pos.fifty > 100) return 0;

  // Mate-distance pruning: no line from here beats a mate already in reach.
  alpha = std::max(alpha, ply - INF);
  // At ply 5 the best possible result is a mate at ply 6, 999994. If alpha already holds a mate at
  // ply 4, 999996, the window is empty and the node returns.
  beta = std::min(beta, INF - ply - 1);
  if (alpha >= beta) return alpha;

  if (in_chk && ply <= 2 * i_depth) ++depth;
  if (depth <= 0) return qsearch_strong(alpha, beta, 0, in_chk);
  ++search_counters.nodes;

  const uint64_t key = strong_key();
  uint32_t tt_move = 0;
  if (const StrongTTEntry* e = strong_tt_probe(key)) {
    tt_move = e->move;
    // A table score may replace the search in null-window nodes alone; in a wide-window node it
    // would cut the principal line short. The table's move is used for ordering at any depth.
    if (!pv_node && e->depth >= depth) {
      const int32_t s = from_tt(e->score);
      if (e->bound == STRONG_TT_EXACT || (e->bound == STRONG_TT_LOWER && s >= beta) ||
          (e->bound == STRONG_TT_UPPER && s <= alpha))
        return s;
    }
  }

  const int32_t static_eval = in_chk ? -INF : evaluate();
  if (!pv_node && !in_chk && std::abs(beta) < MATE_LIMIT) {
    // At depth 2 an evaluation 240 or more above beta is taken as a fail high without searching a
    // move.
    if (depth <= P.rfp_depth && static_eval - P.rfp_margin * depth >= beta) return static_eval;
    if (null_ok && depth >= 2 && static_eval >= beta && null_move_allowed()) {
      const int32_t saved_ep = pos.ep_square, saved_fifty = pos.fifty;
      do_null();
      const int32_t r = P.null_base + depth / P.null_divisor;
      // Passing cannot give check: the opponent's king was safe here.
      const int32_t s = -pvs(-beta, -beta + 1, depth - 1 - r, 0, false);
      undo_null(saved_ep, saved_fifty);
      if (search_flags.time_exit) return 0;
      // A mate found after passing is not proven for real play, so it is returned as no more than
      // beta.
      if (s >= beta) return s >= MATE_LIMIT ? beta : s;
    }
  }

  Move* list = ply_moves[ply];
  int32_t* scores = ply_scores[ply];
  gen_all(list);
  const int count = numb_moves;
  score_moves(list, scores, count, tt_move);

  const int32_t alpha_entry = alpha;
  int32_t best = -INF;
  uint32_t best_move = 0;
  int legal = 0;
  constexpr int QUIETS_KEPT = 64;
  int quiets[QUIETS_KEPT];
  int nquiets = 0;
  for (int i; (i = next_move(scores, count)) >= 0;) {
    const Move& m = list[i];
    const uint32_t packed = pack_move(m);
    do_move(list, i);
    if (!legal_after(list, i, in_chk)) {
      undo_move(list, i);
      continue;
    }
    ++legal;
    const int32_t gives = move_gives_check(m) ? 1 : 0;
    const bool quiet = is_quiet(m);
    // do_move has advanced ply, so this node's killers are in row ply - 1.
    const bool special = packed == tt_move || packed == killer[ply - 1][0] || packed == killer[ply - 1][1];
    const bool reducible = quiet && !gives && !in_chk && !special;
    // Pruning waits until a searched move has avoided being mated; otherwise the node could report
    // a mate although a skipped quiet move escapes it.
    if (reducible && legal > 1 && best > -MATE_LIMIT) {
      // At depth 2 the limit is 4 + 3 * 4 = 16, so reducible moves from the 17th legal one on are
      // dropped.
      if (!pv_node && depth <= P.lmp_depth && legal > P.lmp_base + P.lmp_factor * depth * depth) {
        undo_move(list, i);
        continue;
      }
      // At depth 1 the move is dropped if the evaluation plus 220 does not exceed alpha. Dropped
      // moves are still counted in legal, so they cannot turn the node into a mate or stalemate.
      if (depth <= P.futility_depth && static_eval + P.futility_margin * depth + 100 <= alpha) {
        undo_move(list, i);
        continue;
      }
    }
    int32_t s;
    const int32_t new_depth = depth - 1;
    if (legal == 1) {
      s = -pvs(-beta, -alpha, new_depth, gives, true);
    } else {
      int32_t r = 0;
      if (reducible && depth >= 3 && legal > 3) {
        r = lmr_table[std::min(depth, 63)][std::min(legal, 63)];
        if (pv_node) --r;
        r = std::clamp(r, 0, new_depth - 1);
      }
      // Up to three searches follow each other: reduced with a one-point window, the same at full
      // depth if that beat alpha, and the full window in a wide-window node if the score lies
      // inside it. Each step runs just when the one before leaves the question open.
      s = -pvs(-alpha - 1, -alpha, new_depth - r, gives, true);
      if (s > alpha && r > 0 && !search_flags.time_exit) s = -pvs(-alpha - 1, -alpha, new_depth, gives, true);
      if (s > alpha && s < beta && pv_node && !search_flags.time_exit) s = -pvs(-beta, -alpha, new_depth, gives, true);
    }
    undo_move(list, i);
    if (search_flags.time_exit) return 0;
    if (s > best) {
      best = s;
      best_move = packed;
      if (s > alpha) {
        alpha = s;
        update_pv(ply, m);
        if (s >= beta) {
          if (quiet) {
            const int32_t bonus = std::min(depth * depth * 16, 4096);
            history_update(m, bonus);
            // The quiet moves searched before the cutoff lose what the cutting move gains, so it
            // is tried sooner next time. The move has been undone by now, as mover_code requires.
            for (int q = 0; q < nquiets; ++q) history_update(list[quiets[q]], -bonus);
            if (killer[ply][0] != packed) {
              killer[ply][1] = killer[ply][0];
              killer[ply][0] = packed;
            }
            if (path_piece[ply]) counter_move[path_piece[ply]][path_to[ply]] = packed;
          }
          break;
        }
      }
    }
    if (quiet && nquiets < QUIETS_KEPT) quiets[nquiets++] = i;
  }
  if (legal == 0) return in_chk ? ply - INF : 0;
  // Compares with alpha as it stood before the loop. If no move raised it, the score is an upper
  // bound; between alpha_entry and beta it is exact.
  const int bound = best >= beta ? STRONG_TT_LOWER : (best > alpha_entry ? STRONG_TT_EXACT : STRONG_TT_UPPER);
  strong_tt_store(key, best_move, to_tt(best), depth, bound);
  return best;
}

// One pass over the root moves. The best move found so far in the pass is
// kept in root_best even when the pass is cut short.
int32_t root_search(int32_t alpha, int32_t beta, int32_t depth, int32_t in_chk) {
  ply = 1;
  pv_length[1] = 1;
  int32_t best = -INF;
  const bool show = thinking_allowed();
  for (int i = 0; i < root_count; ++i) {
    const Move& m = root_moves[i];
    do_move(root_moves, i);
    ++search_counters.nodes;
    const int32_t gives = move_gives_check(m) ? 1 : 0;
    int32_t s;
    if (i == 0) {
      s = -pvs(-beta, -alpha, depth - 1, gives, true);
    } else {
      int32_t r = 0;
      if (depth >= 3 && i >= 6 && is_quiet(m) && !gives && !in_chk) r = 1;
      s = -pvs(-alpha - 1, -alpha, depth - 1 - r, gives, true);
      if (s > alpha && r > 0 && !search_flags.time_exit) s = -pvs(-alpha - 1, -alpha, depth - 1, gives, true);
      if (s > alpha && s < beta && !search_flags.time_exit) s = -pvs(-beta, -alpha, depth - 1, gives, true);
    }
    undo_move(root_moves, i);
    if (search_flags.time_exit) break;
    if (s > best) {
      best = s;
      // A move that does not beat alpha leaves root_best alone, so after a fail low it is still -1
      // or the best of an earlier pass in this iteration.
      if (s > alpha) {
        if (i != 0) limit_now = hard_limit;  // a new best move: take more time
        root_best = i;
        root_best_score = s;
        alpha = s;
        update_pv(1, m);
        if (s >= beta) break;
        if (show && i_depth >= 2 && i > 0) print_thinking(s);
      }
    }
  }
  return best;
}

void move_to_front(int i) {
  if (i <= 0) return;
  const Move m = root_moves[i];
  std::memmove(&root_moves[1], &root_moves[0], static_cast<size_t>(i) * sizeof(Move));
  root_moves[0] = m;
}

// The legal root moves, the table's move first. False when the game is over
// here (game_state tells how, outside a background search).
bool collect_root_moves(bool* game_over_by_rule) {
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
  root_count = 0;
  for (int i = 0; i < count; ++i) {
    make(list, i);
    if (check_legal(list, i)) root_moves[root_count++] = list[i];
    unmake(list, i);
  }
  if (root_count == 0) {
    if (!background) {
      const int32_t chk = in_check();
      set_game_state(chk ? mate_of_side_to_move() : stalemate_draw);
    }
    return false;
  }
  if (!background && pos.fifty > 100) {
    pv_length[1] = 0;
    set_game_state(fifty_move_draw);
    *game_over_by_rule = true;
    return false;
  }
  if (const StrongTTEntry* e = strong_tt_probe(strong_key()))
    for (int i = 0; i < root_count; ++i)
      if (is_packed(root_moves[i], e->move)) move_to_front(i);
  return true;
}

void set_limits() {
  const SearchInput& in = search_input;
  background = in.background_search != 0;
  clock_rules = !search_flags.fixed_depth_run && !background;
  soft_limit = hard_limit = in.time_for_move;
  if (clock_rules && !in.fixed_time && !in.partner_sitting) {
    soft_limit = in.time_for_move + in.increment;
    hard_limit = 2 * soft_limit;
    // With time_for_move 500 and increment 100, soft is 600 and hard 1200. A clock_tenth of 900
    // lowers hard to 900; one of 400 would give 400, but hard is never less than soft.
    if (in.clock_tenth > 0) hard_limit = std::max(soft_limit, std::min(hard_limit, in.clock_tenth));
  }
  limit_now = soft_limit;
}

bool partner_values_changed() {
  for (int c = 0; c < 13; ++c)
    if (piece_values[c] != standard_piece_values[c]) return true;
  return false;
}

}  // namespace

void strong_search_reset() {
  strong_tt_clear();
  std::memset(history, 0, sizeof history);
  std::memset(counter_move, 0, sizeof counter_move);
  std::memset(killer, 0, sizeof killer);
}

// Returns true with the move to play, or with an empty move for a draw by rule. False means that
// there is no legal move or that a background search was stopped on request; in the second case
// best and last_score are still filled in.
bool strong_iterate(int32_t max_depth, Move* best, int32_t* last_score) {
  init_lmr();
  strong_tt_ready();
  *best = Move{};
  *last_score = 0;
  depth_completed = 0;
  std::memset(pv, 0, sizeof pv);
  search_flags.time_exit = 0;
  // Must come before stop_requested is set, which reads background.
  set_limits();
  // A "?" read before the search began counts as one read during it.
  stop_requested = search_flags.move_now_requested && (!search_input.partner_sitting || background);
  // The partner's piece values score captures along each line from the
  // root, so the table's scores do not carry over while they are in force.
  request_on = partner_values_changed();
  request_score = 0;
  if (request_on) strong_tt_clear();
  strong_tt_new_search();
  // Halving keeps what earlier searches learned as a first guess, while new results soon outweigh
  // it.
  for (auto& row : history)
    for (int32_t& h : row) h /= 2;
  std::memset(killer, 0, sizeof killer);
  loudnesses = 0;
  path_piece[1] = 0;
  path_to[1] = 0;
  request_delta[1] = 0;

  bool by_rule;
  if (!collect_root_moves(&by_rule)) {
    root_score = by_rule ? 0 : -INF;
    return by_rule;  // a draw by rule gives the null move, as the classic search does
  }
  const int32_t in_chk = in_check();
  Move chosen = root_moves[0];  // never end without a move
  int32_t chosen_score = 0;
  int32_t previous = 0;
  int stable = 0;
  root_best = 0;
  for (i_depth = 1; i_depth <= max_depth; ++i_depth) {
    // With over half the limit used, a deeper iteration would probably not finish, so none is
    // started.
    if (clock_rules && i_depth > 2 && centis_since(search_start_time) > limit_now / 2) break;
    const Move before = chosen;
    root_best = -1;
    root_best_score = -INF;
    const int32_t depth = i_depth + (in_chk ? 1 : 0);
    int32_t delta = ASPIRATION_WINDOW;
    int32_t alpha = -INF, beta = INF;
    if (i_depth >= 4 && std::abs(previous) < MATE_LIMIT) {
      alpha = previous - delta;
      beta = previous + delta;
    }
    int32_t s;
    for (;;) {
      s = root_search(alpha, beta, depth, in_chk);
      if (search_flags.time_exit) break;
      if (s <= alpha) {
        // A fail low moves alpha below the score and beta to the middle. With previous 100 the
        // window is 60 to 140; a score of 50 makes it 10 to 100 and doubles delta to 80. After
        // five failures delta is 1280 and the window is opened fully.
        beta = (alpha + beta) / 2;
        alpha = std::max(s - delta, -INF);
      } else if (s >= beta) {
        beta = std::min(s + delta, INF);
      } else {
        break;
      }
      delta *= 2;
      if (delta > 1000) alpha = -INF, beta = INF;
    }
    if (root_best >= 0) {
      // A finished pass, or one cut short after a move beat the first: its
      // best move is the one to play.
      chosen = root_moves[root_best];
      // An aborted pass may return -INF, or the score of a worse move, so the score noted together
      // with root_best is used instead.
      chosen_score = search_flags.time_exit ? root_best_score : s;
      move_to_front(root_best);
    }
    if (search_flags.time_exit) break;
    depth_completed = i_depth;
    previous = s;
    if (i_depth >= 2 && thinking_allowed()) print_thinking(s);
    if (same_move(before, chosen) && i_depth > 1) {
      ++stable;
    } else {
      stable = 0;
    }
    limit_now = stable == 0 && i_depth > 4 ? hard_limit : soft_limit;
    // Input is also read between iterations, because time_up looks at it just once in 1024 nodes
    // and short iterations may miss that.
    if (!search_flags.fixed_depth_run && i_depth > 1 && poll_input() && (!search_input.partner_sitting || background))
      stop_requested = true;
    if (stop_requested) {
      if (background) {
        *best = chosen;
        *last_score = chosen_score;
        root_score = chosen_score;
        return false;
      }
      break;
    }
    // INF - s is the ply of the mate. A score of 999995 means ply 5, so the search ends once
    // iteration 6 is complete.
    if (s > MATE_FOUND && INF - s < i_depth) break;
    if (clock_rules && stable >= STABLE_ITERATIONS && centis_since(search_start_time) > soft_limit / 3) break;
  }
  // A loop that runs to its end leaves i_depth one too high, and other code reads this global as
  // the depth reached.
  if (i_depth > max_depth) i_depth = max_depth;
  if (background && stop_requested) {
    *best = chosen;
    *last_score = chosen_score;
    root_score = chosen_score;
    return false;
  }
  *best = chosen;
  *last_score = chosen_score;
  root_score = chosen_score;
  return true;
}

}  // namespace quarlo
