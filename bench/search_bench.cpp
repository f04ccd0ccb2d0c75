// Search speed: nodes per second (the engine's own count) of fixed-depth
// searches on middlegame bughouse positions with pieces in hand.
#include <benchmark/benchmark.h>

#include "bench_positions.h"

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
using namespace quarlo_bench;

namespace {

// The argument indexes BENCH_POSITIONS, so the range registered below must stay within its five
// entries. The board is set up with the clock paused; the search and the capture of its output are
// timed.
void BM_SearchFixedDepth(benchmark::State& state) {
  bench_engine_setup();
  const BenchPosition& p = BENCH_POSITIONS[state.range(0)];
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
    total_nodes += search_counters.nodes;
  }
  // The last search's count alone, whereas the rate below divides the sum over all iterations by
  // the measured time.
  state.counters["nodes"] = static_cast<double>(search_counters.nodes);
  state.counters["nodes/s"] = benchmark::Counter(static_cast<double>(total_nodes), benchmark::Counter::kIsRate);
}
// DenseRange includes both ends, so 0 to 4 covers the five positions, each run for at least two
// seconds.
BENCHMARK(BM_SearchFixedDepth)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
