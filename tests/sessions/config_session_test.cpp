// The configuration file, read at start-up from the working directory.
#include <gtest/gtest.h>

#include <regex>

#include "support/session.h"

using quarlo_test::Session;

namespace {

// The start-up lines about the tables (the books are there, so that nothing
// is said about them).
std::string startup_output(const std::string& rc) {
  Session s({{"Quarlo.rc", rc}, {"bug.opn", ""}, {"bug.lrn", ""}});
  s.send("quit");
  s.wait_exit();
  const std::string& out = s.output();
  return out.substr(0, out.find("Quarlo 0.0.7"));
}

const std::string ROWS =
    "1 2 3 4 5 6 7\n1 2 3 4 5 6 7\n1 2 3 4 5 6 7\n1 2 3 4 5 6 7\n1 2 3 4 5 6 7\n"
    "1 2 3 4 5 6 7 8 9\n1 2 3 4 5 6 7 8 9\n1 2 3 4 5 6 7 8 9\n1 2 3 4 5 6 7 8 9\n1 2 3 4 5 6 7 8 9\n"
    "1 2 3 4 5 6 7 8 9\n1 2 3 4 5 6 7 8 9\n1 2 3 4 5 6 7 8 9\n1 2 3 4 5 6 7 8 9\n1 2 3 4 5 6 7 8 9\n"
    "1 2 3 4 5 6 7 8 9\n1 2 3 4 5 6 7 8 9\n1 2 3 4 5 6 7 8 9\n1 2 3 4 5 6 7 8 9\n1 2 3 4 5 6 7 8 9\n";

TEST(ConfigFile, SizesWithCommentsAndTrailingWords) {
  const std::string rc =
      "# Quarlo settings\n# hash entries\n200000 entries per table\n#\n300000\n200000\n"
      "# reserved\n1.0\n1\n1\n0\n1\n# razoring\n1\n" +
      ROWS;
  EXPECT_EQ(startup_output(rc),
            "Allocated 2*200000 hash entries, totalling 8000000 bytes.\n"
            "Allocated 200000 quiescenthash entries, totalling 4000000 bytes.\n"
            "Allocated 300000 eval cache entries, totalling 2400000 bytes.\n");
}

TEST(ConfigFile, MissingLinesKeepTheBuiltInValues) {
  EXPECT_EQ(startup_output("# only the hash size\n150000\n"),
            "Allocated 2*150000 hash entries, totalling 6000000 bytes.\n"
            "Allocated 150000 quiescenthash entries, totalling 3000000 bytes.\n"
            "Allocated 200000 eval cache entries, totalling 1600000 bytes.\n");
  EXPECT_EQ(startup_output(""),
            "Allocated 2*300000 hash entries, totalling 12000000 bytes.\n"
            "Allocated 300000 quiescenthash entries, totalling 6000000 bytes.\n"
            "Allocated 200000 eval cache entries, totalling 1600000 bytes.\n");
}

TEST(ConfigFile, UnusableSizesNeverReachTheTables) {
  EXPECT_EQ(startup_output("0\nlots\n-5\n1.0\n1\nyes\n"),
            "Quarlo.rc: unusable hash table size; using the built-in 300000.\n"
            "Quarlo.rc: unusable eval cache size; using the built-in 200000.\n"
            "Quarlo.rc: unusable proof node capacity; using the built-in 200000.\n"
            "Quarlo.rc: value line 6 is not a number; keeping 1.\n"
            "Allocated 2*300000 hash entries, totalling 12000000 bytes.\n"
            "Allocated 300000 quiescenthash entries, totalling 6000000 bytes.\n"
            "Allocated 200000 eval cache entries, totalling 1600000 bytes.\n");
  // Far beyond the machine's memory.
  EXPECT_EQ(startup_output("2000000000\n99999999999\n"),
            "Quarlo.rc: unusable hash table size; using the built-in 300000.\n"
            "Quarlo.rc: unusable eval cache size; using the built-in 200000.\n"
            "Allocated 2*300000 hash entries, totalling 12000000 bytes.\n"
            "Allocated 300000 quiescenthash entries, totalling 6000000 bytes.\n"
            "Allocated 200000 eval cache entries, totalling 1600000 bytes.\n");
}

TEST(ConfigFile, AVeryLongCommentStaysOneLine) {
  // The part of a long line beyond the buffer is not a line of its own.
  const std::string rc = "#" + std::string(400, 'x') + " 1234\n100000\n";
  EXPECT_EQ(startup_output(rc),
            "Allocated 2*100000 hash entries, totalling 4000000 bytes.\n"
            "Allocated 100000 quiescenthash entries, totalling 2000000 bytes.\n"
            "Allocated 200000 eval cache entries, totalling 1600000 bytes.\n");
}

TEST(ConfigFile, PruningSwitchesReachTheSearch) {
  const std::string rc = "300000\n200000\n200000\n1.0\n1\n0\n0\n0\n0\n";
  Session s({{"Quarlo.rc", rc}});
  for (const char* line : {"xboard", "new", "st 1", "go"}) s.send(line);
  ASSERT_TRUE(s.wait_for("Check extensions: "));
  EXPECT_TRUE(std::regex_search(s.rest(), std::regex("^[0-9]+  Razor drops : 0  Razor Material : 0\n"))) << s.rest();
  s.send("quit");
  EXPECT_EQ(s.wait_exit(), 0);
}

}  // namespace
