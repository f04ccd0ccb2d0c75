// What a search counts: reset as a search starts, printed by the
// statistics. One global value: each counter keeps a fixed address, so the
// hot paths count as cheaply as with separate globals.
#pragma once
#include <cstdint>

namespace quarlo {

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

}  // namespace quarlo
