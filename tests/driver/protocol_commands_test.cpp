// Protocol settings and console commands, through the command loop's
// dispatch (lines as the interface or a person would type them).
#include <gtest/gtest.h>

#include <cstring>

#include "driver/console.h"
#include "driver/driver_support.h"
#include "driver/loop.h"
#include "driver/xboard.h"
#include "search/search.h"
#include "search/search_support.h"
#include "search/tt.h"

using namespace quarlo;

namespace {

// Every test runs against the same global settings, modes and search counters, so the fixture puts
// the controls, ratings and output modes back both before and after each one. Pondering is only
// put back to on in TearDown, since "easy" in one test would otherwise carry over to the next.
class Commands : public ::testing::Test {
 protected:
  void SetUp() override {
    search_once();
    reset_time_control();
    reset_ratings();
    modes.xboard_on = 0;
    modes.post_on = 0;
  }
  void TearDown() override {
    reset_time_control();
    reset_ratings();
    modes.xboard_on = 0;
    modes.post_on = 0;
    modes.ponder_on = 1;
  }
};

// The lines build on each other: each expectation relies on what the earlier commands left in the
// settings. "st" takes seconds and stores hundredths, so 5 becomes 500, and a following "level"
// sets that back to 0.
TEST_F(Commands, LevelSetsTheControlAndClearsTheFixedTime) {
  say("st 5");
  EXPECT_EQ(settings.fixed_move_time, 500);
  say("level 40 5 0");
  EXPECT_EQ(settings.tc_moves, 40);
  EXPECT_EQ(settings.tc_minutes, 5);
  EXPECT_EQ(settings.tc_increment, 0);
  EXPECT_EQ(settings.fixed_move_time, 0);
  say("level 0 2 12");
  EXPECT_EQ(settings.tc_moves, 0);
  EXPECT_EQ(settings.tc_minutes, 2);
  EXPECT_EQ(settings.tc_increment, 12);
  say("level 0 2:30 12");
  EXPECT_EQ(settings.tc_minutes, 2);
  EXPECT_EQ(settings.tc_seconds, 30);
  EXPECT_EQ(settings.tc_increment, 12);
  say("level 60");  // missing numbers keep their values
  EXPECT_EQ(settings.tc_moves, 60);
  EXPECT_EQ(settings.tc_minutes, 2);
  EXPECT_EQ(settings.tc_seconds, 30);
  say("level 0 3 0");  // a base in whole minutes has no seconds
  EXPECT_EQ(settings.tc_minutes, 3);
  EXPECT_EQ(settings.tc_seconds, 0);
  // This number is past even 64 bits, so reading it has to stop at the limit and not wrap round
  // before it is stored.
  say("level 1 99999999999999999999 3");  // kept within range
  EXPECT_EQ(settings.tc_minutes, INT32_MAX);
  say("st 99999999999");
  EXPECT_EQ(settings.fixed_move_time, INT32_MAX);
  // Without a number "st" leaves the stored time alone, here still the limit from the line before.
  say("st");
  EXPECT_EQ(settings.fixed_move_time, INT32_MAX);
}

// A rating of 0 stands for unknown and becomes 2000. The engine's rating comes first, and a
// missing second number keeps the opponent's 1850.
TEST_F(Commands, RatingsWithTheirDefault) {
  say("rating 0 1850");
  EXPECT_EQ(settings.engine_rating, 2000);
  EXPECT_EQ(settings.opponent_rating, 1850);
  say("rating 2100");
  EXPECT_EQ(settings.engine_rating, 2100);
  EXPECT_EQ(settings.opponent_rating, 1850);
  say("new");
  EXPECT_EQ(settings.engine_rating, 2000);
  EXPECT_EQ(settings.opponent_rating, 2000);
}

// At the console a second "post" switches the output off again; under xboard a repeated "post"
// must leave it on, so only "nopost" ends it.
TEST_F(Commands, PostTogglesAtTheConsoleAndSetsUnderXboard) {
  say("post");
  EXPECT_EQ(modes.post_on, 1);
  say("post");
  EXPECT_EQ(modes.post_on, 0);
  modes.xboard_on = 1;
  say("post");
  say("post");
  EXPECT_EQ(modes.post_on, 1);
  say("nopost");
  EXPECT_EQ(modes.post_on, 0);
  say("easy");
  EXPECT_EQ(modes.ponder_on, 0);
  say("hard");
  EXPECT_EQ(modes.ponder_on, 1);
}

// Both keys and the first table entry are spoiled on purpose, so the values expected afterwards
// can only come from the command's own work.
TEST_F(Commands, VariantRecomputesTheKeyAndClearsTheTables) {
  new_game(0);
  pos.hold_hash = 0x1234u;
  pos.hash ^= 0x55u;
  std::memset(tt_depth_preferred, 0xAB, sizeof(TTEntry));
  say("variant crazyhouse");
  EXPECT_EQ(pos.hash, compute_hash());
  EXPECT_EQ(pos.hold_hash, HOLD_HASH_START);
  EXPECT_EQ(tt_depth_preferred[0].hash, 0u);
}

TEST_F(Commands, PingRepliesWithItsNumber) {
  EXPECT_EQ(say("ping 42"), "pong 42\n");
  EXPECT_EQ(say("ping -3"), "pong -3\n");
}

TEST_F(Commands, HelpBlock) {
  const std::string rule = "-------------------------------------------------";
  const std::string help = say("help");
  // Searching backwards from position 0 can match only at the start, so this checks the opening of
  // the block and not just that it occurs somewhere.
  EXPECT_EQ(help.rfind("\n" + rule + "\n\ndiagram/d:    toggle diagram display\n", 0), 0u) << help;
  EXPECT_NE(help.find("  a -> moves to TC (0 if using an ICS style TC)\n"), std::string::npos);
  EXPECT_NE(help.find("nps:          outputs Quarlo's NPS in search\n"), std::string::npos);
  const std::string tail = "proof:        try to prove or disprove the current pos\n\n" + rule + "\n\n";
  EXPECT_EQ(help.substr(help.size() - tail.size()), tail);
  size_t lines = 0;
  for (char c : help) lines += c == '\n';
  EXPECT_EQ(lines, 25u);  // 19 text lines and two rules framed by blank lines
}

TEST_F(Commands, LicenceTexts) {
  const std::string w = say("warranty");
  EXPECT_NE(w.find("  BECAUSE THE PROGRAM IS LICENSED FREE OF CHARGE, THERE IS NO WARRANTY"), std::string::npos);
  EXPECT_NE(w.find("  IN NO EVENT UNLESS REQUIRED BY APPLICABLE LAW"), std::string::npos);
  const std::string d = say("distribution");
  EXPECT_NE(d.find("  You may copy and distribute verbatim copies of the Program's"), std::string::npos);
  EXPECT_EQ(say("proof"), "Illegal move: proof\n");
}

TEST_F(Commands, NodesAndNpsOfTheLastSearch) {
  search_counters.nodes = 3000000000LL;  // past 32 bits, as a long analysis gets
  search_counters.qnodes = 1500000000LL;
  EXPECT_EQ(say("nodes"), "Number of nodes: 3000000000 (50.00% qnodes)\n");
  // The clock counts milliseconds: 2500 - 1000 is 1.5 seconds, and 3000000000 nodes over 1.5 give
  // 2000000000. The qnodes are not added on top.
  search_clock_start = 1000;
  search_clock_end = 2500;
  EXPECT_EQ(say("nps"), "NPS: 2000000000\n");
  // Equal start and end times leave nothing to divide by, hence N/A in place of a number.
  search_clock_end = 1000;
  EXPECT_EQ(say("nps"), "NPS: N/A\n");
  // With no nodes at all the share is printed as 0.00%, not as the result of 0 / 0.
  search_counters.nodes = search_counters.qnodes = 0;
  EXPECT_EQ(say("nodes"), "Number of nodes: 0 (0.00% qnodes)\n");
}

}  // namespace
