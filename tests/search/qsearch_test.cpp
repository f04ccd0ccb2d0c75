// Quiescence search: depth limit, king capture, delta pruning, stand pat,
// and how its nodes are counted.
#include <gtest/gtest.h>

#include "eval/eval.h"
#include "position/movegen.h"
#include "search/qsearch.h"
#include "search_support.h"

using namespace quarlo;

namespace {

int32_t run_qsearch(const char* fen, int32_t alpha, int32_t beta, int32_t depth) {
  search_position(fen, "holding [] []");
  reset_search_counters();
  reset_ordering();
  i_depth = 1;
  ply = 1;
  loudnesses = 1;
  const int32_t score = qsearch(alpha, beta, depth);
  loudnesses = 0;
  return score;
}

TEST(Quiescence, DepthZeroIsTheEvaluationAndNoNode) {
  const int32_t score = run_qsearch("4k3/8/8/3p4/4P3/8/8/4K3 w - -", -INF, INF, 0);
  EXPECT_EQ(score, eval());
  EXPECT_EQ(search_counters.qnodes, -1);
  EXPECT_EQ(search_counters.nodes, 0);
  EXPECT_EQ(search_counters.DeltaTries, 0);
}

TEST(Quiescence, TakingTheKingIsWorth50000) {
  EXPECT_EQ(run_qsearch("4k3/8/8/8/8/8/8/4R1K1 w - -", -INF, INF, 3), KING_CAPTURE_SCORE);
  EXPECT_EQ(search_counters.nodes, 0);
}

TEST(Quiescence, WithoutCapturesItIsStandPatEvenBelowAlpha) {
  EXPECT_EQ(run_qsearch("4k3/8/8/8/8/8/8/4K3 w - -", 100, 200, 3), 0);
  EXPECT_EQ(run_qsearch("4k3/8/8/8/8/8/8/4K3 w - -", -200, -100, 3), 0);  // stand pat cuts
}

TEST(Quiescence, DeltaPruningSparesPromotions) {
  // A pawn (2 x 100) is pruned once alpha is more than 400 above stand pat.
  run_qsearch("4k3/8/8/3p4/4P3/8/8/4K3 w - -", 401, 1000, 3);
  EXPECT_EQ(search_counters.DeltaTries, 1);
  EXPECT_EQ(search_counters.DeltaCuts, 1);
  EXPECT_EQ(search_counters.nodes, 0);
  run_qsearch("4k3/8/8/3p4/4P3/8/8/4K3 w - -", 400, 1000, 3);
  EXPECT_EQ(search_counters.DeltaCuts, 0);
  EXPECT_EQ(search_counters.nodes, 2);
  // Capturing promotions are searched whatever the margin.
  run_qsearch("2r1k3/1P6/8/8/8/8/8/4K3 w - -", 5000, 6000, 3);
  EXPECT_EQ(search_counters.DeltaCuts, 0);
  EXPECT_GE(search_counters.nodes, 4);
}

TEST(Quiescence, LegalCapturesCountTwoNodesIllegalOnesOne) {
  run_qsearch("4k3/8/8/8/8/3p4/4B3/4K3 w - -", -INF, INF, 3);
  EXPECT_EQ(search_counters.nodes, 2);
  EXPECT_EQ(search_counters.qnodes, 2);
  // The bishop is pinned: its capture lets the rook take the king.
  run_qsearch("4r1k1/8/8/8/8/3p4/4B3/4K3 w - -", -INF, INF, 3);
  EXPECT_EQ(search_counters.nodes, 1);
  EXPECT_EQ(search_counters.qnodes, 1);
}

TEST(Quiescence, ResultsAreStoredAndFound) {
  run_qsearch("4k3/8/8/3p4/4P3/8/8/4K3 w - -", -INF, INF, 3);
  const int32_t stores = search_counters.TTStores;
  EXPECT_GT(stores, 0);
  int32_t s = 0, b = 0;
  EXPECT_NE(qprobe_tt(&s, &b), TT_MISS);
}

}  // namespace
