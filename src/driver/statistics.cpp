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
inline double rate(double part, double whole) { return part * 100.0 / (whole + 1.0); }
}  // namespace

double qnode_share() {
  if (nodes == 0) return 0.0;
  return static_cast<double>(qnodes) * 100.0 / static_cast<double>(nodes);
}

void print_nps(int64_t elapsed_ms) {
  if (elapsed_ms == 0) {
    out("NPS: N/A\n");
    return;
  }
  out("NPS: %ld\n", static_cast<long>(static_cast<double>(nodes) / (static_cast<double>(elapsed_ms) * 0.001)));
}

void print_search_counters(int64_t elapsed_ms) {
  out("\nNodes: %ld (%0.2f%% qnodes)\n", static_cast<long>(nodes), qnode_share());
  print_nps(elapsed_ms);
  ecache_report();
  out("TTStores : %ld TTProbes : %ld   TTHits : %ld   HitRate : %f%%\n", static_cast<long>(TTStores),
      static_cast<long>(TTProbes), static_cast<long>(TTHits), rate(TTHits, TTProbes));
  out("NTries : %d  NCuts : %d  CutRate : %f%%  TExt: %d\n", NTries, NCuts, rate(NCuts, NTries), TExt);
  out("DeltaTries : %d  DeltaCuts : %d  CutRate : %f%%\n", DeltaTries, DeltaCuts, rate(DeltaCuts, DeltaTries));
  out("Check extensions: %ld  Razor drops : %ld  Razor Material : %ld\n", static_cast<long>(CheckExtensions),
      static_cast<long>(RazorDrops), static_cast<long>(RazorMaterial));
  out("Move ordering : %f%%\n", rate(first_cutoffs, cutoffs));
}

void print_statistics_block(int64_t elapsed_ms) {
  print_search_counters(elapsed_ms);
  const int32_t e = eval();
  out("Material score: %d   Eval : %d  White hand: %d  Black hand : %d\n", pos.Material, e, pos.white_hand_value,
      pos.black_hand_value);
  out("Hash : %X  HoldHash : %X\n", pos.hash, pos.hold_hash);
}

}  // namespace quarlo
