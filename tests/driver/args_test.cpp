// The engine's command line, run as a program: switches it knows, one it
// does not, and a working directory it cannot use.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "support/files.h"

using namespace quarlo_test;

namespace {

struct Ran {
  int status = -1;
  std::string output;  // standard output and error together
};

Ran quarlo(const std::string& args) {
  const std::string command = "timeout 60 " QUARLO_BINARY " " + args + " </dev/null 2>&1";
  Ran r;
  if (std::FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
    const int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return r;
}

TEST(Arguments, VersionHelpAndAnUnknownSwitch) {
  Ran r = quarlo("--version");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, "Quarlo 0.0.7\n");
  r = quarlo("--help");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.output.find("  --dir DIR    work in DIR"), std::string::npos) << r.output;
  r = quarlo("-fancy --version");
  EXPECT_EQ(r.output, "quarlo: unknown argument '-fancy' ignored\nQuarlo 0.0.7\n");
}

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
    EXPECT_EQ(r.output.rfind(c.message, 0), 0u) << c.args << "\n" << r.output;
  }
}

}  // namespace
