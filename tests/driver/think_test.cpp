// The move driver: time for the move, the end of the game it notes, and the
// decisions to sit, tell the partner, or resign.
#include <gtest/gtest.h>

#include <vector>

#include "driver/driver_support.h"
#include "driver/think.h"
#include "driver/xboard.h"
#include "platform/input.h"
#include "position/attack.h"
#include "position/makemove.h"
#include "position/notation.h"
#include "search/search_support.h"

using namespace quarlo;

namespace {

class Think : public ::testing::Test {
 protected:
  void SetUp() override { reset_time_control(); }
  void TearDown() override {
    reset_time_control();
    modes.xboard_on = modes.post_on = 0;
    modes.background_search = 0;
    partner.partner_sitting = partner.partner_dead = partner.partner_known = 0;
    modes.sit_mode = 0;
    modes.force_on = 0;
    search_flags.clock_out_at_root_move = 0;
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
  settings.tc_minutes = 2;
  run();
  EXPECT_EQ(search_input.time_for_move, 200);
  partner.partner_sitting = 1;
  run();
  EXPECT_EQ(search_input.time_for_move, 70);
  settings.fixed_move_time = 500;
  run();
  EXPECT_EQ(search_input.time_for_move, 500);
}

// The budget from the commands that set the control and the clock, each
// case from a new game.
TEST_F(Think, TheBudgetCountsTheBaseSecondsAndIsBoundedByTheClock) {
  struct Case {
    std::vector<const char*> lines;
    int32_t budget;
  };
  const Case table[] = {
      {{"level 0 2 0"}, 200},
      {{"level 0 0:30 0"}, 50},
      {{"level 40 2:30 0"}, 250},
      {{"level 0 2 12"}, 200},  // the increment plays no part
      // Clocks above and below ten budgets.
      {{"level 0 2 0", "time 12000"}, 200},
      {{"level 0 2 0", "time 2000"}, 200},
      {{"level 0 2 0", "time 1990"}, 199},
      {{"level 0 2 0", "time 30"}, 3},
      {{"level 0 2 12", "time 500"}, 50},
      {{"level 0 2 0", "time 5"}, 1},
      {{"level 0 2 0", "time -40"}, 1},
      {{"level 0 0:30 0", "time 3000"}, 50},
      // The start-up clock says nothing: an hour's base is not cut to 300.
      {{"level 0 60 0"}, 6000},
      // "new" forgets the clock of the last game.
      {{"level 0 2 0", "time 30", "new"}, 200},
      // The partner sitting caps what the clock leaves.
      {{"level 0 2 0", "ptell dead"}, 70},
      {{"level 0 2 0", "time 300", "ptell dead"}, 30},
      // A fixed time per move stays as it is.
      {{"level 0 2 0", "time 30", "st 5"}, 500},
  };
  for (const Case& c : table) {
    say("new");
    std::string text;
    for (const char* line : c.lines) {
      say(line);
      text += std::string(line) + "; ";
    }
    EXPECT_EQ(move_budget(), c.budget) << text;
  }
  modes.background_search = 1;
  EXPECT_EQ(move_budget(), BACKGROUND_BUDGET);
  modes.background_search = 0;
  say("new");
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
  modes.xboard_on = modes.post_on = 1;
  std::string text;
  run(&text);
  EXPECT_NE(text.find("tellics ptell Mate in 2, give him no more pieces.\n"), std::string::npos) << text;
  EXPECT_EQ(game_state, 0);  // only a mate with this move ends the game here
  // Mate in one ends the game instead of being announced.
  search_position(MATE_IN_ONE, "holding [] []");
  modes.xboard_on = modes.post_on = 1;
  run(&text);
  EXPECT_EQ(text.find("tellics ptell Mate in"), std::string::npos) << text;
}

TEST_F(Think, NoLegalMoveGivesTheEmptyMove) {
  search_position("7k/8/8/8/8/1q6/8/K7 w - -", "holding [] []");
  EXPECT_TRUE(is_null_move(run()));
  EXPECT_EQ(game_state, 1);
}

TEST_F(Think, MatedWithinThreePliesItSitsAndTellsThePartner) {
  struct Case {
    int32_t known, dead;
    int32_t sit;
    const char* told;  // nullptr: nothing about sitting or resigning
  };
  const Case table[] = {
      {1, 0, SIT_OWN, "tellics ptell I'll have to sit...(dead)\n"},
      // Nobody to send pieces: it plays on.
      {0, 0, 0, nullptr},
      // Both boards lost: it resigns, with a partner at hand or not.
      {1, 1, SIT_OWN, "tellics kibitz Both players dead...resigning...\ntellics resign\n"},
      {0, 1, SIT_OWN, "tellics kibitz Both players dead...resigning...\ntellics resign\n"},
  };
  for (const Case& c : table) {
    search_position(MATED_NEXT, "holding [] [r]");
    partner.partner_known = c.known;
    partner.partner_dead = c.dead;
    settings.fixed_move_time = 30;
    std::string text;
    const Move m = run(&text);
    const std::string label = "known " + std::to_string(c.known) + " dead " + std::to_string(c.dead);
    EXPECT_FALSE(is_null_move(m)) << label;
    EXPECT_EQ(modes.sit_mode, c.sit) << label;
    if (c.told) {
      EXPECT_NE(text.find(c.told), std::string::npos) << label << text;
    } else {
      EXPECT_EQ(text.find("sit..."), std::string::npos) << label << text;
      EXPECT_EQ(text.find("resign"), std::string::npos) << label << text;
      EXPECT_EQ(game_state, 0) << label;  // the game goes on
    }
    if (c.told && !c.dead) {
      EXPECT_EQ(text.find("resign"), std::string::npos) << label;
    }
  }
}

TEST_F(Think, AnOwnSitLookedAtAgainIsNotToldTwice) {
  search_position(MATED_NEXT, "holding [] [r]");
  partner.partner_known = 1;
  settings.fixed_move_time = 30;
  modes.sit_mode = SIT_OWN;
  std::string text;
  run(&text);
  EXPECT_EQ(modes.sit_mode, SIT_OWN);
  EXPECT_EQ(text.find("sit..."), std::string::npos) << text;
  EXPECT_NE(text.find("Material_outgoing:"), std::string::npos) << text;  // it did search
  // Once the reason is gone, so is the sit.
  search_position("4k3/8/8/8/8/8/4P3/4K3 w - -", "holding [] []");
  partner.partner_known = 1;
  settings.fixed_move_time = 30;
  modes.sit_mode = SIT_OWN;
  EXPECT_FALSE(is_null_move(run(&text)));
  EXPECT_EQ(modes.sit_mode, 0);
  EXPECT_EQ(text.find("tellics"), std::string::npos) << text;
}

TEST_F(Think, PonderingOnTheOpponentsTroubleDoesNotMakeItSit) {
  search_position(MATED_NEXT, "holding [] [r]");
  comp_color = 0;  // the engine is Black; White, to move, is lost
  modes.xboard_on = 1;
  modes.background_search = 1;
  settings.fixed_move_time = 30;
  // A background search runs until input arrives; end of input is input.
  input_use_text("");
  input_get();
  std::string text;
  run(&text);
  EXPECT_EQ(modes.sit_mode, 0);
  EXPECT_EQ(text.find("I'll have to sit"), std::string::npos) << text;
  EXPECT_EQ(game_state, 0);
}

// The coordinate text of the first legal move in the generator's order.
std::string first_legal_text() {
  static Move list[MAX_MOVES];
  gen_all(list);
  const int count = numb_moves;
  for (int i = 0; i < count; ++i) {
    make(list, i);
    const bool legal = check_legal(list, i);
    unmake(list, i);
    if (legal) {
      char text[MOVE_TEXT_SIZE];
      move_to_coord(text, list[i]);
      return text;
    }
  }
  return "";
}

// The clock runs out before any iteration is accepted: inside the first root
// move of the first iteration, or inside the first move of its re-search
// after a fail high. The turn still ends with the statistics and a legal
// move: the one the fail high had searched to the end, else the first legal.
TEST_F(Think, AClockOutBeforeAnyAcceptedIterationStillPlaysAMove) {
  // exf4 wins a queen: it is searched first and fails high. The generator
  // gives another move first.
  constexpr const char* WINS_A_QUEEN = "k6r/7q/8/8/5q2/4P3/8/K7 w - -";
  struct Case {
    int32_t clock_out_at;
    const char* move;  // nullptr: the generator's first legal move
  };
  const Case table[] = {{1, nullptr}, {2, "e3f4"}};
  for (const Case& c : table) {
    search_position(WINS_A_QUEEN, "holding [] []");
    const std::string first = first_legal_text();
    const std::string expected = c.move ? c.move : first;
    ASSERT_NE(first, "e3f4");  // the two cases must differ
    modes.force_on = 1;
    search_flags.clock_out_at_root_move = c.clock_out_at;
    input_use_text("xboard\neasy\nlevel 0 0:01 0\ntime 100\notim 100\ngo\n");
    output_capture_begin();
    run_command_loop();
    const std::string text = output_capture_end();
    quit_requested = false;
    const std::string label = "clock out at root move " + std::to_string(c.clock_out_at);
    EXPECT_EQ(search_flags.clock_out_at_root_move, 0) << label;
    EXPECT_EQ(i_depth, 1) << label;  // it stopped in the first iteration
    EXPECT_EQ(search_flags.first_move_aborted, 1) << label;
    const size_t stats = text.find("\nNodes: ");
    const size_t move = text.find("\nmove " + expected + "\n");
    EXPECT_NE(stats, std::string::npos) << label << text;
    EXPECT_NE(move, std::string::npos) << label << text;
    EXPECT_LT(stats, move) << label << text;
    EXPECT_EQ(game_ply, 1) << label;
  }
  // Pondering gives no move to play, whatever stopped it.
  search_position(WINS_A_QUEEN, "holding [] []");
  modes.background_search = 1;
  search_flags.clock_out_at_root_move = 1;
  EXPECT_TRUE(is_null_move(run()));
  EXPECT_EQ(search_flags.first_move_aborted, 1);
}

TEST_F(Think, ABackgroundSearchWithInputWaitingEndsAtOnce) {
  search_position(MATE_IN_ONE, "holding [] []");
  modes.xboard_on = 1;
  modes.background_search = 1;
  input_use_text("e2e4\n");
  std::string text;
  EXPECT_TRUE(is_null_move(run(&text)));
  EXPECT_EQ(text, "");
  EXPECT_EQ(input_peek(), 'e');
}

}  // namespace
