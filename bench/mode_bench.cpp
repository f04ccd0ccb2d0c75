// The two ways to play side by side: the depth each search completes in 1 s
// and in 5 s of its own clock, and its nodes per second, on the positions
// of the search benchmark. Run one at a time (--benchmark_filter=Mode) on a
// quiet machine: these are wall-clock searches.
#include <benchmark/benchmark.h>

#include "bench_positions.h"

#include "eval/ecache.h"
#include "platform/clock.h"
#include "platform/output.h"
#include "position/fen.h"
#include "position/hand.h"
#include "position/history.h"
#include "position/material.h"
#include "position/movegen.h"
#include "position/position.h"
#include "search/iterate.h"
#include "search/search.h"
#include "search/strong_search.h"
#include "search/tt.h"

using namespace quarlo;
using namespace quarlo_bench;

namespace {

// range(0): position; range(1): 1 strong, 0 classic; range(2): centiseconds.
void BM_ModeTimedSearch(benchmark::State& state) {
  bench_engine_setup();
  const BenchPosition& p = BENCH_POSITIONS[state.range(0)];
  SearchInput input;
  input.strong = static_cast<int32_t>(state.range(1));
  input.time_for_move = static_cast<int32_t>(state.range(2));
  input.fixed_time = 1;  // exactly the budget: no stretching in the strong mode
  int64_t depth = 0, total_nodes = 0;
  double seconds = 0;
  for (auto _ : state) {
    comp_color = 0;
    init_game();
    set_board(p.fen);
    parse_holding(p.hands);
    start_game_record();
    clear_tt();
    clear_quiescent_table();
    ecache_reset();
    strong_search_reset();
    output_capture_begin();
    begin_search(input);
    search_start_time = wall_now();
    Move best;
    int32_t score;
    search_within(input, &best, &score);
    const int64_t used = centis_since(search_start_time);
    output_capture_end();
    benchmark::DoNotOptimize(best);
    depth = depth_completed;
    total_nodes += search_counters.nodes;
    seconds += static_cast<double>(used) / 100.0;
  }
  state.counters["depth"] = static_cast<double>(depth);
  // Per second of the search's own clock, and per second of processor time
  // (the fairer figure on a loaded machine).
  state.counters["nodes/s"] = seconds > 0 ? static_cast<double>(total_nodes) / seconds : 0;
  state.counters["nodes/cpu_s"] = benchmark::Counter(static_cast<double>(total_nodes), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ModeTimedSearch)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}, {100, 500}})
    ->ArgNames({"pos", "strong", "cs"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
