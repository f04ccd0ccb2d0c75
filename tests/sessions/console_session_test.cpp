// Whole-program transcripts: a command script in, the exact lines out.
#include <gtest/gtest.h>

#include "support/session.h"

using namespace quarlo_test;

namespace {
void expect_transcript(const std::string& name) {
  const std::string dir = std::string(QUARLO_TEST_DIR) + "/sessions/";
  TempDir work;
  SessionResult r = run_session(read_file(dir + name + ".in"), work);
  ASSERT_EQ(r.exit_status, 0);
  auto got = split_lines(r.output);
  auto want = split_lines(read_file(dir + name + ".out"));
  for (size_t i = 0; i < std::min(got.size(), want.size()); ++i) ASSERT_EQ(got[i], want[i]) << "line " << i + 1;
  EXPECT_EQ(got.size(), want.size());
}
}  // namespace

TEST(ConsoleSession, MovesUndoSetboardPerft) { expect_transcript("console_basic"); }

TEST(ConsoleSession, EndOfInputEndsTheProgram) {
  TempDir work;
  SessionResult r = run_session("d\ne2e4\n", work);
  EXPECT_EQ(r.exit_status, 0);
  SessionResult empty = run_session("", work);
  EXPECT_EQ(empty.exit_status, 0);
}

TEST(ConsoleSession, LongLinesAndCaseRules) {
  TempDir work;
  std::string long_word(1000, 'z');
  SessionResult r = run_session("d\n" + long_word + "\nFooBar\nquit\n", work);
  ASSERT_EQ(r.exit_status, 0);
  // Only 255 characters of a line are kept, and unknown words are lower-cased.
  EXPECT_NE(r.output.find("Illegal move: " + std::string(255, 'z') + "\n"), std::string::npos);
  EXPECT_EQ(r.output.find(std::string(256, 'z')), std::string::npos);
  EXPECT_NE(r.output.find("Illegal move: foobar\n"), std::string::npos);
}
