// The search statistics printed after the engine's moves.
#pragma once
#include <cstdint>

namespace quarlo {

// "NPS: ..." for a search that took elapsed_ms of processor time.
void print_nps(int64_t elapsed_ms);
// Node count with its quiescence share, NPS, cache, table, pruning and
// ordering figures of the search just finished.
void print_search_counters(int64_t elapsed_ms);
// The whole block: the counters, then material, evaluation and keys.
void print_statistics_block(int64_t elapsed_ms);
// qnodes as a percentage of nodes (0 before any node).
double qnode_share();

}  // namespace quarlo
