// Search speed: nodes per second (the engine's own count) of fixed-depth
// searches on middlegame bughouse positions with pieces in hand.
#include <benchmark/benchmark.h>

#include "eval/ecache.h"
#include "platform/output.h"
#include "position/fen.h"
#include "position/hand.h"
#include "position/history.h"
#include "position/material.h"
#include "position/movegen.h"
#include "position/position.h"
#include "search/iterate.h"
#include "search/search.h"
#include "search/tt.h"

using namespace quarlo;

namespace {

struct BenchPosition {
  const char* fen;
  const char* hands;
  int depth;
};

const BenchPosition POSITIONS[5] = {
    {"r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ -", "holding [PN] [pb]", 7},
    {"r1b2rk1/pp1nqppp/2p1pn2/3p4/2PP4/2NBPN2/PP3PPP/R2Q1RK1 w - -", "holding [P] [np]", 7},
    {"r2q1rk1/ppp2ppp/2np1n2/2b1p1B1/2B1P1b1/2NP1N2/PPP2PPP/R2Q1RK1 w - -", "holding [BP] [p]", 7},
    {"r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/3P1N2/PPP2PPP/RNBQK2R b KQkq -", "holding [N] [PP]", 7},
    {"rnb1kb1r/pp3ppp/4pn2/q1pp4/3P4/2P1PN2/PP1N1PPP/R1BQKB1R w KQkq -", "holding [Q] [r]", 7},
};

void engine_setup() {
  static bool done = false;
  if (done) return;
  done = true;
  output_capture_begin();
  init_zobrist();
  load_material_values();
  TTSize = DEFAULT_TT_SIZE;
  allocate_tt();
  ecache_allocate(DEFAULT_ECACHE_SIZE);
  output_capture_end();
}

void BM_SearchFixedDepth(benchmark::State& state) {
  engine_setup();
  const BenchPosition& p = POSITIONS[state.range(0)];
  int64_t total_nodes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    comp_color = 0;
    init_game();
    set_board(p.fen);
    parse_holding(p.hands);
    start_game_record();
    state.ResumeTiming();
    output_capture_begin();
    Move m = search_fixed_depth(p.depth);
    output_capture_end();
    benchmark::DoNotOptimize(m);
    total_nodes += nodes;
  }
  state.counters["nodes"] = static_cast<double>(nodes);
  state.counters["nodes/s"] = benchmark::Counter(static_cast<double>(total_nodes), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SearchFixedDepth)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
