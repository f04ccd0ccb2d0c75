// The two ways to play side by side: the depth each search completes in 1 s
// and in 5 s of its own clock, and its nodes per second, on the positions
// of the search benchmark. Run one at a time (--benchmark_filter=Mode) on a
// quiet machine: these are wall-clock searches.
#include <benchmark/benchmark.h>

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

namespace {

struct BenchPosition {
  const char* fen;
  const char* hands;
};

// The positions of the search benchmark.
const BenchPosition POSITIONS[5] = {
    {"r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ -", "holding [PN] [pb]"},
    {"r1b2rk1/pp1nqppp/2p1pn2/3p4/2PP4/2NBPN2/PP3PPP/R2Q1RK1 w - -", "holding [P] [np]"},
    {"r2q1rk1/ppp2ppp/2np1n2/2b1p1B1/2B1P1b1/2NP1N2/PPP2PPP/R2Q1RK1 w - -", "holding [BP] [p]"},
    {"r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/3P1N2/PPP2PPP/RNBQK2R b KQkq -", "holding [N] [PP]"},
    {"rnb1kb1r/pp3ppp/4pn2/q1pp4/3P4/2P1PN2/PP1N1PPP/R1BQKB1R w KQkq -", "holding [Q] [r]"},
};

void engine_setup() {
  static bool done = false;
  if (done) return;
  done = true;
  output_capture_begin();
  init_zobrist();
  load_material_values();
  reset_piece_values();
  TTSize = DEFAULT_TT_SIZE;
  allocate_tt();
  ecache_allocate(DEFAULT_ECACHE_SIZE);
  output_capture_end();
}

// range(0): position; range(1): 1 strong, 0 classic; range(2): centiseconds.
void BM_ModeTimedSearch(benchmark::State& state) {
  engine_setup();
  const BenchPosition& p = POSITIONS[state.range(0)];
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
    total_nodes += nodes;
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
