// One search of a benchmark position for a fixed time, from a fresh game
// and empty tables, its output kept out of the benchmark's: the depth it
// completed, its nodes and the seconds of its own clock.
#pragma once
#include <cstdint>

#include "bench_positions.h"

#include "position/history.h"
#include "eval/ecache.h"
#include "platform/clock.h"
#include "platform/output.h"
#include "position/fen.h"
#include "position/hand.h"
#include "position/movegen.h"
#include "position/position.h"
#include "search/iterate.h"
#include "search/search.h"
#include "search/strong_search.h"
#include "search/tt.h"

namespace quarlo_bench {

struct TimedSearch {
  int64_t depth = 0;
  int64_t nodes = 0;
  double seconds = 0;
};

inline TimedSearch timed_search(const BenchPosition& p, const quarlo::SearchInput& input) {
  using namespace quarlo;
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
  TimedSearch t;
  t.depth = depth_completed;
  t.nodes = search_counters.nodes;
  t.seconds = static_cast<double>(used) / 100.0;
  return t;
}

}  // namespace quarlo_bench
