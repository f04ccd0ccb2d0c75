// The engine check: Quarlo passes every item; scripted fake engines, each
// failing one item, show each failure.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/match_support.h"

using namespace quarlo::match::testing;

namespace {

// A complete handshake line, which satisfies item 1. Scripts whose fault comes later begin with
// it; those that leave out a feature or done=1 write a line of their own.
const std::string FEATURES = "feature ping=1 setboard=1 variants=\"bughouse\" done=1\n";

// Collects the item numbers in the order the report gives them. The prefix is 7 characters long
// and atoi stops at the first character that is no digit, so "[FAIL] 3. x" gives 3.
std::vector<int> failed_items(const std::string& output) {
  std::vector<int> out;
  for (const std::string& l : lines_of(output))
    if (l.rfind("[FAIL] ", 0) == 0) out.push_back(std::atoi(l.c_str() + 7));
  return out;
}

TEST(CheckEngine, QuarloPassesEveryItem) {
  TempDir tmp;
  RunResult r = run_program({MATCH_BINARY, "--check-engine", QUARLO_BINARY}, tmp.path());
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("7 of 7 items passed"), std::string::npos) << r.output;
  // The last two strings come from the exchange with the engine, so the report has to show it for
  // items that pass as well.
  for (const char* item : {"[pass] 1. features", "[pass] 3. move with a piece in hand", "[pass] 7. end of input",
                           "    sent: holding [P] []", "    got:  pong 3"})
    EXPECT_NE(r.output.find(item), std::string::npos) << item << "\n" << r.output;
  // It ran in a directory of its own: nothing left here.
  EXPECT_TRUE(std::filesystem::is_empty(tmp.path()) ||
              (std::filesystem::exists(tmp / "runner-stderr.txt") &&
               std::distance(std::filesystem::directory_iterator(tmp.path()), {}) == 1));
}

TEST(CheckEngine, EachFaultFailsItsItem) {
  const struct {
    const char* name;
    std::string script;
    // The one item that fails, or 0 when none does.
    int item;
    // How the reason begins; the report may add more after it.
    const char* because;
  } cases[] = {
      {"a good engine", FEATURES + "random 1 0\n", 0, ""},
      {"no done", "feature ping=1 setboard=1 variants=\"bughouse\"\nrandom 1 0\n", 1, "no done=1 within the time-out"},
      {"no bughouse", "feature ping=1 setboard=1 variants=\"normal,crazyhouse\" done=1\nrandom 1 0\n", 1,
       "bughouse is not among normal,crazyhouse"},
      {"no pong", FEATURES + "noping\nwait ping 1\npong\nrandom 1 0\n", 2, "no pong within the time-out"},
      {"illegal move", FEATURES + "wait go\nsend move e2e5\nrandom 1 0\n", 3, "the move e2e5 is illegal there"},
      {"no setboard", "feature ping=1 variants=\"bughouse\" done=1\nrandom 1 0\n", 4, "it does not announce setboard=1"},
      {"wrong side after setboard", FEATURES + "random 1 0\nwait setboard\nsend move g1h3\n", 4,
       "the move g1h3 is illegal there"},
      {"error on ptell", FEATURES + "random 1 0\nwait ptell\nsend Error (unknown command): ptell hi\n", 5,
       "it answered: Error (unknown command): ptell hi"},
      {"not ready after the game", FEATURES + "random 1 0\nwait result\nnoping\n", 6, "no pong within the time-out"},
      {"stays at end of input", FEATURES + "random 1 0\nwait ping 3\nhang\n", 7, "still running after the time limit"},
  };
  for (const auto& c : cases) {
    TempDir tmp;
    write_file(tmp / "script", c.script);
    // The engine's command is a single argument, with the script's path after a space. The limits
    // are short because cases such as "no done" and "stays at end of input" end only when one runs
    // out.
    RunResult r = run_program({MATCH_BINARY, "--check-engine", std::string(FAKE_ENGINE) + " " + (tmp / "script"),
                               "--feature-timeout", "0.5", "--timeout", "1"},
                              tmp.path());
    EXPECT_EQ(r.status, c.item ? 1 : 0) << c.name << "\n" << r.output;
    // The whole list is compared, so a fault that also fails a neighbouring item is caught:
    // "illegal move" must give {3} and nothing else.
    EXPECT_EQ(failed_items(r.output), c.item ? std::vector<int>{c.item} : std::vector<int>{}) << c.name << "\n"
                                                                                              << r.output;
    // A failure does not end the check: even "no done", which fails the first item, leaves the
    // other six to be run and passed.
    EXPECT_NE(r.output.find(c.item ? "6 of 7 items passed" : "7 of 7 items passed"), std::string::npos) << c.name;
    if (c.item) {
      EXPECT_NE(r.output.find(std::string("    because: ") + c.because), std::string::npos) << c.name << "\n"
                                                                                         << r.output;
    }
  }
}

}  // namespace
