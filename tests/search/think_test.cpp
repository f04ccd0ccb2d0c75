// The move driver: time for the move, the end of the game it notes, and the
// decisions to sit, tell the partner, or resign.
#include <gtest/gtest.h>

#include "driver/xboard.h"
#include "platform/input.h"
#include "search_support.h"

using namespace quarlo;

namespace {

class Think : public ::testing::Test {
 protected:
  void SetUp() override { reset_time_control(); }
  void TearDown() override {
    reset_time_control();
    xboard_on = post_on = 0;
    background_search = 0;
    partner_sitting = partner_dead = 0;
    sit_mode = 0;
    input_use_text("");
  }
  Move run(std::string* text = nullptr) {
    output_capture_begin();
    Move m = think();
    std::string s = output_capture_end();
    if (text) *text = s;
    return m;
  }
};

constexpr const char* MATE_IN_ONE = "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - -";
// Whatever White plays, a rook dropped on the h-file mates.
constexpr const char* MATED_NEXT = "8/8/8/8/8/6p1/P4k2/7K w - -";

TEST_F(Think, TimeForTheMove) {
  search_position(MATE_IN_ONE, "holding [] []");
  tc_minutes = 2;
  run();
  EXPECT_EQ(search_input.time_for_move, 200);
  partner_sitting = 1;
  run();
  EXPECT_EQ(search_input.time_for_move, 70);
  fixed_move_time = 500;
  run();
  EXPECT_EQ(search_input.time_for_move, 500);
}

TEST_F(Think, MateInOneIsPlayedAndNotesTheResult) {
  search_position(MATE_IN_ONE, "holding [] []");
  std::string text;
  const Move m = run(&text);
  EXPECT_EQ(m.from_square, sq(0, 0));
  EXPECT_EQ(m.to_square, sq(0, 7));
  EXPECT_EQ(game_state, 3);
  EXPECT_EQ(text.rfind("Material_outgoing:0\nroot_to_move:0\n", 0), 0u) << text;
  // Console mode: thinking lines from the second iteration on.
  EXPECT_NE(text.find("\n 2  999998 "), std::string::npos) << text;
  EXPECT_EQ(text.find("\n 1 "), std::string::npos) << text;

  search_position("r5k1/5ppp/8/8/8/8/5PPP/6K1 b - -", "holding [] []");
  run();
  EXPECT_EQ(game_state, 2);
}

TEST_F(Think, ALongerMateIsAnnouncedToThePartnerInXboardModeWithPost) {
  search_position("2r3k1/5ppp/8/8/8/8/5PPP/3R2K1 w - -", "holding [R] []");
  xboard_on = post_on = 1;
  std::string text;
  run(&text);
  EXPECT_NE(text.find("tellics ptell Mate in 2, give him no more pieces.\n"), std::string::npos) << text;
  EXPECT_EQ(game_state, 0);  // only a mate with this move ends the game here
  // Mate in one ends the game instead of being announced.
  search_position(MATE_IN_ONE, "holding [] []");
  xboard_on = post_on = 1;
  run(&text);
  EXPECT_EQ(text.find("tellics ptell Mate in"), std::string::npos) << text;
}

TEST_F(Think, NoLegalMoveGivesTheEmptyMove) {
  search_position("7k/8/8/8/8/1q6/8/K7 w - -", "holding [] []");
  EXPECT_TRUE(is_null_move(run()));
  EXPECT_EQ(game_state, 1);
}

TEST_F(Think, MatedWithinThreePliesItSitsAndTellsThePartner) {
  search_position(MATED_NEXT, "holding [] [r]");
  fixed_move_time = 30;
  std::string text;
  const Move m = run(&text);
  EXPECT_FALSE(is_null_move(m));
  EXPECT_EQ(sit_mode, 1);
  EXPECT_NE(text.find("tellics ptell I'll have to sit...(dead)\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("resign"), std::string::npos);

  search_position(MATED_NEXT, "holding [] [r]");
  fixed_move_time = 30;
  partner_dead = 1;
  run(&text);
  EXPECT_EQ(sit_mode, 1);
  EXPECT_NE(text.find("tellics kibitz Both players dead...resigning...\ntellics resign\n"), std::string::npos)
      << text;
}

TEST_F(Think, PonderingOnTheOpponentsTroubleDoesNotMakeItSit) {
  search_position(MATED_NEXT, "holding [] [r]");
  comp_color = 0;  // the engine is Black; White, to move, is lost
  xboard_on = 1;
  background_search = 1;
  fixed_move_time = 30;
  // A background search runs until input arrives; end of input is input.
  input_use_text("");
  input_get();
  std::string text;
  run(&text);
  EXPECT_EQ(sit_mode, 0);
  EXPECT_EQ(text.find("I'll have to sit"), std::string::npos) << text;
  EXPECT_EQ(game_state, 0);
}

TEST_F(Think, ABackgroundSearchWithInputWaitingEndsAtOnce) {
  search_position(MATE_IN_ONE, "holding [] []");
  xboard_on = 1;
  background_search = 1;
  input_use_text("e2e4\n");
  std::string text;
  EXPECT_TRUE(is_null_move(run(&text)));
  EXPECT_EQ(text, "");
  EXPECT_EQ(input_peek(), 'e');
}

}  // namespace
