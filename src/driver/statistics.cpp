/*
 * Prints figures taken from the search counters and the current position. The larger reports are
 * built on the smaller ones: the full block prints the counters, and these print the speed line.
 * The counters are only read here, so they must still hold the finished search when a report is
 * asked for.
 */
#include "driver/statistics.h"

#include "eval/ecache.h"
#include "eval/eval.h"
#include "platform/output.h"
#include "position/material.h"
#include "position/position.h"
#include "search/search.h"
#include "search/tt.h"

namespace quarlo {

namespace {
// The added 1 keeps an unused counter from dividing by zero, at the price of a slightly low
// figure: 0 of 0 gives 0, 50 of 99 gives 50.
inline double rate(double part, double whole) { return part * 100.0 / (whole + 1.0); }
}  // namespace

double qnode_share() {
  const SearchCounters& c = search_counters;
  if (c.nodes == 0) return 0.0;
  return static_cast<double>(c.qnodes) * 100.0 / static_cast<double>(c.nodes);
}

void print_nps(int64_t elapsed_ms) {
  if (elapsed_ms == 0) {
    out("NPS: N/A\n");
    return;
  }
  // For example, 3000 nodes in 1500 ms give 2000 per second.
  const double seconds = static_cast<double>(elapsed_ms) * 0.001;
  out("NPS: %ld\n", static_cast<long>(static_cast<double>(search_counters.nodes) / seconds));
}

void print_search_counters(int64_t elapsed_ms) {
  const SearchCounters& c = search_counters;
  out("\nNodes: %ld (%0.2f%% qnodes)\n", static_cast<long>(c.nodes), qnode_share());
  print_nps(elapsed_ms);
  ecache_report();
  out("TTStores : %ld TTProbes : %ld   TTHits : %ld   HitRate : %f%%\n", static_cast<long>(c.TTStores),
      static_cast<long>(c.TTProbes), static_cast<long>(c.TTHits), rate(c.TTHits, c.TTProbes));
  out("NTries : %d  NCuts : %d  CutRate : %f%%  TExt: %d\n", c.NTries, c.NCuts, rate(c.NCuts, c.NTries), c.TExt);
  out("DeltaTries : %d  DeltaCuts : %d  CutRate : %f%%\n", c.DeltaTries, c.DeltaCuts, rate(c.DeltaCuts, c.DeltaTries));
  out("Check extensions: %ld  Razor drops : %ld  Razor Material : %ld\n", static_cast<long>(c.CheckExtensions),
      static_cast<long>(c.RazorDrops), static_cast<long>(c.RazorMaterial));
  out("Move ordering : %f%%\n", rate(c.first_cutoffs, c.cutoffs));
}

void print_statistics_block(int64_t elapsed_ms) {
  print_search_counters(elapsed_ms);
  // Evaluated after the counters are out, so nothing this call counts can show in them.
  const int32_t e = eval();
  out("Material score: %d   Eval : %d  White hand: %d  Black hand : %d\n", pos.Material, e, pos.white_hand_value,
      pos.black_hand_value);
  out("Hash : %X  HoldHash : %X\n", pos.hash, pos.hold_hash);
}

}  // namespace quarlo
