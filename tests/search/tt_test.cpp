// Transposition tables: replacement, side to move, threat depth, mate
// scores relative to the node, shallow answers, the move byte.
#include <gtest/gtest.h>

#include "search_support.h"

using namespace quarlo;

namespace {

// Each test stores under the current position's hash, then reads the entry back through probe() or
// straight from slot s of the two main tables. The tables, counters, ply and side to move are
// globals, so SetUp clears what the tests count on, and TearDown restores the values they change.
class TT : public ::testing::Test {
 protected:
  void SetUp() override {
    search_position("4k3/8/8/8/8/8/8/4K3 w - -", "holding [] []");
    clear_tt();
    clear_quiescent_table();
    search_input.background_search = 0;
    ply = 0;
    search_counters.TTStores = search_counters.TTProbes = search_counters.TTHits = 0;
    // Computed once: the tests flip the side to move but leave pos.hash alone, so s stays the
    // right slot.
    s = tt_slot(pos.hash);
  }
  void TearDown() override {
    search_input.background_search = 0;
    pos.white_to_move = 1;
    ply = 0;
  }
  int probe(int32_t depth) { return probe_tt(depth, &score, &best, &threat); }
  uint32_t s = 0;
  int32_t score = 0, best = 0, threat = 0;
};

TEST_F(TT, DepthPreferredTakesEmptyAndDeeperOrEqualStores) {
  store_tt(10, -100, 100, 3, 0, 4);
  EXPECT_EQ(tt_depth_preferred[s].depth, 4);
  EXPECT_EQ(tt_always_replace[s].hash, 0u);
  store_tt(20, -100, 100, 5, 0, 2);  // shallower: the other table
  EXPECT_EQ(tt_depth_preferred[s].depth, 4);
  EXPECT_EQ(tt_always_replace[s].depth, 2);
  EXPECT_EQ(tt_always_replace[s].score, 20);
  store_tt(30, -100, 100, 6, 0, 4);  // equal depth replaces
  EXPECT_EQ(tt_depth_preferred[s].score, 30);
  EXPECT_EQ(tt_depth_preferred[s].best, 6);
  // Depth 9 would beat the stored 4, so only this flag sends the store to the other table.
  search_input.background_search = 1;  // everything goes to always-replace
  store_tt(40, -100, 100, 7, 0, 9);
  EXPECT_EQ(tt_depth_preferred[s].score, 30);
  EXPECT_EQ(tt_always_replace[s].score, 40);
  EXPECT_EQ(search_counters.TTStores, 4);
}

// Both window ends are inclusive: a score equal to alpha is an upper bound, one equal to beta a
// lower bound. The equal depths let each store replace the one before.
TEST_F(TT, BoundKindsFromTheWindow) {
  store_tt(-100, -100, 100, 1, 0, 3);
  EXPECT_EQ(probe(3), TT_UPPER);
  store_tt(50, -100, 100, 1, 0, 3);
  EXPECT_EQ(probe(3), TT_EXACT);
  store_tt(100, -100, 100, 1, 0, 3);
  EXPECT_EQ(probe(3), TT_LOWER);
  EXPECT_EQ(score, 100);
  EXPECT_EQ(best, 1);
}

TEST_F(TT, SideToMoveIsPartOfThePosition) {
  store_tt(10, -100, 100, 3, 0, 4);
  // The hash is unchanged here, so the miss has to come from the side to move.
  pos.white_to_move = 0;
  EXPECT_EQ(probe(1), TT_MISS);
  pos.white_to_move = 1;
  EXPECT_EQ(probe(1), TT_EXACT);
  EXPECT_EQ(search_counters.TTProbes, 2);
  EXPECT_EQ(search_counters.TTHits, 1);
}

// With the threat flag set, an entry of depth 4 answers only up to depth 3. A shallow answer still
// delivers its move and threat.
TEST_F(TT, ThreatAsksForOneMorePly) {
  store_tt(10, -100, 100, 3, 1, 4);
  EXPECT_EQ(probe(4), TT_SHALLOW);
  EXPECT_EQ(best, 3);
  EXPECT_EQ(threat, 1);
  EXPECT_EQ(probe(3), TT_EXACT);
  EXPECT_EQ(score, 10);
}

// Storing adds the ply and probing subtracts the current one: INF - 10 at ply 5 is kept as INF - 5
// and read at ply 3 as INF - 8. MATE_BOUND itself is not adjusted.
TEST_F(TT, MateScoresAreKeptRelativeToTheNode) {
  ply = 5;
  store_tt(INF - 10, -INF, INF, 0, 0, 2);
  EXPECT_EQ(tt_depth_preferred[s].score, INF - 5);
  ply = 3;
  EXPECT_EQ(probe(1), TT_EXACT);
  EXPECT_EQ(score, INF - 8);
  ply = 5;
  store_tt(-(INF - 10), -INF, INF, 0, 0, 2);
  EXPECT_EQ(tt_depth_preferred[s].score, -(INF - 5));
  store_tt(MATE_BOUND, -INF, INF, 0, 0, 2);
  EXPECT_EQ(tt_depth_preferred[s].score, MATE_BOUND);
}

TEST_F(TT, ShallowDepthPreferredHidesTheOtherTable) {
  store_tt(10, -100, 100, 3, 0, 8);
  search_input.background_search = 1;
  store_tt(10, -100, 100, 3, 0, 8);  // the same position, deep, in always-replace
  search_input.background_search = 0;
  // Lowered by hand, so the first table matches at depth 2 while the other holds depth 8; the
  // probe stops at the first match.
  tt_depth_preferred[s].depth = 2;
  EXPECT_EQ(probe(5), TT_SHALLOW);
}

// Cut to a byte, 300 would come back as 44, a different move.
TEST_F(TT, MoveIndexBeyondTheByteIsNoMove) {
  store_tt(10, -100, 100, 300, 0, 4);
  probe(4);
  EXPECT_EQ(best, TT_NO_MOVE);
  store_tt(10, -100, 100, 254, 0, 4);
  probe(4);
  EXPECT_EQ(best, 254);
}

TEST_F(TT, QuiescenceTableHasNoDepthAndAnUnsignedMoveByte) {
  int32_t qs = 0, qb = 0;
  EXPECT_EQ(qprobe_tt(&qs, &qb), TT_MISS);
  qstore_tt(5, 0, 100, 200);  // 200 would be negative as a signed byte
  EXPECT_EQ(qprobe_tt(&qs, &qb), TT_EXACT);
  EXPECT_EQ(qb, 200);
  EXPECT_EQ(qs, 5);
  qstore_tt(100, 0, 100, 300);
  EXPECT_EQ(qprobe_tt(&qs, &qb), TT_LOWER);
  EXPECT_EQ(qb, TT_NO_MOVE);
  qstore_tt(0, 0, 100, 1);
  EXPECT_EQ(qprobe_tt(&qs, &qb), TT_UPPER);
  // The main tables are not touched.
  EXPECT_EQ(probe(0), TT_MISS);
}

TEST_F(TT, LearnedPositionsGoIntoTheAlwaysReplaceTable) {
  const int32_t stores = search_counters.TTStores;
  store_learned(5, 1, 7, pos.hash, pos.hold_hash, INF - 3);
  EXPECT_EQ(search_counters.TTStores, stores);
  EXPECT_EQ(tt_always_replace[s].score, INF - 3);  // no mate adjustment
  // The entry stored with side 1 is found with Black to move.
  pos.white_to_move = 0;
  EXPECT_EQ(probe(5), TT_EXACT);
  EXPECT_EQ(best, 7);
  EXPECT_EQ(probe(6), TT_SHALLOW);
  clear_tt();
  EXPECT_EQ(probe(0), TT_MISS);
}

}  // namespace
