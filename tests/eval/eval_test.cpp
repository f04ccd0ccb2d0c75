/*
 * Checks the evaluation with its cache, then the material counts that make and unmake keep up to
 * date. eval() answers for the side to move while the cache holds White's view, so the sign
 * depends on who asks. The cache outlives a test, so it is reset before a score that must be
 * computed afresh.
 */
#include <gtest/gtest.h>

#include "eval/ecache.h"
#include "eval/eval.h"
#include "position/makemove.h"
#include "position/material.h"
#include "position/notation.h"
#include "support/engine.h"

using namespace quarlo;

TEST(Eval, StartPositionIsZeroForEitherSide) {
  new_game(0);
  EXPECT_EQ(eval(), 0);
  pos.white_to_move = 0;
  EXPECT_EQ(eval(), 0);
}

TEST(Eval, BeingInCheckCostsTheSideToMove) {
  new_game(0);
  set_position("4k3/8/8/8/8/8/8/r3K3 w - -");  // White in check
  ecache_reset();
  EXPECT_EQ(eval(), -CHECK_PENALTY);
  set_position("R3k3/8/8/8/8/8/8/4K3 b - -");  // Black in check
  ecache_reset();
  EXPECT_EQ(eval(), -CHECK_PENALTY);
  int32_t stored = 0;
  ASSERT_TRUE(ecache_probe(pos.hash, &stored));
  EXPECT_EQ(stored, CHECK_PENALTY);  // White's view
}

TEST(Eval, CacheAnswersTheSameBoardForTheOtherSide) {
  new_game(0);
  set_position("4k3/8/8/8/8/8/8/r3K3 w - -");
  ecache_reset();
  // A second term beside the penalty shows that the whole score changes sign for the other side,
  // not just the part for the check.
  pos.Material_outgoing = 250;
  EXPECT_EQ(eval(), 250 - CHECK_PENALTY);
  uint32_t probes = ECacheProbes, hits = ECacheHits;
  pos.white_to_move = 0;  // same board, the cached White-view score is negated
  EXPECT_EQ(eval(), -(250 - CHECK_PENALTY));
  EXPECT_EQ(ECacheProbes, probes + 1);
  EXPECT_EQ(ECacheHits, hits + 1);
  pos.Material_outgoing = 0;
  // A reset cache answers key 0 from the emptied slot 0 with score 0.
  ecache_reset();
  // Starts at a value other than 0, so the 0 below must have been written by the probe.
  int32_t s = 7;
  EXPECT_TRUE(ecache_probe(0, &s));
  EXPECT_EQ(s, 0);
}

// A capture changes the board, outgoing and hand counts by different amounts, and unmake has to
// restore all three. The drop takes back from the hand the 300 that the capture had added.
TEST(Material, CapturesPromotionsAndDrops) {
  new_game(0);
  parse_holding("holding [N] []");
  set_position("4k3/8/8/3n4/4P3/8/8/4K3 w - -");
  const int32_t m0 = pos.Material;
  Move m;
  ASSERT_TRUE(find_move("e4d5", &m));
  Move one[1] = {m};
  make(one, 0);
  EXPECT_EQ(pos.Material - m0, 500);
  EXPECT_EQ(pos.Material_outgoing, 250);
  EXPECT_EQ(pos.white_hand_value, 300);
  unmake(one, 0);
  EXPECT_EQ(pos.Material, m0);
  EXPECT_EQ(pos.Material_outgoing, 0);
  EXPECT_EQ(pos.white_hand_value, 0);
  ASSERT_TRUE(find_move("N@a3", &m));
  one[0] = m;
  make(one, 0);
  EXPECT_EQ(pos.Material, m0);
  EXPECT_EQ(pos.Material_outgoing, 0);
  EXPECT_EQ(pos.white_hand_value, -300);
  unmake(one, 0);
  // A promoted queen, when captured, sends a pawn.
  set_position("1k6/P7/8/8/8/8/8/4K3 w - -");
  ply = 0;
  ASSERT_TRUE(find_move("a7a8q", &m));
  ASSERT_TRUE(record_move(m, "a7a8q"));
  // Cleared after the promotion, so that -100 and -80 come from Black's capture alone.
  pos.Material_outgoing = 0;
  pos.black_hand_value = 0;
  ASSERT_TRUE(find_move("b8a8", &m));
  one[0] = m;
  make(one, 0);
  EXPECT_EQ(pos.Material_outgoing, -100);
  EXPECT_EQ(pos.black_hand_value, -80);
  unmake(one, 0);
}
