// Move machinery throughput: perft (legal moves per second), make/unmake
// pairs and generation, on fixed positions.
#include <benchmark/benchmark.h>

#include "diag/perft.h"
#include "position/fen.h"
#include "position/hand.h"
#include "position/history.h"
#include "position/makemove.h"
#include "position/movegen.h"
#include "position/position.h"

using namespace quarlo;

namespace {

constexpr const char* MIDDLEGAME = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ - 0 1";

// The keys are made once per process, but the board, hands and ply are set on every call, so a
// benchmark starts from its own position whichever ones ran before it.
void setup(const char* fen, const char* hands) {
  static bool keys = false;
  if (!keys) {
    init_zobrist();
    keys = true;
  }
  comp_color = 0;
  init_game();
  set_board(fen);
  parse_holding(hands);
  ply = 0;
}

// The position is set once, outside the timed loop, so each run after the first relies on perft
// having taken back all its moves.
void run_perft(benchmark::State& state, const char* fen, const char* hands, int depth) {
  setup(fen, hands);
  int64_t total = 0;
  for (auto _ : state) {
    // Cleared for each run, so total sums whole runs for the rate while "count" shows the last one
    // alone: two runs of 1000 moves give 2000 and 1000.
    perft_nodes = 0;
    perft(depth);
    total += perft_nodes;
  }
  state.counters["moves/s"] = benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
  state.counters["count"] = static_cast<double>(perft_nodes);
}

void BM_PerftStart5(benchmark::State& state) {
  run_perft(state, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "[] []", 5);
}
BENCHMARK(BM_PerftStart5)->Unit(benchmark::kMillisecond);

void BM_PerftMiddlegameFullHands3(benchmark::State& state) {
  run_perft(state, MIDDLEGAME, "[PNBRQ] [pnbrq]", 3);
}
BENCHMARK(BM_PerftMiddlegameFullHands3)->Unit(benchmark::kMillisecond);

// The list is generated once and stays valid because each unmake restores the position before the
// next make. The moves are taken in turn and r wraps at n: with n = 3 the indices run 0, 1, 2, 0.
void BM_MakeUnmake(benchmark::State& state) {
  setup(MIDDLEGAME, "[PNBRQ] [pnbrq]");
  static Move list[MAX_MOVES];
  gen(list);
  const int n = numb_moves;
  int r = 0;
  for (auto _ : state) {
    make(list, r);
    unmake(list, r);
    if (++r >= n) r = 0;
  }
  state.counters["pairs/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MakeUnmake);

void BM_Gen(benchmark::State& state) {
  setup(MIDDLEGAME, "[PNBRQ] [pnbrq]");
  static Move list[MAX_MOVES];
  for (auto _ : state) {
    gen(list);
    benchmark::DoNotOptimize(numb_moves);
  }
  state.counters["gens/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Gen);

}  // namespace

BENCHMARK_MAIN();
