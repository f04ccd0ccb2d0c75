// Engines' thinking lines into scores from White's point of view, and the
// comment commands that carry them in the PGN, both ways.
#include <gtest/gtest.h>

#include "pgn/pgn_comment.h"
#include "game/ptells.h"
#include "game/thinking.h"

using namespace quarlo::match;

namespace {

TEST(Thinking, LinesOfEitherConventionGiveWhitesScore) {
  const struct {
    const char* line;
    int side;  // the mover
    bool complete;
    Eval want;
  } cases[] = {
      {"12     35   104   123456  e4 e5 Nf3 <Nc6> ", 0, true, {true, false, 35, 12}},
      {" 9    -50    20     3000  Nf6", 1, true, {true, false, 50, 9}},
      // Fairy-Stockfish: selective depth, speed and table hits, a tab, the pv.
      {"9 55 24 17034 12 70098 0\t d2d4 d7d5", 1, true, {true, false, -55, 9}},
      // The protocol's mates: 100000 + N moves.
      {"245 100002 3 10545 4 340161 0\t c6b6 a8b8 h1h8", 0, true, {true, true, 2, 245}},
      {"245 -100002 2 11173 5 446920 0\t a8b8 h1a1", 1, true, {true, true, 2, 245}},
      // Quarlo's: INF - p for a mate at ply p (the root is ply 1).
      {"21  999994   162  5503859  Rh8+ Kb7 Rg8 Ka7 Ra8#", 0, true, {true, true, 3, 21}},
      {"25 -999997   135  9411120  Ka7 Ra1#", 1, true, {true, true, 1, 25}},
      {"25 -999997   135  9411120  Ka7 Ra1#", 0, true, {true, true, -1, 25}},
      {"18  999998    45  1205423  Qh5#", 1, true, {true, true, -1, 18}},
      // Marks of a new best or fail-high root move, and what is no thinking.
      {"21  999994   162  5503859  Rh8+ !!", 0, false, {}},
      {"14     80   300    90000  Nf3 !", 0, false, {}},
      {"12 35 104 123456", 0, false, {}},
      {"12 35 104", 0, false, {}},
      {"0 35 104 1000 e4", 0, false, {}},
      {"move e2e4", 0, false, {}},
      {"tellics ptell time 1874", 0, false, {}},
      {"12 3x5 104 123456 e4", 0, false, {}},
  };
  for (const auto& c : cases) {
    ThinkingLine t;
    ASSERT_EQ(parse_thinking_line(c.line, t), c.complete) << c.line;
    if (c.complete) {
      EXPECT_EQ(eval_of_thinking(t, c.side), c.want) << c.line << " side " << c.side;
    }
  }
}

TEST(Thinking, CommentCommandsReadBackAsWritten) {
  const struct {
    Eval eval;
    const char* text;
  } written[] = {{{true, false, 35, 12}, "0.35,12"}, {{true, false, -120, 9}, "-1.20,9"}, {{true, false, -5, 0}, "-0.05"},
                 {{true, false, 0, 3}, "0.00,3"},   {{true, true, 3, 20}, "#3,20"},     {{true, true, -2, 0}, "#-2"}};
  for (const auto& w : written) {
    EXPECT_EQ(eval_text(w.eval), w.text);
    Eval back;
    ASSERT_TRUE(read_eval_text(w.text, back)) << w.text;
    EXPECT_EQ(back, w.eval) << w.text;
  }
  const struct {
    const char* comment;
    int64_t clock;
    Eval eval;
    const char* text;
  } comments[] = {
      {"119.562 [%eval 0.35,12]", 119562, {true, false, 35, 12}, ""},
      {" 119.5 ", 119500, {}, ""},
      {"[%clk 0:01:59.5] [%eval #-3]", 119500, {true, true, -3, 0}, ""},
      // A plain clock stands before a [%clk] one.
      {"[%clk 0:01:00] 30.25", 30250, {}, ""},
      {"[%eval +1.5] [%csl Ge4][%cal Ge2e4] a fine move", -1, {true, false, 150, 0}, "a fine move"},
      {"[%eval 1.x] [%clk 9:99:99:99] 3 pawns", -1, {}, "3 pawns"},
      {"[%eval 0.3", -1, {}, "[%eval 0.3"},
      // A mate needs its number: a bare sign is no mate in 0.
      {"[%eval #-] [%eval #+]", -1, {}, ""},
      {"WhiteB resigns", -1, {}, "WhiteB resigns"},
  };
  for (const auto& c : comments) {
    const MoveComment m = read_move_comment(c.comment);
    EXPECT_EQ(m.clock_ms, c.clock) << c.comment;
    EXPECT_EQ(m.eval, c.eval) << c.comment;
    EXPECT_EQ(m.text, c.text) << c.comment;
  }
}

TEST(Ptells, OnlyMessagesOfClocksAloneAreClockReports) {
  for (const char* clock : {"time 1874", "otim 1773", "time 1874 otim 1773", " time -20 "})
    EXPECT_TRUE(is_clock_report(clock)) << clock;
  for (const char* talk : {"", "time", "time 18x", "time 1874 please", "I have 2 knights, time 1874", "sit",
                           "otim 1773 time", "go 1"})
    EXPECT_FALSE(is_clock_report(talk)) << talk;
  EXPECT_TRUE(record_ptell(PtellMode::all, "time 1874"));
  EXPECT_FALSE(record_ptell(PtellMode::talk, "time 1874"));
  EXPECT_TRUE(record_ptell(PtellMode::talk, "sit, I have 2 knights"));
  EXPECT_FALSE(record_ptell(PtellMode::none, "sit"));
}

}  // namespace
