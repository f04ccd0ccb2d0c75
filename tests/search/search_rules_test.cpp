// Rules of the main search node: mate and stalemate scores as stored, the
// threat bit of a forced move, where the null move is tried, the fifty-move
// rule, and the time test that every 4096 nodes may stop the search.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/input.h"
#include "search/poll.h"
#include "search_support.h"

using namespace quarlo;

namespace {

// Drives search() and time_check() directly from hand-set global state. Node tests call prepare(),
// which resets counters, ordering and pv and sets iteration 2, the wanted ply and a fixed-depth
// run; they then search, inspect the stored entry or the counters, and call done() to restore the
// flag and ply. The time tests use a fixture instead, which queues input text and sets the node
// count so that a single call reaches the polling code.
void prepare(const char* fen, int32_t at_ply) {
  search_position(fen, "holding [] []");
  reset_search_counters();
  reset_ordering();
  std::memset(pv, 0, sizeof pv);
  i_depth = 2;
  ply = at_ply;
  search_flags.fixed_depth_run = true;
}

void done() {
  search_flags.fixed_depth_run = false;
  ply = 0;
}

// Looks up the current pos.hash, so it finds the searched node only once search() has taken back
// all its moves.
const TTEntry& entry() { return tt_depth_preferred[tt_slot(pos.hash)]; }

TEST(SearchNode, MateAtPlyThreeIsStoredAsMinusInf) {
  prepare("R5k1/5ppp/8/8/8/8/5PPP/6K1 b - -", 3);
  // The returned score counts the ply (3 - INF), while the stored one leaves it out, so the entry
  // stays valid when the position is reached at another ply.
  EXPECT_EQ(search(-INF, INF, 2, 0), 3 - INF);
  EXPECT_EQ(entry().score, -INF);
  done();
}

TEST(SearchNode, StalemateIsZeroStoredWithMoveZero) {
  prepare("7k/8/8/8/8/1q6/8/K7 w - -", 2);
  EXPECT_EQ(search(-100, 100, 2, 0), 0);
  EXPECT_EQ(entry().best, 0);
  EXPECT_EQ(entry().score, 0);
  done();
}

TEST(SearchNode, ASingleLegalMoveMarksAThreat) {
  // The king in the corner has one move.
  prepare("6k1/8/8/8/8/8/r7/7K w - -", 2);
  // The rook on a2 covers g2 and h2, which leaves only g1.
  search(-INF, INF, 2, 0);
  EXPECT_EQ(entry().flags & 2u, 2u);
  done();
}

TEST(SearchNode, NullMoveOnlyWhenAllowed) {
  prepare("4k3/pppppppp/8/8/8/8/PPPPPPPP/4K3 w - -", 2);
  search(-50, 50, 1, 0);
  EXPECT_EQ(search_counters.NTries, 1);
  reset_search_counters();
  // Without this, the entry stored by the first search could answer the second one, and the zero
  // count would prove nothing.
  clear_tt();
  search(-50, 50, 1, 1);  // below a null move
  EXPECT_EQ(search_counters.NTries, 0);
  reset_search_counters();
  clear_tt();
  prepare("4k3/8/8/8/8/8/8/r3K3 w - -", 2);  // in check: extended to depth 1
  search(-50, 50, 0, 0);
  EXPECT_EQ(search_counters.NTries, 0);
  done();
}

TEST(SearchNode, FiftyMovesMakeANodeWithMovesADraw) {
  prepare("4k3/8/8/8/8/8/8/R3K3 w - -", 2);
  pos.fifty = 101;
  // White is a rook up, so a score of 0 can only come from the fifty-move counter.
  EXPECT_EQ(search(-INF, INF, 2, 0), 0);
  EXPECT_GT(search_counters.nodes, 0);  // its moves were searched first
  done();
}

// Starts each test at a node count where the test is due, with a full time budget, so that only
// what the test changes can stop the search. TearDown clears the flags and queued text because
// they are global.
class TimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    search_position("4k3/8/8/8/8/8/8/4K3 w - -", "holding [] []");
    search_input.xboard_on = 1;
    search_counters.nodes = 4096;
    search_flags.time_exit = 0;
    search_input.time_for_move = BACKGROUND_BUDGET;
    search_start_time = wall_now();
  }
  void TearDown() override {
    search_input.xboard_on = 0;
    search_input.background_search = 0;
    search_input.partner_sitting = 0;
    search_flags.time_exit = 0;
    input_use_text("");
  }
};

TEST_F(TimeTest, QuestionMarkStopsFromTheSecondIteration) {
  input_use_text("?\n?\n");
  i_depth = 1;
  EXPECT_EQ(time_check(), 0);  // taken, without effect
  EXPECT_EQ(search_flags.time_exit, 0);
  i_depth = 2;
  // The first call took only the question mark, so its newline must be removed before the second
  // one is at the front.
  EXPECT_EQ(input_get(), '\n');
  EXPECT_EQ(time_check(), 1);
  EXPECT_EQ(search_flags.time_exit, 1);
  EXPECT_EQ(input_peek(), '\n');  // the rest of the line is the loop's
}

TEST_F(TimeTest, OnlyEvery4096Nodes) {
  input_use_text("?\n");
  i_depth = 3;
  search_counters.nodes = 4097;
  EXPECT_EQ(time_check(), 0);
  EXPECT_EQ(input_peek(), '?');
}

TEST_F(TimeTest, DotPrintsTheStatusLine) {
  input_use_text(".\nnew\n");
  i_depth = 3;
  output_capture_begin();
  EXPECT_EQ(time_check(), 0);
  const std::string text = output_capture_end();
  EXPECT_EQ(text.rfind("stat01: ", 0), 0u) << text;
  EXPECT_NE(text.find(" 4096 3 0 0\n"), std::string::npos) << text;
  // Unlike the question mark, the dot is taken together with its newline, so the next command is
  // at the front.
  EXPECT_EQ(input_peek(), 'n');
}

TEST_F(TimeTest, OtherInputStopsOnlyABackgroundSearch) {
  input_use_text("e2e4\n");
  i_depth = 3;
  EXPECT_EQ(time_check(), 0);
  // The move stays queued in both cases, so whoever reads input next still gets it.
  EXPECT_EQ(input_peek(), 'e');
  search_input.background_search = 1;
  EXPECT_EQ(time_check(), 1);
  EXPECT_EQ(input_peek(), 'e');
}

TEST_F(TimeTest, PartnerSittingShieldsOnlyTheEnginesOwnSearch) {
  search_input.partner_sitting = 1;
  i_depth = 3;
  input_use_text("?\n");
  EXPECT_EQ(time_check(), 0);
  // In a background search the flag no longer shields, and waiting input stops it as usual.
  search_input.background_search = 1;
  input_use_text("e2e4\n");
  EXPECT_EQ(time_check(), 1);
}

TEST_F(TimeTest, TheClockStopsFromTheSecondIteration) {
  // A zero budget is used up at once, yet iteration 1 is still not cut off.
  search_input.time_for_move = 0;
  i_depth = 1;
  EXPECT_EQ(time_check(), 0);
  i_depth = 2;
  EXPECT_EQ(time_check(), 1);
}

TEST_F(TimeTest, ConsoleSearchesAreNeverInterrupted) {
  search_input.xboard_on = 0;
  search_input.background_search = 1;
  i_depth = 3;
  input_use_text("?\n");
  // With xboard_on at 0 the input is not even read, although a background search would otherwise
  // stop for it.
  EXPECT_EQ(poll_input(), 0);
  EXPECT_EQ(input_peek(), '?');
}

}  // namespace
