// Whole-program transcripts at the console: the engine plays, switches answer.
#include <gtest/gtest.h>

#include <regex>

#include "support/session.h"

using quarlo_test::Session;

namespace {

TEST(ConsoleEngine, WhiteThenGoPlaysWhiteAtOnce) {
  Session s;
  for (const char* line : {"d", "st 1", "white", "go"}) s.send(line);
  ASSERT_TRUE(s.wait_for("Hash : ")) << s.output();
  // In console mode the move stands on its own line after the statistics.
  ASSERT_TRUE(s.wait_for("\n\n"));
  EXPECT_TRUE(std::regex_search(s.rest(), std::regex("^[a-h][1-8][a-h][1-8]\n|^[PNBRQ]@[a-h][1-8]\n"))) << s.rest();
  s.send("quit");
  EXPECT_EQ(s.wait_exit(), 0);
}

TEST(ConsoleEngine, SwitchesAndUnknownWords) {
  Session s;
  for (const char* line : {"d", "debug", "nodebug", "debug2", "nodebug", "debugst", "nodebugst", "foo", "post"})
    s.send(line);
  s.send("quit");
  EXPECT_EQ(s.wait_exit(), 0);
  const std::string& out = s.output();
  EXPECT_NE(out.find("DebugRun is 1 (other commands:debug2,nodebug)\n"), std::string::npos);
  EXPECT_NE(out.find("DebugRun is OFF\n"), std::string::npos);
  EXPECT_NE(out.find("DebugRun is 2\n"), std::string::npos);
  EXPECT_NE(out.find("DebugRunST is 1\n"), std::string::npos);
  EXPECT_NE(out.find("DebugRunST is OFF\n"), std::string::npos);
  EXPECT_NE(out.find("Illegal move: foo\n"), std::string::npos);
}

}  // namespace
