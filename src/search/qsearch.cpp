#include "search/qsearch.h"

#include <cstdlib>

#include "eval/ecache.h"
#include "eval/eval.h"
#include "platform/output.h"
#include "platform/trace.h"
#include "position/makemove.h"
#include "position/material.h"
#include "position/movegen.h"
#include "position/notation.h"
#include "position/position.h"
#include "search/ordering.h"
#include "search/search.h"
#include "search/tt.h"

namespace quarlo {

namespace {
constexpr int32_t DELTA_MARGIN = 200;
constexpr int PREFETCH_LIMIT = 16;

// The board key after a capture or promotion of the loud generator (no
// drops, no castling), so that its table entry can be fetched early.
uint32_t key_after(const Move& m) {
  const int32_t from = m.from_square, to = m.to_square;
  const int32_t piece = pos.board[from];
  uint32_t h = pos.hash ^ zobrist[piece][from];
  if (m.ep_flag) {
    const int32_t taken = (piece & 1) ? to - 12 : to + 12;
    return h ^ zobrist[piece][to] ^ zobrist[pos.board[taken]][taken];
  }
  h ^= zobrist[m.promoted_piece ? m.promoted_piece : piece][to];
  if (m.captured_piece != empty_square) h ^= zobrist[m.captured_piece][to];
  return h;
}

// Delta pruning: a capture that cannot bring the score near alpha, unless it
// promotes. It reads only the move, so it is known before the move is made.
inline bool delta_pruned(const Move& m, int32_t delta) {
  return std::abs(2 * material_values[m.captured_piece]) < delta && m.promoted_piece == 0;
}

inline int32_t leave(int32_t score, const char* fmt) {
  if (DebugRun) out(fmt, score);
  return score;
}
}  // namespace

int32_t qsearch(int32_t alpha, int32_t beta, int32_t depth, int32_t in_chk) {
  if (DebugRun) out(" qsearch(alpha=%d,beta=%d,depth=%d)\n{\n", alpha, beta, depth);
  pv_length[ply] = ply;
  if (depth <= 0 || ply >= SEARCH_PLY_LIMIT) {
    --search_counters.qnodes;  // counted by the caller, but no node of its own
    return leave(eval_with_check(in_chk), " qsearch_ln290 return score(%d)}\n");
  }
  if (time_check()) {
    if (DebugRun) out(" qsearch_ln298 return 0}\n");
    return 0;
  }

  const int32_t alpha_entry = alpha;
  int hash_index = -1;
  {
    int32_t tt_score = 0, tt_best = TT_NO_MOVE;
    const int r = qprobe_tt(&tt_score, &tt_best);
    switch (r) {
      case TT_EXACT: return leave(tt_score, " qsearch_ln305 exact return(%d)}\n");
      case TT_UPPER:
        if (tt_score <= alpha) return leave(tt_score, " qsearch_ln310 upper return(%d)}\n");
        if (tt_score < beta) beta = tt_score;
        break;
      case TT_LOWER:
        if (tt_score >= beta) return leave(tt_score, " qsearch_ln317 lower return(%d)}\n");
        if (tt_score > alpha) alpha = tt_score;
        break;
      default: break;
    }
    if (r != TT_MISS && tt_best != TT_NO_MOVE) hash_index = tt_best;
  }

  const int32_t standpat = eval_with_check(in_chk);
  if (standpat >= beta) return leave(standpat, " qsearch_ln290 standpat return(%d)}\n");
  if (standpat > alpha) alpha = standpat;
  const int32_t delta = alpha - standpat - DELTA_MARGIN;

  Move* list = ply_moves[ply];
  int32_t* scores = ply_scores[ply];
  gen(list);
  const int count = numb_moves;
  if (kingcap) {
    if (DebugRun) out(" qsearch_ln290 kingcap return(%d)}\n", kingcap);
    return KING_CAPTURE_SCORE;
  }
  for (int i = 0; i < count && i < PREFETCH_LIMIT; ++i) {
    if (delta_pruned(list[i], delta)) continue;  // never searched
    const uint32_t key = key_after(list[i]);
    prefetch_quiescent(key);
    ecache_prefetch(key);
  }
  if (trace_st()) out(" qsearchL548.order_moves[%d]", count);
  MovePicker picker{scores, count, ply_order[ply]};
  picker.first = order_moves(list, scores, count, hash_index, picker.next);

  bool any_legal = false;
  int raised = -1;
  for (int i; (i = pick_move(picker)) >= 0;) {
    const Move& m = list[i];
    if (DebugRun) {
      char text[MOVE_TEXT_SIZE];
      move_to_coord(text, m);
      out("\n qsearch_ln327_move[%s]", text);
    }
    ++search_counters.DeltaTries;
    // A pruned move need not be made, unless the trace is to show it made
    // and taken back.
    if (delta_pruned(m, delta)) {
      ++search_counters.DeltaCuts;
      if (trace_st()) {
        make(list, i);
        unmake(list, i);
      }
      continue;
    }
    make(list, i);
    ++search_counters.nodes;
    ++search_counters.qnodes;
    // No king capture was found here, so the opponent was not in check
    // before this move: only the move itself can have checked him.
    const int32_t score = -qsearch(-beta, -alpha, depth - 1, move_gives_check(m) ? 1 : 0);
    const bool legal = score != -KING_CAPTURE_SCORE;
    if (legal) {
      ++search_counters.nodes;
      ++search_counters.qnodes;
      any_legal = true;
    }
    unmake(list, i);
    if (legal && score > alpha) {
      if (score >= beta) {
        qstore_tt(score, alpha_entry, beta, i);
        return leave(score, " qsearch_ln369 score>=beta return(%d)}\n");
      }
      alpha = score;
      raised = i;
      update_pv(ply, m);
    }
  }
  if (!any_legal) return leave(standpat, " qsearch_ln383 standpat return(%d)}\n");
  const int32_t best = raised >= 0 ? raised : (hash_index >= 0 ? hash_index : TT_NO_MOVE);
  qstore_tt(alpha, alpha_entry, beta, best);
  return leave(alpha, " qsearch_ln389 alfa return(%d)}\n");
}

}  // namespace quarlo
