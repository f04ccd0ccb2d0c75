/*
 * Searches the root position for one iteration and reports the outcome through the returned move,
 * root_score, the line in pv[1] and the flags in search_flags. Moves are made, tested for
 * legality, scored by search and taken back; the first legal one gets the full window, later ones
 * a cheap probe that is repeated with a wider window when it lands between alpha and beta. The
 * caller must have set i_depth and search_input, which steer the windows, the printing and whether
 * a finished game is recorded.
 */
#include "search/root.h"

#include "platform/output.h"
#include "platform/trace.h"
#include "position/attack.h"
#include "position/history.h"
#include "position/makemove.h"
#include "position/movegen.h"
#include "position/notation.h"
#include "search/iterate.h"
#include "search/ordering.h"
#include "search/search.h"
#include "search/thinking.h"

namespace quarlo {

// Stays -INF until a root move completes, so an aborted search without a result can be told from a
// scored one.
int32_t root_score = -INF;

namespace {

void trace_index(const char* fmt, int index, const Move& m) {
  char text[MOVE_TEXT_SIZE];
  move_to_coord(text, m);
  out(fmt, index, text);
}

void trace_text(const char* fmt, const Move& m) {
  char text[MOVE_TEXT_SIZE];
  move_to_coord(text, m);
  out(fmt, text);
}

// pv[1] = the root move followed by the line found below it.
void copy_root_line(const Move& m) { update_pv(1, m); }

}  // namespace

Move search_root(int32_t alpha, int32_t beta, int32_t depth) {
  Move best{};
  if (DebugRun) {
    trace_text(" best_move=dummy(%s)", best);
    out(" search_root (alpha:%d,beta:%d)\n{\n", alpha, beta);
  }
  ply = 1;
  // Selects the rich ordering for the root list, and for the nodes below as long as they follow
  // pv[1].
  searching_pv = 1;
  search_flags.time_exit = 0;
  search_flags.first_move_aborted = 0;
  root_score = -INF;

  if (is_draw()) {
    pv_length[1] = 0;
    set_game_state(repetition_draw);
    root_score = 0;
    if (DebugRun) out("\n[search_root End draw}");
    return Move{};
  }

  pv_length[1] = 1;
  if (in_check()) {
    // The extension also enters the history bonus below: depth 5 becomes 6 and adds 36 instead of
    // 25.
    ++depth;
    ++search_counters.CheckExtensions;
  }

  Move* list = ply_moves[1];
  int32_t* scores = ply_scores[1];
  gen(list);
  const int count = numb_moves;
  if (trace_st()) out(" search_rootL985.order_moves");
  MovePicker picker{scores, count, ply_order[1]};
  // No hash move is passed at the root; the move of the earlier line comes first through pv[1]
  // instead.
  picker.first = order_moves(list, scores, count, -1, picker.next);

  const bool show = thinking_allowed();
  bool any_legal = false;
  for (int i; (i = pick_move(picker)) >= 0;) {
    const Move& m = list[i];
    make(list, i);
    if (DebugRun) trace_text("\n sr_move[%s]", m);
    key_history[game_ply + ply - 1] = pos.hash;
    // Legality is tested with the move already made, so a rejected move must be taken back before
    // going on.
    if (!check_legal(list, i)) {
      unmake(list, i);
      continue;
    }
    ++search_counters.nodes;
    const bool first_legal = !any_legal;
    any_legal = true;
    int32_t& clock_out = search_flags.clock_out_at_root_move;
    // A countdown in legal root moves, off at 0. Starting from 3, it raises time_exit as the third
    // legal move begins, and that move's score is then ignored.
    if (clock_out > 0 && --clock_out == 0) search_flags.time_exit = 1;
    int32_t score;
    const bool full_window = first_legal || i_depth < 2;
    if (full_window) {
      score = -search(-beta, -alpha, depth - 1, 0);
      if (!search_flags.time_exit && show && i_depth >= 2) {
        if (score >= beta) {
          copy_root_line(m);
          print_root_mark(score, m, "!!");
        } else if (score > alpha) {
          copy_root_line(m);
          print_thinking(score);
        }
      }
    } else {
      // The one-point window only asks whether the move beats alpha: with alpha 30 the reply is
      // searched in (-31, -30), and 31 or more means yes.
      score = -search(-alpha - 1, -alpha, depth - 1, 0);
      // Recording the move before the wider search means that, if time runs out during it, the
      // move is still returned as best.
      if (score > root_score && !search_flags.time_exit) {
        root_score = score;
        best = m;
        if (DebugRun) trace_index(" root_score>cur_score.2.best_move=moves[%d](%s)", i, m);
      }
      if (alpha < score && score < beta && !search_flags.time_exit) {
        copy_root_line(m);
        if (show) print_root_mark(score, m, "!");
        score = -search(-beta, -score, depth - 1, 0);
        if (score >= beta && !search_flags.time_exit && show) print_root_mark(score, m, "!!");
      } else if (score >= beta && !search_flags.time_exit && show) {
        print_root_mark(score, m, "!!");
      }
    }
    if (score > root_score && !search_flags.time_exit) {
      root_score = score;
      best = m;
      if (DebugRun)
        trace_index(full_window ? " root_score>cur_score.1.best_move=moves[%d](%s)"
                                : " root_score>cur_score.3.best_move=moves[%d](%s)",
                    i, m);
    }
    // Tells an abort within the first legal move, when no root move has been scored, from a later
    // one that leaves a usable best.
    if (search_flags.time_exit && first_legal) search_flags.first_move_aborted = 1;
    unmake(list, i);
    // The test follows unmake so that the root position is restored before returning.
    if (search_flags.time_exit) {
      if (DebugRun) trace_text("\n[search_root time_exit return best_move %s]\n}\n", best);
      return best;
    }
    if (score > alpha) {
      update_killers(m, 1);
      history_table[m.from_square][m.to_square] += static_cast<uint32_t>(depth * depth);
      best = m;
      alpha = score;
      root_score = score;
      if (DebugRun) trace_index(" alpha=root_score;best_move=moves[%d](%s)", i, m);
      copy_root_line(m);
      if (score >= beta) {
        if (DebugRun) {
          char text[MOVE_TEXT_SIZE];
          move_to_coord(text, best);
          out("\n[search_root cur_score(%d)>=beta(%d) return best_move %s]\n}", root_score, beta, text);
        }
        // The remaining moves are not tried; root_score at or above beta shows the caller that the
        // window was too low.
        return best;
      }
      if (search_input.post_on && i_depth >= 2) print_thinking(root_score);
    }
  }

  if (!any_legal) {
    if (!search_input.background_search) {
      // All moves have been taken back, so in_check looks at the root position and separates mate
      // from stalemate.
      set_game_state(in_check() ? mate_of_side_to_move() : stalemate_draw);
    }
  } else if (!search_input.background_search && pos.fifty > 100) {
    // Tested after the case without legal moves, so mate takes precedence. A count of 100 still
    // plays on; 101 gives the draw.
    pv_length[1] = 0;
    set_game_state(fifty_move_draw);
    root_score = 0;
    if (DebugRun) out("\n[search_root draw_by_fifty return dummy]}\n");
    return Move{};
  }
  if (DebugRun) trace_text("\n[search_root End best_move %s]\n}\n", best);
  return best;
}

}  // namespace quarlo
