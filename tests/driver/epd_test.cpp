// The EPD test-suite runner: its questions, the verdict per position and the
// running score, and what it leaves behind.
#include <gtest/gtest.h>

#include <string>

#include "driver/commands.h"
#include "driver/epd.h"
#include "driver/xboard.h"
#include "platform/input.h"
#include "position/notation.h"
#include "search/search_support.h"
#include "support/session.h"

using namespace quarlo;

namespace {

#define QUESTIONS "\nName of EPD testsuite: \nTime per move (s): \n"
// White mates with Ra8 (no pieces in hand: nothing can be dropped between).
#define MATE_IN_ONE "6k1/5ppp/8/8/8/8/5PPP/R5K1[] w - -"

class EpdRunner : public ::testing::Test {
 protected:
  void SetUp() override {
    search_position("4k3/8/8/8/8/8/8/4K3 w - -", "holding [] []");
    reset_time_control();
  }
  void TearDown() override {
    reset_time_control();
    game_state = game_on;
    modes.sit_mode = 0;
    input_use_text("");
  }
  // Run the suite in file (answering the time question with seconds).
  std::string run(const std::string& file, const char* seconds) {
    input_use_text((file + "\n" + seconds + "\n").c_str());
    output_capture_begin();
    run_test_suite();
    return output_capture_end();
  }
  quarlo_test::TempDir dir;
};

// The verdict lines in the order they appear, with the running score.
std::string verdicts(const std::string& text) {
  std::string v;
  size_t at = 0;
  for (;;) {
    size_t next = text.find("Solution ", at);
    size_t warn = text.find("No best-move", at);
    if (warn != std::string::npos && (next == std::string::npos || warn < next)) next = warn;
    if (next == std::string::npos) break;
    size_t score = text.find("Solved: ", next);
    size_t end = text.find('\n', score);
    v += text.substr(next, end + 1 - next);
    at = end + 1;
  }
  return v;
}

TEST_F(EpdRunner, JudgesBestAndAvoidMovesWithARunningScore) {
  dir.write("suite.epd",
            MATE_IN_ONE " bm Ra8#; id \"best move\";\n"
            MATE_IN_ONE " am Ra8#; id \"avoid move\";\n"
            MATE_IN_ONE " id \"neither\";\n"
            // Any move whose SAN text stands somewhere in the line solves it.
            MATE_IN_ONE " bm Nf3; c0 \"Ra8#\";\n");
  const std::string text = run(dir.path() + "/suite.epd", "1");
  EXPECT_EQ(text.rfind(QUESTIONS, 0), 0u) << text;
  EXPECT_EQ(verdicts(text),
            "Solution found.\nSolved: 1/1\n"
            "Solution not found.\nSolved: 1/2\n"
            "No best-move or avoid-move found!Solution not found.\nSolved: 1/3\n"
            "Solution found.\nSolved: 2/4\n");
  const std::string end = "Solved: 2/4\n\n";
  ASSERT_GE(text.size(), end.size());
  EXPECT_EQ(text.substr(text.size() - end.size()), end);
  // Each position: diagram from White's side, the search, the statistics.
  const size_t board = text.find("Bughouse chess variant\n");
  const size_t nodes = text.find("\nNodes: ", board);
  const size_t material = text.find("Move ordering : ", nodes);
  EXPECT_NE(board, std::string::npos);
  EXPECT_NE(nodes, std::string::npos);
  const size_t score = text.find("\nMaterial score: ", material);
  ASSERT_NE(score, std::string::npos);
  EXPECT_NE(text.find("   Eval : ", score), std::string::npos);
  EXPECT_NE(text.find("\n     a    b    c    d    e    f    g    h\n"), std::string::npos);
  EXPECT_EQ(search_input.time_for_move, 100);
  EXPECT_EQ(settings.fixed_move_time, 0);  // the setting of the game is back
}

TEST_F(EpdRunner, UnreadableFileEndsAfterTheQuestions) {
  EXPECT_EQ(run(dir.path() + "/missing.epd", "5"), std::string(QUESTIONS "\n"));
}

TEST_F(EpdRunner, BadLinesOverlongLinesAndNoMove) {
  // A line past 2000 characters is cut there: its operation is lost, and
  // its tail is no line of its own. A side without a move solves nothing,
  // whatever the line avoids.
  const std::string tail(2500, 'x');
  dir.write("suite.epd", "\n8/8/8/8/8/8/8/8 w - - bm e4;\n" MATE_IN_ONE " c0 \"" + tail +
                             "\" bm Ra8#;\nk7/2Q5/1K6/8/8/8/8/8[] b - - am Kb8;\n");
  const std::string text = run(dir.path() + "/suite.epd", "0.5");
  EXPECT_NE(text.find("Illegal position: 8/8/8/8/8/8/8/8 w - - bm e4;\n"), std::string::npos);
  EXPECT_EQ(verdicts(text),
            "No best-move or avoid-move found!Solution not found.\nSolved: 0/1\n"
            "Solution not found.\nSolved: 0/2\n");
  EXPECT_EQ(search_input.time_for_move, 50);
}

TEST_F(EpdRunner, UndoAfterwardsStaysOnTheTestPosition) {
  set_position("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
  Move m;
  ASSERT_TRUE(find_move("e2e4", &m));
  ASSERT_TRUE(record_move(m, "e2e4"));
  dir.write("suite.epd", MATE_IN_ONE " bm Ra8#;\n");
  run(dir.path() + "/suite.epd", "1");
  const uint32_t key = pos.hash;
  EXPECT_EQ(game_ply, 0);
  output_capture_begin();
  cmd_undo("undo");
  EXPECT_EQ(output_capture_end(), "Move number : 0\n");
  EXPECT_EQ(pos.hash, key);
  EXPECT_EQ(pos.board[sq(0, 0)], white_rook);
}

TEST(EpdSession, TestAndProveFromTheCommandLine) {
  quarlo_test::TempDir work;
  work.write("mate.epd", MATE_IN_ONE " bm Ra8#;\n");
  quarlo_test::SessionResult r = quarlo_test::run_session(
      "d\ntest\nmate.epd\n1\nsetboard " MATE_IN_ONE "\nprove\n1\nproof\nquit\n", work);
  ASSERT_EQ(r.exit_status, 0);
  EXPECT_NE(r.output.find("Quarlo: \nName of EPD testsuite: \nTime per move (s): \n"), std::string::npos);
  EXPECT_NE(r.output.find("Solution found.\nSolved: 1/1\n\nQuarlo: "), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("Quarlo: \nMax time to search (s): \nP: 0 D: 100000000 N: 21 S: 20 Mem: 0.00M Iters: 1\n"
                          "This position is WON.\nPV: a1a8 \nQuarlo: Illegal move: proof\n"),
            std::string::npos)
      << r.output;
}

}  // namespace
