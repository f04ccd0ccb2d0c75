// book-lines' command line: --help and --version answer on standard output
// and succeed; a wrong command line names what is wrong, shows the usage on
// standard error and exits with 2.
#include <gtest/gtest.h>

#include <string>

#include "support/files.h"

using namespace quarlo_test;

namespace {

// Each test goes through one helper that runs the built program in a shell and hands back its exit
// status and both output streams as strings, so the checks are plain text comparisons that share
// no state between runs.
const std::string BOOK_LINES = QUARLO_BUILD_DIR "/book-lines";
const std::string GAMES = QUARLO_SOURCE_DIR "/tests/book/fixtures/book-games-slice.pgn";

struct ToolRun {
  int status;
  std::string out, err;
};

// The arguments are pasted into the shell command unquoted, so spaces split them into words and an
// empty string passes none. A run cut off after 60 seconds comes back as status 124, which no test
// here expects.
ToolRun book_lines(const std::string& args) {
  TempDir tmp;
  const ShellResult r =
      run_shell("timeout 60 " + BOOK_LINES + " " + args + " > " + (tmp / "out") + " 2> " + (tmp / "err"));
  // Both files are read into strings here, before tmp goes out of scope and deletes them.
  return {r.status, tmp.read("out"), tmp.read("err")};
}

TEST(BookLinesArgs, HelpAndVersionAnswerOnStandardOutput) {
  ToolRun r = book_lines("--help");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("usage: book-lines trim [--plies N] FILE...\n", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("\n  opening-book  "), std::string::npos) << r.out;
  EXPECT_EQ(r.err, "");
  r = book_lines("--version");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "book-lines (Quarlo) 0.0.7\n");
  EXPECT_EQ(r.err, "");
}

TEST(BookLinesArgs, AWrongCommandLineIsNamed) {
  const struct {
    std::string args;
    std::string complaint;  // the first line on standard error; empty: the usage alone
  } cases[] = {
      {"", ""},
      {"--help extra", "book-lines: no such command: --help"},
      {"merge " + GAMES, "book-lines: no such command: merge"},
      {"one-board --plies 5 " + GAMES, "book-lines: --plies is for trim and variety, not one-board"},
      {"trim --plies", "book-lines: --plies needs a number from 1 to 10000, not nothing"},
      {"variety --plies 0 " + GAMES, "book-lines: --plies needs a number from 1 to 10000, not 0"},
      {"trim", "book-lines: no games file for trim"},
      {"opening-book " + GAMES + " " + GAMES, "book-lines: one games file only for opening-book"},
  };
  for (const auto& c : cases) {
    const ToolRun r = book_lines(c.args);
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_EQ(r.out, "") << c.args;
    // Without a newline, find gives npos and the whole text counts as the first line.
    const std::string first = r.err.substr(0, r.err.find('\n'));
    if (c.complaint.empty())
      EXPECT_EQ(r.err.rfind("usage: book-lines ", 0), 0u) << r.err;
    else
      EXPECT_EQ(first, c.complaint) << c.args;
    // No complaint contains this text, so in those cases the usage has to follow the first line.
    EXPECT_NE(r.err.find("usage: book-lines "), std::string::npos) << c.args;
  }
}

TEST(BookLinesArgs, AFileThatCannotBeReadFailsWithOne) {
  const ToolRun r = book_lines("variety /nonexistent/games.pgn");
  EXPECT_EQ(r.status, 1);
  // Comparing the whole text also rules out a usage message after a read failure.
  EXPECT_EQ(r.err, "book-lines: cannot read /nonexistent/games.pgn: No such file or directory\n");
}

}  // namespace
