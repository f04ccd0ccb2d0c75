// The strong mode's network against its hand-written evaluation: nodes per
// second of the strong search with each (a fixed time on each position of
// the search benchmark), and the cost of one evaluation: the network from a
// full refresh, the network after one move kept incrementally, and the
// hand-written evaluation (uncached). Fairy-Stockfish's nodes per second on
// the same positions: bench/depth_figures.py --times 1 ENGINE ... (its
// engines "build/quarlo --strong", "build/quarlo --strong --net
// net/default.nnue" and /usr/games/fairy-stockfish). Wall-clock figures:
// run on a quiet machine, --benchmark_filter=Nnue.
#include <benchmark/benchmark.h>

#include "timed_search.h"

#include "eval/nnue.h"
#include "eval/strong_eval.h"
#include "position/attack.h"
#include "position/makemove.h"

using namespace quarlo;
using namespace quarlo_bench;

namespace {

void set_up(const BenchPosition& p) {
  comp_color = 0;
  init_game();
  set_board(p.fen);
  parse_holding(p.hands);
  start_game_record();
  ply = 0;
}

// range(0): position; range(1): 1 with the network, 0 hand-written; range(2): centiseconds.
void BM_NnueStrongSearch(benchmark::State& state) {
  bench_engine_setup();
  const BenchPosition& p = BENCH_POSITIONS[state.range(0)];
  SearchInput input;
  input.strong = 1;
  input.time_for_move = static_cast<int32_t>(state.range(2));
  input.fixed_time = 1;
  nnue_enabled = state.range(1) != 0;
  int64_t depth = 0, total_nodes = 0;
  double seconds = 0;
  for (auto _ : state) {
    const TimedSearch t = timed_search(p, input);
    depth = t.depth;
    total_nodes += t.nodes;
    seconds += t.seconds;
  }
  nnue_enabled = false;
  state.counters["depth"] = static_cast<double>(depth);
  state.counters["nodes/s"] = seconds > 0 ? static_cast<double>(total_nodes) / seconds : 0;
  state.counters["nodes/cpu_s"] = benchmark::Counter(static_cast<double>(total_nodes), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_NnueStrongSearch)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}, {100}})
    ->ArgNames({"pos", "net", "cs"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// One evaluation of a middlegame with pieces in hand (the third benchmark
// position). range(0): 0 the network refreshed; 1 the network after a move,
// kept incrementally (make, the update, the output, unmake); 2 the
// hand-written evaluation (uncached).
void BM_NnueEvaluation(benchmark::State& state) {
  bench_engine_setup();
  const int how = static_cast<int>(state.range(0));
  set_up(BENCH_POSITIONS[2]);
  static Move moves[MAX_MOVES];
  gen_all(moves);
  int index = 0;
  for (int k = 0; k < numb_moves; ++k) {
    make(moves, k);
    const bool legal = check_legal(moves, k);
    unmake(moves, k);
    if (legal) {
      index = k;
      break;
    }
  }
  const Move m = moves[index];
  const int32_t hand_before = m.from_square == 0 ? pos.holding[side_of(m.promoted_piece)][m.promoted_piece] : 0;
  ply = 1;
  nnue_root();
  for (auto _ : state) {
    int32_t v;
    if (how == 0) {
      v = nnue_evaluate_fresh();
    } else if (how == 1) {
      make(moves, index);
      nnue_push_move(m, hand_before);
      v = nnue_evaluate();
      unmake(moves, index);
    } else {
      v = strong_eval_white();
    }
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(BM_NnueEvaluation)->Arg(0)->Arg(1)->Arg(2)->ArgNames({"kind"});

}  // namespace
