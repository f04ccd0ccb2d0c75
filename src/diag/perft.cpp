#include "diag/perft.h"

#include <cstdlib>

#include "eval/ecache.h"
#include "eval/eval.h"
#include "platform/clock.h"
#include "platform/output.h"
#include "platform/trace.h"
#include "position/attack.h"
#include "position/makemove.h"
#include "position/movegen.h"
#include "position/notation.h"
#include "position/position.h"

namespace quarlo {

int64_t perft_nodes = 0;

namespace {
int perft_last_depth = 4;
// One list per level, off the stack.
Move perft_lists[MAX_PLY + 1][MAX_MOVES];
Move speed_list[MAX_MOVES];

// The last level only counts its legal moves: a move that is safe without a
// look at the board it leaves is counted as it stands; the others are made
// and tested as everywhere else.
inline void count_leaves(const Move* list, int n, int32_t was_in_check, const Pins& pins) {
  for (int i = 0; i < n; ++i) {
    if (safe_without_look(list[i], was_in_check, pos.board[list[i].from_square], pins)) {
      ++perft_nodes;
      continue;
    }
    make(list, i);
    if (legal_after(list, i, was_in_check, pins)) ++perft_nodes;
    unmake(list, i);
  }
}

// Make, unmake, the generator and the tests are inlined here (flatten): the
// walk calls them once per move, and the calls cost as much as the bodies.
__attribute__((flatten)) void walk(int depth, int level) {
  if (DebugRun) out(" perft(depth=%d)\n{\n", depth);
  if (depth <= 0) {
    if (DebugRun) out("perft_ln257end}\n");
    return;
  }
  Move* list = perft_lists[level];
  gen(list);
  const int n = numb_moves;
  // Every move is made and tested; the test needs the full attack scan only
  // where the move could have exposed the king: a king move, en passant,
  // castling, a move out of check, or a pinned piece's.
  const int32_t was_in_check = in_check();
  Pins pins;
  if (!was_in_check) find_pins(pins);
  if (depth == 1 && !DebugRun && !trace_st()) {
    count_leaves(list, n, was_in_check, pins);
    return;
  }
  for (int i = 0; i < n; ++i) {
    make(list, i);
    if (DebugRun) {
      char text[MOVE_TEXT_SIZE];
      move_to_coord(text, list[i]);
      out("\n perft_move[%s]\n{", text);
    }
    if (legal_after(list, i, was_in_check, pins)) {
      ++perft_nodes;
      // The last level only counts (its walk would print only under the trace).
      if (depth > 1 || DebugRun) walk(depth - 1, level + 1);
    }
    unmake(list, i);
  }
  if (DebugRun) out("perft_end}\n");
}

int64_t rate(int64_t count, int64_t ms) {
  if (ms <= 0) ms = 1;  // too fast to measure: report against one millisecond
  return static_cast<int64_t>(static_cast<double>(count) / (static_cast<double>(ms) * 0.001));
}
}  // namespace

int perft_depth_limit() { return MAX_PLY - ply; }

void perft(int depth) {
  if (depth > perft_depth_limit()) return;
  walk(depth, 0);
}

void perft_command(const char* line) {
  int depth = perft_last_depth;
  const char* arg = line;
  for (int k = 0; k < 6 && *arg; ++k) ++arg;
  char* end = nullptr;
  long v = std::strtol(arg, &end, 10);
  if (end != arg) {
    if (v < -1000000) v = -1000000;
    if (v > 1000000) v = 1000000;
    depth = static_cast<int>(v);
  }
  if (depth > perft_depth_limit()) {
    out("Perft depth %d is too deep: at most %d.\n", depth, perft_depth_limit());
    return;
  }
  perft_last_depth = depth;
  perft_nodes = 0;
  const int32_t saved_ep = pos.ep_square;
  if (depth > 0) {
    perft(depth);
  } else {
    // A depth of zero or below counts nothing.
    if (DebugRun) out(" perft(depth=%d)\n{\nperft_ln257end}\n", depth);
  }
  pos.ep_square = saved_ep;
  out("Raw nodes for depth %d: %ld\n", depth, static_cast<long>(perft_nodes));
}

void speed_test() {
  int64_t t0 = cpu_millis();
  for (int k = 0; k < 500000; ++k) gen(speed_list);
  int64_t t1 = cpu_millis();
  out("Movegen speed: %d/s\n", static_cast<int>(rate(500000, t1 - t0)));

  const int n = numb_moves;
  t0 = cpu_millis();
  if (n > 0) {
    int r = 0;
    for (int k = 0; k < 5000000; ++k) {
      make(speed_list, r);
      unmake(speed_list, r);
      if (++r >= n) r = 0;
    }
  }
  t1 = cpu_millis();
  out("Make/unmake speed: %d/s\n", static_cast<int>(rate(5000000, t1 - t0)));

  ecache_reset();
  t0 = cpu_millis();
  for (int k = 0; k < 1000000; ++k) {
    eval();
    ++pos.hash;
  }
  t1 = cpu_millis();
  out("Eval speed: %d/s\n", static_cast<int>(rate(1000000, t1 - t0)));
  pos.hash = compute_hash();
  pos.hold_hash = HOLD_HASH_START;
}

}  // namespace quarlo
