// The strong evaluation's own speed: every position one legal move away
// from the search benchmark's positions, evaluated without the cache.
#include <benchmark/benchmark.h>

#include "bench_positions.h"

#include "eval/strong_eval.h"
#include "position/attack.h"
#include "position/fen.h"
#include "position/hand.h"
#include "position/makemove.h"
#include "position/movegen.h"
#include "position/position.h"

using namespace quarlo;
using namespace quarlo_bench;

namespace {

// The moves are generated once, outside the timed loop; each pass then makes, evaluates and takes
// back every one, so making moves and testing legality are part of the measured time.
void BM_StrongEvalUncached(benchmark::State& state) {
  bench_engine_setup();
  const BenchPosition& p = BENCH_POSITIONS[state.range(0)];
  comp_color = 0;
  init_game();
  set_board(p.fen);
  parse_holding(p.hands);
  ply = 0;
  static Move list[MAX_MOVES];
  gen(list);
  const int n = numb_moves;
  int64_t evals = 0;
  for (auto _ : state) {
    for (int i = 0; i < n; ++i) {
      make(list, i);
      // Legality is judged with the move already made, so an illegal move skips the evaluation but
      // must still be unmade.
      if (check_legal(list, i)) {
        benchmark::DoNotOptimize(strong_eval_white());
        ++evals;
      }
      unmake(list, i);
    }
  }
  // Only legal moves count: 30 of them over 1000 passes give 30000 evaluations.
  state.counters["evals/s"] = benchmark::Counter(static_cast<double>(evals), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StrongEvalUncached)->DenseRange(0, 4)->ArgName("pos")->Unit(benchmark::kMicrosecond);

}  // namespace
