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

#include "bench_positions.h"

#include "eval/ecache.h"
#include "eval/nnue.h"
#include "eval/strong_eval.h"
#include "platform/clock.h"
#include "platform/output.h"
#include "position/attack.h"
#include "position/fen.h"
#include "position/hand.h"
#include "position/history.h"
#include "position/makemove.h"
#include "position/movegen.h"
#include "search/iterate.h"
#include "search/search.h"
#include "search/strong_search.h"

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
    set_up(p);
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

// One evaluation of each position in turn. range(0): 0 network refreshed,
// 1 network after a move (one make and the incremental update), 2
// hand-written.
void BM_NnueEvaluation(benchmark::State& state) {
  bench_engine_setup();
  const int how = static_cast<int>(state.range(0));
  // Each position with the first legal move of its list, made.
  struct Prepared {
    Position before;
    Move moves[MAX_MOVES];
    int index;
  };
  static Prepared prepared[5];
  for (int i = 0; i < 5; ++i) {
    set_up(BENCH_POSITIONS[i]);
    gen_all(prepared[i].moves);
    prepared[i].index = 0;
    for (int k = 0; k < numb_moves; ++k) {
      make(prepared[i].moves, k);
      const bool legal = check_legal(prepared[i].moves, k);
      unmake(prepared[i].moves, k);
      if (legal) {
        prepared[i].index = k;
        break;
      }
    }
    prepared[i].before = pos;
  }
  int i = 0;
  for (auto _ : state) {
    Prepared& p = prepared[i];
    i = (i + 1) % 5;
    pos = p.before;
    ply = 1;
    int32_t v;
    if (how == 0) {
      v = nnue_evaluate_fresh();
    } else if (how == 1) {
      state.PauseTiming();
      nnue_root();
      state.ResumeTiming();
      const Move& m = p.moves[p.index];
      const int32_t hand_before = m.from_square == 0 ? pos.holding[side_of(m.promoted_piece)][m.promoted_piece] : 0;
      make(p.moves, p.index);
      nnue_push_move(m, hand_before);
      v = nnue_evaluate();
      unmake(p.moves, p.index);
    } else {
      v = strong_eval_white();
    }
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(BM_NnueEvaluation)->Arg(0)->Arg(1)->Arg(2)->ArgNames({"kind"});

}  // namespace
