// The SPSA driver against an engine whose strength is a known function of
// one option: with fake engines that think |strength - 30| * 25 ms a move,
// the team nearer 30 wins on time. One iteration from 10 must move the
// option up; a second run goes on from the state file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/files.h"

using namespace quarlo_test;

namespace {

const std::string SPSA = QUARLO_SOURCE_DIR "/tools/spsa.py";

ShellResult spsa(const TempDir& tmp, int iterations) {
  const std::string engine = std::string(FAKE_ENGINE) + " " + (tmp / "engine.txt");
  return run_shell("cd " + tmp.path() + " && timeout 300 python3 " + SPSA +
                   " --params params.txt --state state.json --pairs 2 --jobs 2 --tc 0:03 --iterations " +
                   std::to_string(iterations) + " --engine '" + engine + "' --runner " + MATCH_BINARY +
                   " 2>&1");
}

// A number in the state file's JSON after "KEY": (the first one).
double number_after(const std::string& json, const std::string& key) {
  const std::string label = "\"" + key + "\": ";
  const size_t at = json.find(label);
  if (at == std::string::npos) return -1;
  return std::strtod(json.c_str() + at + label.size(), nullptr);
}

TEST(Spsa, AnIterationMovesTheOptionTowardTheStrongerValueAndARunResumes) {
  TempDir tmp;
  tmp.write("engine.txt",
            "feature ping=1 sigint=0 variants=\"bughouse\" myname=\"Fake\" option=\"strength -spin 50 0 100\" done=1\n"
            "think-option strength 30 25\n"
            "random 7\n");
  tmp.write("params.txt", "# name start min max c a\nstrength 10 0 100 5 4\n");
  ShellResult r = spsa(tmp, 1);
  ASSERT_EQ(r.status, 0) << r.output;
  std::string state = tmp.read("state.json");
  EXPECT_EQ(number_after(state, "iteration"), 1) << state;
  // theta+ is 15 or 5 as the sign falls; either way the value nearer 30 wins.
  const double after_one = number_after(state, "strength");  // the first is the state's theta
  EXPECT_GT(after_one, 11) << state << r.output;
  EXPECT_NE(r.output.find("iteration 1/1: "), std::string::npos) << r.output;

  // Again with more iterations: on from the state, the first one kept; the
  // games of a second iteration cut short are played again.
  std::filesystem::create_directories(tmp / "state.games/iteration-2");
  tmp.write("state.games/iteration-2/shard-0.pgn", "[Event \"cut short\"]\n");
  r = spsa(tmp, 2);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output.find("iteration 1/"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("iteration 2/2: "), std::string::npos) << r.output;
  const std::string resumed = tmp.read("state.json");
  EXPECT_EQ(number_after(resumed, "iteration"), 2);
  EXPECT_EQ(number_after(resumed, "games"), 8);
  // The first iteration's record, as the first run wrote it, begins the
  // resumed run's history.
  const size_t h1 = state.find("\"history\""), h2 = resumed.find("\"history\"");
  ASSERT_NE(h1, std::string::npos);
  ASSERT_NE(h2, std::string::npos);
  const std::string first = state.substr(h1, state.rfind("\n ]") - h1);
  EXPECT_EQ(resumed.compare(h2, first.size(), first), 0) << first << "\n---\n" << resumed;
  EXPECT_GT(number_after(resumed, "strength"), after_one);

  // A state over other parameters is not resumed.
  tmp.write("params.txt", "other 10 0 100 5 4\n");
  r = spsa(tmp, 3);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output, "spsa: state.json holds a run over other parameters; give a new --state to start another\n");
}

TEST(Spsa, AParametersFileItCannotUseIsNamed) {
  TempDir tmp;
  const struct {
    std::string text, error;
  } cases[] = {
      {"a 1 0 2 1\n", "params.txt:1: a parameter line is NAME START MIN MAX C A"},
      {"a 1 0 x 1 1\n", "params.txt:1: START, MIN, MAX, C and A must be numbers"},
      {"a 5 0 2 1 1\n", "params.txt:1: START must lie from MIN to MAX"},
      {"a 1 0 2 0 1\n", "params.txt:1: C and A must be above 0"},
      {"a 1 0 2 1 1\n# b\na 1 0 2 1 1\n", "params.txt:3: a is given twice"},
      {"# nothing\n", "params.txt names no parameter"},
  };
  for (const auto& c : cases) {
    tmp.write("params.txt", c.text);
    const ShellResult r = run_shell("cd " + tmp.path() + " && python3 " + SPSA +
                                    " --params params.txt --state s.json --launcher local 2>&1");
    EXPECT_EQ(r.status, 1) << c.text;
    EXPECT_EQ(r.output, "spsa: " + c.error + "\n");
  }
}

}  // namespace
