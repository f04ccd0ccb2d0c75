// Quarlo against Quarlo under the match runner: short whole games at the
// fastest control that still searches (base under a minute: two plies a
// move), two at a time.
#include <gtest/gtest.h>

#include "pgn/pgn.h"
#include "support/match_support.h"

using namespace quarlo::match;
using namespace quarlo::match::testing;

namespace {

TEST(QuarloMatch, ShortMatchRunsCleanAndItsPgnReplays) {
  TempDir tmp;
  // No --engine: four copies of the quarlo beside the runner.
  RunResult r = run_program({MATCH_BINARY, "--games", "2", "--concurrency", "2", "--tc", "0:05", "--dir",
                             tmp / "engines", "--pgn", tmp / "match.pgn", "--log", tmp / "match.log"},
                            tmp.path(), 600000);
  ASSERT_EQ(r.status, 0) << r.output;
  int games = 0;
  for (const std::string& line : lines_of(r.output)) {
    if (line.rfind("Game ", 0) != 0) continue;
    ++games;
    for (const char* fault : {"illegal", "unreadable", "ambiguous", "out of turn", "rejected", "crashed",
                              "stopped answering", "did not answer", "aborted"})
      EXPECT_EQ(line.find(fault), std::string::npos) << line;
  }
  EXPECT_EQ(games, 2) << r.output;
  // No engine ever answered a move with "Illegal move", and none wrote to
  // its standard error (where a sanitizer would report).
  EXPECT_EQ(read_file(tmp / "match.log").find("< Illegal move"), std::string::npos);
  for (int slot = 1; slot <= 2; ++slot)
    for (int e = 1; e <= 4; ++e) {
      const std::string err = tmp / ("engines/slot" + std::to_string(slot) + "/engine" + std::to_string(e) + "/stderr.log");
      EXPECT_EQ(read_file(err), "") << err;
    }

  std::vector<std::string> errors;
  const std::vector<PgnGame> pgn = read_pgn(read_file(tmp / "match.pgn"), errors);
  EXPECT_TRUE(errors.empty());
  ASSERT_EQ(pgn.size(), 2u);
  for (const PgnGame& g : pgn) {
    EXPECT_EQ(replay_game(g), "") << g.tags.at("Round");
    EXPECT_GT(g.moves.size(), 4u);
    EXPECT_NE(g.tags.at("WhiteA").find("Quarlo"), std::string::npos);
    EXPECT_NE(g.result, "*");
  }
}

}  // namespace
