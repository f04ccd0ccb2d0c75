/*
 * Runs a fixed set of searches and move counts and returns what they did as text, so that two runs
 * can be compared line by line. Both entry points pin the tables once, then set up each position
 * anew, run it and read the result from global state. Each line is formatted before the next
 * position is set up, because those globals describe the latest run. Whatever the engine prints
 * meanwhile is captured and dropped.
 */
#include "signature.h"

#include <cinttypes>
#include <cstdio>

#include "diag/perft.h"
#include "eval/ecache.h"
#include "eval/strong_eval.h"
#include "platform/output.h"
#include "position/fen.h"
#include "position/hand.h"
#include "position/history.h"
#include "position/material.h"
#include "position/movegen.h"
#include "position/notation.h"
#include "position/position.h"
#include "search/iterate.h"
#include "search/root.h"
#include "search/search.h"
#include "search/strong_search.h"
#include "search/tt.h"

namespace quarlo {

namespace {

// Pinned here, not taken from the built-in defaults: the signature must not
// move when those do.
constexpr int32_t SIGNATURE_TT_SIZE = 300000;
constexpr uint32_t SIGNATURE_ECACHE_SIZE = 200000;
constexpr int32_t SIGNATURE_DEPTH = 6;
constexpr int32_t STRONG_SIGNATURE_DEPTH = 9;

struct SignatureSearch {
  const char* fen;
  const char* hands;
};

// The positions of the search benchmark.
const SignatureSearch SEARCHES[] = {
    {"r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ -", "holding [PN] [pb]"},
    {"r1b2rk1/pp1nqppp/2p1pn2/3p4/2PP4/2NBPN2/PP3PPP/R2Q1RK1 w - -", "holding [P] [np]"},
    {"r2q1rk1/ppp2ppp/2np1n2/2b1p1B1/2B1P1b1/2NP1N2/PPP2PPP/R2Q1RK1 w - -", "holding [BP] [p]"},
    {"r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/3P1N2/PPP2PPP/RNBQK2R b KQkq -", "holding [N] [PP]"},
    {"rnb1kb1r/pp3ppp/4pn2/q1pp4/3P4/2P1PN2/PP1N1PPP/R1BQKB1R w KQkq -", "holding [Q] [r]"},
};

struct SignaturePerft {
  const char* fen;
  const char* hands;
  int depth;
};

// Depth falls as the hands fill, since a piece in hand may drop on nearly every empty square. The
// second position has 33 of them, 27 off the end ranks, so White has 4 * 33 + 27 = 159 drops
// besides the board moves, and two plies are already a large tree.
const SignaturePerft PERFTS[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "holding [] []", 4},
    {"r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ -", "holding [PNBRQ] [pnbrq]", 2},
    {"r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/3P1N2/PPP2PPP/RNBQK2R b KQkq -", "holding [N] [PP]", 3},
};

void pin_tables() {
  init_zobrist();
  load_material_values();
  // allocate_tt takes no size, so the pinned one has to be in TTSize before the call.
  TTSize = SIGNATURE_TT_SIZE;
  allocate_tt();
  ecache_allocate(SIGNATURE_ECACHE_SIZE);
}

// The engine plays White.
void set_up(const char* fen, const char* hands) {
  comp_color = 0;
  reset_piece_values();
  init_game();
  pos.hold_hash = HOLD_HASH_START;
  // Evaluations cached for an earlier position must not carry over, or the results would depend on
  // the order of the list.
  ecache_reset();
  set_board(fen);
  parse_holding(hands);
  // Read from the board only after set_board has placed the side to move: 0 for White, 1 for
  // Black, as in the fourth search.
  root_to_move = pos.white_to_move ? 0 : 1;
  start_game_record();
  game_state = game_on;
}

// At the console, with no partner and the built-in pruning switches.
SearchInput console_input() {
  // Fields not assigned below keep SearchInput's own defaults; strong_signature then sets the
  // strong switch on its copy.
  SearchInput in;
  in.xboard_on = in.post_on = in.background_search = in.analyze_on = 0;
  in.partner_sitting = in.partner_dead = 0;
  in.razor_material = 1;
  in.razor_drops = 1;
  in.prune_hanging_drops = 0;
  return in;
}

}  // namespace

std::string strong_signature() {
  output_capture_begin();
  pin_tables();
  // Weights and margins changed earlier in the process would alter the node counts, so both sets
  // go back to their defaults before the first search.
  strong_search_reset_params();
  strong_eval_reset_params();
  strong_eval_params_changed();
  std::string text;
  char line[256];
  int64_t all_nodes = 0, all_qnodes = 0;
  int n = 0;
  SearchInput in = console_input();
  in.strong = 1;
  for (const SignatureSearch& s : SEARCHES) {
    set_up(s.fen, s.hands);
    const Move best = search_fixed_depth(STRONG_SIGNATURE_DEPTH, in);
    char move[MOVE_TEXT_SIZE];
    move_to_coord(move, best);
    std::snprintf(line, sizeof line,
                  "strong search %d depth %d nodes %" PRId64 " qnodes %" PRId64 " move %s score %d\n", ++n,
                  STRONG_SIGNATURE_DEPTH, search_counters.nodes, search_counters.qnodes, move, root_score);
    text += line;
    // The counters are read after each search and summed here, so the total line covers all five
    // positions.
    all_nodes += search_counters.nodes;
    all_qnodes += search_counters.qnodes;
  }
  std::snprintf(line, sizeof line, "strong total nodes %" PRId64 " qnodes %" PRId64 "\n", all_nodes, all_qnodes);
  text += line;
  output_capture_end();
  return text;
}

std::string engine_signature() {
  output_capture_begin();
  pin_tables();
  std::string text;
  char line[256];
  int64_t all_nodes = 0, all_qnodes = 0, all_perft = 0;
  int n = 0;
  for (const SignatureSearch& s : SEARCHES) {
    set_up(s.fen, s.hands);
    const Move best = search_fixed_depth(SIGNATURE_DEPTH, console_input());
    char move[MOVE_TEXT_SIZE];
    move_to_coord(move, best);
    std::snprintf(line, sizeof line, "search %d depth %d nodes %" PRId64 " qnodes %" PRId64 " move %s score %d\n",
                  ++n, SIGNATURE_DEPTH, search_counters.nodes, search_counters.qnodes, move, root_score);
    text += line;
    all_nodes += search_counters.nodes;
    all_qnodes += search_counters.qnodes;
  }
  n = 0;
  for (const SignaturePerft& p : PERFTS) {
    set_up(p.fen, p.hands);
    // The count comes back in a global, which is zeroed here so that each line holds its own
    // position's count alone.
    perft_nodes = 0;
    perft(p.depth);
    std::snprintf(line, sizeof line, "perft %d depth %d count %" PRId64 "\n", ++n, p.depth, perft_nodes);
    text += line;
    all_perft += perft_nodes;
  }
  std::snprintf(line, sizeof line, "total nodes %" PRId64 " qnodes %" PRId64 " perft %" PRId64 "\n", all_nodes,
                all_qnodes, all_perft);
  text += line;
  output_capture_end();
  return text;
}

}  // namespace quarlo
