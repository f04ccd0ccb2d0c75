/*
 * Searches a position below the root by negamax with alpha-beta, and defines the global arrays,
 * counters and flags that the strong search uses too. A node in search() first tries to end early
 * by clock, ply limit, repetition, exhausted depth, table bound or null move; then it makes,
 * searches and unmakes its moves one by one. Moves, scores and lines sit in rows indexed by ply,
 * so a parent's row survives while its children run. Once time_exit is set, a returned 0 is no
 * score: callers undo their move and pass it up.
 */
#include "search/search.h"

#include <cstdlib>
#include <cstring>

#include "eval/ecache.h"
#include "eval/eval.h"
#include "platform/clock.h"
#include "platform/output.h"
#include "platform/trace.h"
#include "position/attack.h"
#include "position/history.h"
#include "position/makemove.h"
#include "position/material.h"
#include "position/movegen.h"
#include "position/notation.h"
#include "search/iterate.h"
#include "search/ordering.h"
#include "search/poll.h"
#include "search/qsearch.h"
#include "search/tt.h"

namespace quarlo {

// pv[p][p] to pv[p][pv_length[p] - 1] is the line from ply p. pv_length holds the end index, not a
// count, so pv_length[p] == p means an empty line.
Move pv[MAX_PLY][MAX_PLY];
int32_t pv_length[MAX_PLY];

SearchCounters search_counters;
SearchFlags search_flags;

SearchInput search_input;

Move ply_moves[MAX_PLY][MAX_MOVES];
int32_t ply_scores[MAX_PLY][MAX_MOVES];
int ply_order[MAX_PLY][MAX_MOVES];

namespace {

// Mate scores are ply - INF, so a side mated at ply 7 scores -999993. A score below this limit
// means being mated before ply 100.
constexpr int32_t THREAT_SCORE = -999900;

void trace_move(const char* fmt, const Move& m) {
  char text[MOVE_TEXT_SIZE];
  move_to_coord(text, m);
  out(fmt, text);
}

inline int32_t leave(int32_t score, const char* fmt) {
  if (DebugRun) out(fmt, score);
  return score;
}

}  // namespace

namespace {

inline bool is_line_slider(int32_t p) {
  return p == white_rook || p == black_rook || p == white_queen || p == black_queen;
}
inline bool is_diagonal_slider(int32_t p) {
  return p == white_bishop || p == black_bishop || p == white_queen || p == black_queen;
}

// Does the piece on square s attack square k on the present board?
bool piece_attacks(int32_t piece, int32_t s, int32_t k) {
  const int32_t diff = k - s;
  switch (piece) {
    case white_pawn: return diff == 11 || diff == 13;
    case black_pawn: return diff == -11 || diff == -13;
    case white_knight: case black_knight:
      return diff == 10 || diff == -10 || diff == 14 || diff == -14 || diff == 23 || diff == -23 || diff == 25 ||
             diff == -25;
    case white_king: case black_king:
      return diff == 1 || diff == -1 || diff == 11 || diff == -11 || diff == 12 || diff == -12 || diff == 13 ||
             diff == -13;
    default: break;
  }
  const int32_t step = line_step(s, k);
  if (step == 0) return false;
  if (!(is_line_step(step) ? is_line_slider(piece) : is_diagonal_slider(piece))) return false;
  int32_t n = s + step;
  while (n != k && pos.board[n] == empty_square) n += step;
  return n == k;
}

}  // namespace

bool move_gives_check(const Move& m) {
  // Castling also moves a rook and en passant also empties a third square, so the shortcut below,
  // which looks at one moved piece and one vacated square, could miss a check.
  if (m.castle_flag || m.ep_flag) return in_check() != 0;
  const int32_t to = m.to_square;
  const int32_t piece = pos.board[to];
  const bool white = (piece & 1) != 0;
  const int32_t k = white ? pos.black_king_square : pos.white_king_square;
  if (piece_attacks(piece, to, k)) return true;
  return m.from_square != 0 && attacked_through(k, m.from_square, white);
}

void reset_search_counters() {
  SearchCounters& c = search_counters;
  c.nodes = c.qnodes = 0;
  c.NTries = c.NCuts = c.TExt = c.CheckExtensions = c.RazorDrops = c.RazorMaterial = 0;
  c.cutoffs = c.first_cutoffs = c.DeltaTries = c.DeltaCuts = 0;
}

int32_t time_check() {
  if ((search_counters.nodes & 4095) != 0 || search_flags.fixed_depth_run) return 0;
  bool stop;
  // Input stops a background search always; the engine's own search only
  // while the partner is not waiting on it.
  if (poll_input() && (!search_input.partner_sitting || search_input.background_search))
    stop = true;
  else
    stop = centis_since(search_start_time) >= search_input.time_for_move;
  // In the first iteration a stop is not acted on, so that it can finish and supply a move.
  if (stop && i_depth > 1) {
    search_flags.time_exit = 1;
    return 1;
  }
  return 0;
}

void update_pv(int at, const Move& move) {
  pv[at][at] = move;
  // With at = 3 and pv_length[4] = 6, pv[4][4] and pv[4][5] are copied behind the move and
  // pv_length[3] becomes 6. An empty child line leaves just the move.
  const int32_t len = pv_length[at + 1];
  for (int j = at + 1; j < len; ++j) pv[at][j] = pv[at + 1][j];
  pv_length[at] = len;
}

int32_t is_draw() {
  // The present position is at key_history[n + p - 1], and f limits how far back a repetition is
  // looked for. Both loops go back in steps of 2, to positions with the same side to move.
  const int32_t n = game_ply, p = ply, f = pos.fifty;
  if (f >= 4) {
    // From the root's slot n on, one earlier occurrence is enough. With n = 40, p = 6 and f = 5
    // the present slot is 45, low is 40, and slots 43 and 41 are compared.
    const int32_t low = n > n + p - f - 1 ? n : n + p - f - 1;
    for (int32_t i = n + p - 3; i >= 0 && i >= low; i -= 2)
      if (key_history[i] == pos.hash) return 1;
  }
  if (f >= 6) {
    int count = 0;
    // Before the root, two earlier occurrences are needed. Subtracting p % 2 makes the distance
    // from slot n + p - 1 even: p = 3 starts at n - 2, four plies back.
    for (int32_t i = n - (p % 2) - 1; i >= 0 && i >= n + p - f - 1; i -= 2)
      if (key_history[i] == pos.hash && ++count >= 2) return 1;
  }
  return 0;
}

int32_t count_attackers(int32_t square, int32_t side) {
  if (pos.board[square] == off_board) return 0;
  const int32_t c = side ? 0 : 1;
  const int32_t pawn = white_pawn + c, knight = white_knight + c, king = white_king + c;
  const int32_t bishop = white_bishop + c, rook = white_rook + c, queen = white_queen + c;
  int32_t count = 0;
  static constexpr int LINES[4] = {12, -12, 1, -1};
  static constexpr int DIAGONALS[4] = {11, -11, 13, -13};
  static constexpr int JUMPS[8] = {10, -10, 14, -14, 23, -23, 25, -25};
  for (int d : LINES) {
    int32_t n = square + d;
    if (pos.board[n] == king) {
      ++count;
      break;
    }
    while (pos.board[n] == empty_square) n += d;
    if (pos.board[n] == rook || pos.board[n] == queen) ++count;
  }
  for (int d : DIAGONALS) {
    int32_t n = square + d;
    const bool pawn_attacks = side ? (d == -11 || d == -13) : (d == 11 || d == 13);
    if ((pos.board[n] == pawn && pawn_attacks) || pos.board[n] == king) {
      ++count;
      break;
    }
    while (pos.board[n] == empty_square) n += d;
    if (pos.board[n] == bishop || pos.board[n] == queen) ++count;
  }
  for (int d : JUMPS)
    if (pos.board[square + d] == knight) ++count;
  return count;
}

namespace {
// Start fetching what a child of this depth reads first, as soon as its key
// is known: the main tables for a full-width node, else the quiescence entry
// and the evaluation cache.
inline void prefetch_child(int32_t child_depth) {
  if (child_depth > 0) {
    prefetch_main(pos.hash);
  } else {
    prefetch_quiescent(pos.hash);
    ecache_prefetch(pos.hash);
  }
}

// The depth at which a child searched at new_depth reads the tables: it is
// extended when the move checks.
inline int32_t child_probe_depth(int32_t new_depth, int32_t gives_check) {
  // ply is already the child's here, since the move has been made. The condition must match the
  // check extension in search(); a mismatch would fetch the wrong entry, which costs time but
  // changes no result.
  return gives_check && ply < 41 && ply < 2 * i_depth ? new_depth + 1 : new_depth;
}
}  // namespace

// The move machinery, ordering and tables are inlined here (flatten), as in
// the perft walk: a node calls them once per move.
__attribute__((flatten)) int32_t search(int32_t alpha, int32_t beta, int32_t depth, int32_t is_null,
                                        int32_t known_in_check) {
  if (DebugRun) out(" search (alpha=%d,beta=%d,depth=%d,is_null=%d)\n{\n", alpha, beta, depth, is_null);
  if (time_check()) return leave(0, " search_ln436 timeexit return(%d)}\n");

  pv_length[ply] = ply;
  int32_t best_score = -INF;
  int32_t threat = 0;
  int32_t extensions = 0;
  // The caller's alpha, kept because table bounds and better moves raise alpha. The stores in and
  // after the move loop pass this one.
  const int32_t alpha_entry = alpha;
  // The per-ply tables end here: the deepest node is scored as it stands.
  if (ply >= SEARCH_PLY_LIMIT) return leave(eval(), " search ply_limit return(%d)}\n");

  if (is_draw()) return leave(0, " search_ln442 is_draw return(%d)}\n");

  const int32_t in_chk = known_in_check != IN_CHECK_UNKNOWN ? known_in_check : in_check();
  // The ply limits stop long series of checks from extending without end: with i_depth 5, nodes
  // from ply 10 on get no extension.
  if (in_chk && ply < 41 && ply < 2 * i_depth) {
    ++depth;
    ++search_counters.CheckExtensions;
    extensions = 1;
  }

  if (depth <= 0) {
    loudnesses = 1;
    const int32_t score = qsearch(alpha, beta, 3 * i_depth, in_chk);
    loudnesses = 0;
    return leave(score, " search_ln454 score return(%d)}\n");
  }

  int hash_index = -1;
  {
    int32_t tt_score = 0, tt_best = TT_NO_MOVE, tt_threat = 0;
    const int r = probe_tt(depth, &tt_score, &tt_best, &tt_threat);
    switch (r) {
      case TT_EXACT: return leave(tt_score, " search_ln460 exact return(%d)}\n");
      case TT_UPPER:
        if (tt_score <= alpha) return leave(tt_score, " search_ln465 bound<=alpha return(%d)}\n");
        if (tt_score < beta) beta = tt_score;
        break;
      case TT_LOWER:
        if (tt_score >= beta) return leave(tt_score, " search_ln472 bound>=beta return(%d)}\n");
        if (tt_score > alpha) alpha = tt_score;
        break;
      default: break;
    }
    if (r != TT_MISS) {
      // The table keeps the best move as an index into gen's list, so gen must list a position's
      // moves in the same order on each visit.
      hash_index = tt_best == TT_NO_MOVE ? -1 : tt_best;
      threat = tt_threat;
    }
  }

  // Passing is left out after another pass, in check, where it would be illegal, and when the
  // table already reports a threat.
  if (!is_null && !in_chk && !threat) {
    const int32_t saved_ep = pos.ep_square, saved_fifty = pos.fifty;
    pos.white_to_move ^= 1;
    pos.ep_square = 0;
    ++ply;
    ++pos.fifty;
    pos.hash ^= NULL_MOVE_KEY;
    prefetch_child(depth > 3 ? depth - 3 : depth - 2);
    // The line below reads this entry in its repetition test.
    key_history[game_ply + ply - 1] = pos.hash;
    // Passing cannot give check: the opponent's king was safe here.
    const int32_t score = -search(-beta, -beta + 1, depth > 3 ? depth - 3 : depth - 2, 1, 0);
    pos.hash ^= NULL_MOVE_KEY;
    pos.fifty = saved_fifty;
    --ply;
    pos.ep_square = saved_ep;
    pos.white_to_move ^= 1;
    if (search_flags.time_exit) return leave(0, " search_ln492 timeexit return(%d)}\n");
    ++search_counters.NTries;
    if (score >= beta) {
      ++search_counters.NCuts;
      store_tt(score, alpha, beta, TT_NO_MOVE, 0, depth);
      if (DebugRun) out(" search_ln498 score(%d)>=beta(%d) return(%d)}\n", score, beta, score);
      return score;
    }
    // Being mated after a pass shows a threat, though not yet a loss; the flag deepens this node
    // by a ply.
    if (score < THREAT_SCORE) threat = 1;
  }

  if (threat) {
    ++depth;
    ++search_counters.TExt;
    ++extensions;
  }

  bool futility = false;
  int32_t margin = 0;
  if (search_input.razor_material && extensions == 0) {
    // m is the material balance for the side to move. A node at depth 3 that is 900 behind alpha
    // drops to depth 2, where the 500 test then holds too. best_score starts at the margin, so a
    // node whose moves are all skipped returns that estimate.
    const int32_t m = pos.white_to_move ? pos.Material : -pos.Material;
    if (depth == 3 && m + 900 <= alpha && !in_chk) depth = 2;
    if (depth == 2 && m + 500 <= alpha) {
      futility = true;
      // A move without promotion or check is later skipped if margin plus twice the value of its
      // captured piece does not exceed alpha. With m = -600 and alpha 0 the margin is -100: a
      // captured value of 50 is skipped, 100 is searched.
      margin = best_score = m + 500;
    } else if (depth == 1 && m + 200 <= alpha) {
      futility = true;
      margin = best_score = m + 200;
    }
  }

  Move* list = ply_moves[ply];
  int32_t* scores = ply_scores[ply];
  gen(list);
  const int count = numb_moves;
  int legal = 0;
  bool searched_any = false;
  int32_t best_index = TT_NO_MOVE;
  if (count > 0) {
    if (trace_st()) out(" searchL758.order_moves");
    bool first = true;
    MovePicker picker{scores, count, ply_order[ply]};
    picker.first = order_moves(list, scores, count, hash_index, picker.next);
    for (int i; (i = pick_move(picker)) >= 0;) {
      const Move& m = list[i];
      make(list, i);
      // A move that futility may skip is fetched for only once it is known
      // to be searched; the others at once, for the child's usual depth.
      const bool futile = futility && m.promoted_piece == 0 &&
                          margin + 2 * std::abs(material_values[m.captured_piece]) <= alpha;
      if (!futile) prefetch_child(depth - 1);
      if (DebugRun) trace_move("\n search_ln495_move[%s]", m);
      // make has advanced ply, so this is the child's own slot, from which is_draw counts back.
      key_history[game_ply + ply - 1] = pos.hash;
      if (!legal_after(list, i, in_chk)) {
        unmake(list, i);
        continue;
      }
      // Whether the move gives check: for the drop reduction, for futility,
      // and for the node below.
      const int32_t gives_check = move_gives_check(m) ? 1 : 0;
      int32_t ext = 0;
      bool skip = false;
      if (m.from_square == 0) {
        if (depth > 1 && !in_chk && searching_pv == 0 && search_input.razor_drops && !gives_check) {
          ext = -1;
          ++search_counters.RazorDrops;
        } else if (depth == 1 && !in_chk && search_input.prune_hanging_drops) {
          const int32_t w = count_attackers(m.to_square, 1);
          const int32_t b = count_attackers(m.to_square, 0);
          const bool white_drop = (m.promoted_piece & 1) != 0;
          skip = white_drop ? b > w : w > b;
        }
      }
      if (!skip && futile && !gives_check) skip = true;
      // Counted before the skip, so that a node whose moves were all pruned is not taken for mate
      // or stalemate.
      ++legal;
      if (skip) {
        ++search_counters.RazorMaterial;
        unmake(list, i);
        continue;
      }
      const int32_t new_depth = depth - 1 + ext;
      const int32_t probe_depth = child_probe_depth(new_depth, gives_check);
      if (futile || (probe_depth > 0) != (depth - 1 > 0)) prefetch_child(probe_depth);
      ++search_counters.nodes;
      int32_t score;
      const bool was_first = first;
      if (first) {
        score = -search(-beta, -alpha, new_depth, 0, gives_check);
      } else {
        // Later moves get a one-point window, which tells just whether they beat alpha. With alpha
        // 10 and beta 50, a result of 25 is searched again with the window 25 to 50.
        score = -search(-alpha - 1, -alpha, new_depth, 0, gives_check);
        if (score > best_score && !search_flags.time_exit && score != -KING_CAPTURE_SCORE) {
          best_score = score;
          if (alpha < score && score < beta) score = -search(-beta, -score, new_depth, 0, gives_check);
        }
      }
      first = false;
      searched_any = true;
      if (score > best_score) best_score = score;
      unmake(list, i);
      if (search_flags.time_exit) return leave(0, " search_ln618 timeexit return(%d)}\n");
      if (score > alpha) {
        if (score >= beta) {
          history_table[m.from_square][m.to_square] += static_cast<uint32_t>(depth * depth);
          if (m.captured_piece == empty_square) update_killers(m, ply);
          if (was_first) ++search_counters.first_cutoffs;
          ++search_counters.cutoffs;
          store_tt(score, alpha_entry, beta, i, threat, depth);
          return leave(score, " search_ln666 score return(%d)}\n");
        }
        best_index = i;
        alpha = score;
        update_pv(ply, m);
      }
    }
  }

  // A node with at most one legal move is stored with the threat bit, so a later visit that reads
  // it extends the node by a ply and skips the null move.
  const int32_t threat_bit = legal <= 1 ? 1 : threat;
  if (legal == 0) {
    if (in_chk) {
      store_tt(ply - INF, alpha_entry, beta, 0, threat_bit, depth);
      if (DebugRun) out(" search_ln685 -INF(%d)+ply(%d) return(%d)}\n", -INF, ply, ply - INF);
      return ply - INF;
    }
    store_tt(0, alpha_entry, beta, 0, threat_bit, depth);
    return leave(0, " search_ln691 return(%d)}\n");
  }
  // Tested after mate, which therefore takes precedence. The result is not stored, because the
  // fifty count is not part of the hash.
  if (pos.fifty > 100) return leave(0, " search_ln685 fifty>100 return(%d)}\n");
  // Every legal move was skipped without a futility bound: the node has no
  // searched score, so it is scored as it stands rather than as lost.
  if (!searched_any && best_score == -INF) return leave(eval(), " search all_skipped return(%d)}\n");
  if (best_score > alpha_entry) {
    // Skipped moves were not searched, so the score is not exact; a window of -INF on both sides
    // puts it at or above beta, as for a lower bound. A futility result that does not exceed
    // alpha_entry is not stored at all.
    if (futility)
      store_tt(best_score, -INF, -INF, best_index, threat_bit, depth);
    else
      store_tt(best_score, alpha_entry, beta, best_index, threat_bit, depth);
  } else if (!futility) {
    store_tt(best_score, alpha_entry, beta, best_index, threat_bit, depth);
  }
  return leave(best_score, " search_ln713end best_score return(%d)}\n");
}

}  // namespace quarlo
