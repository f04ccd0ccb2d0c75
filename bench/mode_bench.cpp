// The two ways to play side by side: the depth each search completes in 1 s
// and in 5 s of its own clock, and its nodes per second, on the positions
// of the search benchmark. Run one at a time (--benchmark_filter=Mode) on a
// quiet machine: these are wall-clock searches.
#include <benchmark/benchmark.h>

#include "timed_search.h"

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
    const TimedSearch t = timed_search(p, input);
    depth = t.depth;
    total_nodes += t.nodes;
    seconds += t.seconds;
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
