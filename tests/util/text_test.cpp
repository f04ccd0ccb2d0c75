/*
 * Pins down what callers of the number readers, the trimming and splitting helpers and the file
 * helpers can rely on, by calling them directly with no engine running. The number tests walk a
 * table and check the verdict and the output variable together, so refused text must leave that
 * variable untouched. The file test works in a temporary directory that goes away with the test.
 */
#include "util/text.h"

#include <climits>
#include <filesystem>

#include <gtest/gtest.h>

#include "util/files.h"
#include "support/files.h"

namespace quarlo::util {
namespace {

TEST(UtilText, ReadsWholeIntegersInTheirRangeAndSaysWhatIsWrong) {
  struct Case {
    const char* text;
    long long lo, hi;
    bool ok;
    long long value;
    const char* why;
  };
  // Twenty nines overflow long long, yet must be reported as out of range, not as malformed.
  const Case cases[] = {
      {"42", 0, 100, true, 42, ""},
      {"-7", -10, 10, true, -7, ""},
      {"+7", 0, 10, true, 7, ""},
      {"0", 1, 10, false, 0, "below 1"},
      {"11", 1, 10, false, 0, "above 10"},
      {"", 0, 10, false, 0, "not a whole number"},
      {"-", 0, 10, false, 0, "not a whole number"},
      {" 5", 0, 10, false, 0, "not a whole number"},
      {"5 ", 0, 10, false, 0, "not a whole number"},
      {"5x", 0, 10, false, 0, "not a whole number"},
      {"1e3", 0, 10000, false, 0, "not a whole number"},
      {"99999999999999999999", 0, LLONG_MAX, false, 0, "above 9223372036854775807"},
      {"-99999999999999999999", LLONG_MIN, 0, false, 0, "below -9223372036854775808"},
      {"9223372036854775807", 0, LLONG_MAX, true, LLONG_MAX, ""},
  };
  for (const Case& c : cases) {
    // No accepted row has the value -1, so finding it afterwards shows that nothing was stored.
    long long v = -1;
    std::string why;
    EXPECT_EQ(read_integer(c.text, c.lo, c.hi, v, &why), c.ok) << c.text;
    EXPECT_EQ(v, c.ok ? c.value : -1) << c.text;
    EXPECT_EQ(why, c.why) << c.text;
  }
}

TEST(UtilText, ReadsDecimalNumbersInTheirRange) {
  struct Case {
    const char* text;
    bool ok;
    double value;
  };
  // The range is 0.1 to 10 with the upper end included. A nan compares false with both bounds, so
  // a plain "below or above" check would let it through.
  const Case cases[] = {
      {"0.2", true, 0.2}, {"5e-1", true, 0.5}, {"10", true, 10}, {"", false, 0},  {"1s", false, 0},
      {"0.05", false, 0}, {"11", false, 0},  {"nan", false, 0}, {"inf", false, 0}, {"1e999", false, 0},
  };
  for (const Case& c : cases) {
    double v = -1;
    EXPECT_EQ(read_decimal(c.text, 0.1, 10, v), c.ok) << c.text;
    EXPECT_EQ(v, c.ok ? c.value : -1) << c.text;
  }
}

TEST(UtilText, TrimsEveryBlankAtBothEnds) {
  EXPECT_EQ(trim(" \t\r\n a b \f\v\n"), "a b");
  EXPECT_EQ(trim(" \t\n"), "");
}

TEST(UtilText, SplitsTwoBoardFensAtTheOneBar) {
  std::string a, b;
  ASSERT_TRUE(split_board_fens("8/8 w - - 0 1 |  8/8 b - - 0 1 ", a, b));
  EXPECT_EQ(a, "8/8 w - - 0 1");
  EXPECT_EQ(b, "8/8 b - - 0 1");
  // No bar and two bars are both refused.
  EXPECT_FALSE(split_board_fens("8/8 w - - 0 1", a, b));
  EXPECT_FALSE(split_board_fens("8/8 w | 8/8 b | 8/8 w", a, b));
}

TEST(UtilFiles, ReplacesAFileWholeAndLeavesNoTemporaryBehind) {
  quarlo_test::TempDir tmp;
  const std::string path = tmp / "state";
  std::string error, text;
  ASSERT_TRUE(write_file_atomic(path, "old", error)) << error;
  ASSERT_TRUE(write_file_atomic(path, "new\n", error)) << error;
  ASSERT_TRUE(read_whole_file(path, text));
  EXPECT_EQ(text, "new\n");
  int entries = 0;
  // A temporary file left beside the target would raise the count to 2.
  for (const auto& e : std::filesystem::directory_iterator(tmp.path())) entries += e.is_regular_file();
  EXPECT_EQ(entries, 1);
  EXPECT_FALSE(read_whole_file(tmp / "missing", text));
}

}  // namespace
}  // namespace quarlo::util
