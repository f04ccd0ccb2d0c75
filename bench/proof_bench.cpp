// Proof-number search throughput: tree nodes (generated moves) per second on
// fixed positions, and the time to prove a fixed mate in three with drops.
#include <benchmark/benchmark.h>

#include "position/fen.h"
#include "position/history.h"
#include "position/material.h"
#include "position/movegen.h"
#include "position/position.h"
#include "proof/pn_tree.h"
#include "proof/proof_state.h"

using namespace quarlo;

namespace {

void setup(const char* fen) {
  static bool keys = false;
  if (!keys) {
    init_zobrist();
    load_material_values();
    keys = true;
  }
  comp_color = 0;
  init_game();
  set_board(fen);
  ply = 0;
  proof_node_capacity = DEFAULT_PROOF_NODE_CAPACITY;
}

// A fixed number of iterations, so that every run grows the same tree.
bool run_iterations(benchmark::State& state, const char* fen, int iterations) {
  setup(fen);
  int64_t total = 0;
  bool proved = false;
  for (auto _ : state) {
    proof_tree_begin();
    for (int i = 0; i < iterations; ++i) {
      const ProofNode& root = proof_node(PROOF_ROOT);
      if (root.proof == 0 || root.disproof == 0 || proof_arena_used >= proof_arena_limit) break;
      proof_iterate();
    }
    total += proof_nodes;
    proved = proof_node(PROOF_ROOT).proof == 0;
    proof_tree_end();
  }
  state.counters["nodes/s"] = benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
  state.counters["nodes"] = static_cast<double>(proof_nodes);
  state.counters["iters"] = static_cast<double>(proof_iterations);
  return proved;
}

// Middlegame with a knight in each hand: wide nodes, no mate in sight.
void BM_ProofMiddlegame(benchmark::State& state) {
  run_iterations(state, "r1bqkb1r/pppp1ppp/2n2n2/4p3/4P3/2N2N2/PPPP1PPP/R1BQKB1R[Nn] w KQkq -", 1000);
}
BENCHMARK(BM_ProofMiddlegame)->Unit(benchmark::kMillisecond);

// Rook against rook on an open board: narrow nodes, long lines.
void BM_ProofRookEnding(benchmark::State& state) {
  run_iterations(state, "6rk/6pp/8/8/8/8/8/R5K1[] w - -", 5000);
}
BENCHMARK(BM_ProofRookEnding)->Unit(benchmark::kMillisecond);

// Only the king on White's board; queen and bishop in hand mate in three.
void BM_ProofMateInThreeWithDrops(benchmark::State& state) {
  if (!run_iterations(state, "6k1/5p1p/6p1/8/8/8/8/K7[QB] w - -", 1000000)) state.SkipWithError("not proved");
}
BENCHMARK(BM_ProofMateInThreeWithDrops)->Unit(benchmark::kMicrosecond);

}  // namespace
