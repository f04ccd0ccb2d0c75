// The engine's command line, run as a program: switches it knows, one it
// does not, and a working directory it cannot use.
#include <gtest/gtest.h>

#include <string>

#include "support/files.h"

using namespace quarlo_test;

namespace {

using Ran = ShellResult;

// The arguments reach the shell unquoted, so '' in them becomes an empty argument. Input ends at
// once, error output is joined to the normal output, and the timeout stops a run that hangs.
Ran quarlo(const std::string& args) {
  return run_shell("timeout 60 " QUARLO_BINARY " " + args + " </dev/null 2>&1");
}

TEST(Arguments, VersionHelpAndAnUnknownSwitch) {
  Ran r = quarlo("--version");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, "Quarlo 0.0.7\n");
  r = quarlo("--help");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.output.find("  --dir DIR    work in DIR"), std::string::npos) << r.output;
  // An unknown switch is reported but does not end the reading of arguments: --version after it
  // still answers.
  r = quarlo("-fancy --version");
  EXPECT_EQ(r.output, "quarlo: unknown argument '-fancy' ignored\nQuarlo 0.0.7\n");
}

// A regular file stands where the directory should be, or above it, so neither path can be
// created.
TEST(Arguments, ADirectoryThatCannotBeUsedEndsTheProgram) {
  TempDir tmp;
  tmp.write("plain-file", "x");
  const struct {
    std::string args;
    std::string message;
  } cases[] = {
      {"--dir", "quarlo: --dir needs a value (DIR)\n"},
      {"--dir ''", "quarlo: --dir: the directory name is empty\n"},
      {"--dir " + (tmp / "plain-file"), "quarlo: --dir: cannot create " + (tmp / "plain-file")},
      {"--dir " + (tmp / "plain-file/below"), "quarlo: --dir: cannot create " + (tmp / "plain-file/below")},
  };
  for (const auto& c : cases) {
    const Ran r = quarlo(c.args);
    EXPECT_EQ(r.status, 1) << c.args;
    // Searching backwards from position 0 can match only at the start, so this checks a prefix and
    // leaves the rest of the output free.
    EXPECT_EQ(r.output.rfind(c.message, 0), 0u) << c.args << "\n" << r.output;
  }
}

}  // namespace
