// What the search keeps of the search under way: its counters and its
// flags. One global value each, owned by the search: every member keeps a
// fixed address, so the hot paths use them as cheaply as separate globals.
#pragma once
#include <cstdint>

namespace quarlo {

// Reset as a search starts, printed by the statistics.
struct SearchCounters {
  int64_t nodes = 0;
  int64_t qnodes = 0;
  // The transposition tables'.
  int32_t TTStores = 0;
  int32_t TTProbes = 0;
  int32_t TTHits = 0;
  // Null moves tried and those that cut, threat extensions.
  int32_t NTries = 0;
  int32_t NCuts = 0;
  int32_t TExt = 0;
  int32_t CheckExtensions = 0;
  int32_t RazorDrops = 0;
  int32_t RazorMaterial = 0;
  // Cutoffs, and those by the first move searched.
  int32_t cutoffs = 0;
  int32_t first_cutoffs = 0;
  // The quiescence search's captures tried and delta-pruned.
  int32_t DeltaTries = 0;
  int32_t DeltaCuts = 0;
};

extern SearchCounters search_counters;

// Every counter but the tables' to 0.
void reset_search_counters();

struct SearchFlags {
  // The clock or input stopped the search: every node returns at once.
  int32_t time_exit = 0;
  // The root search stopped inside its first legal move.
  int32_t first_move_aborted = 0;
  // Set while a fixed-depth search runs: neither clock nor input stops it.
  bool fixed_depth_run = false;
  // Set when "?" has been read since think started: the engine was asked
  // to move now.
  int32_t move_now_requested = 0;
  // For tests: n > 0 makes the clock run out as the n-th legal root move
  // from now on is searched, in whatever iteration; it is 0 again after that.
  int32_t clock_out_at_root_move = 0;
  // The strong search stopped because a line that changes the hands is
  // waiting: the command loop takes it in and the search begins again.
  int32_t hands_changed = 0;
};

extern SearchFlags search_flags;

}  // namespace quarlo
