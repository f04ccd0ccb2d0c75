// Book learning: the factor table, the count arithmetic and the update of
// the record in "zbook.bin".
#include <gtest/gtest.h>

#include "book/binbook.h"
#include "book/book_learn.h"
#include "book/book_state.h"
#include "book_test_support.h"

using namespace quarlo;
using namespace quarlo::testing_books;

namespace {

// The cases pair either equal ratings or ratings 400 points apart.
constexpr int32_t LOW = 1800, MID = 2000, HIGH = 2200;

// One row of the table: the stored count before learning, the result as the engine sees it, both
// ratings, and the count that must stand in the book afterwards.
struct LearnCase {
  const char* name;
  uint32_t old;
  int32_t outcome;
  int32_t engine, opponent;
  uint32_t expected;
};

// Beating a side rated 400 higher adds four tenths of the count: 20 becomes 28, and 3 becomes 4
// because 1.2 is cut to 1. For 2 the product 0.8 is cut to nothing, so a fixed step of 4 gives 6.
// A draw costs an equal a fifth (20 to 16) but gains the weaker side as much (24). A win at
// 4000000000 would give 5600000000 and is held at UINT32_MAX.
const LearnCase CASES[] = {
    {"win_against_stronger", 20, outcome_won, LOW, HIGH, 28},
    {"loss_against_weaker", 20, outcome_lost, HIGH, LOW, 12},
    {"draw_between_equals", 20, outcome_drawn, MID, MID, 16},
    {"draw_against_stronger", 20, outcome_drawn, LOW, HIGH, 24},
    {"win_against_weaker", 20, outcome_won, HIGH, LOW, 24},
    {"loss_between_equals", 20, outcome_lost, MID, MID, 12},
    {"small_count_moves_by_the_product", 3, outcome_won, LOW, HIGH, 4},
    {"smaller_count_moves_by_four", 2, outcome_won, LOW, HIGH, 6},
    {"small_loss_moves_by_two", 2, outcome_lost, LOW, HIGH, 0},
    // The count stops at zero instead of wrapping round.
    {"loss_never_wraps_below_zero", 1, outcome_lost, MID, MID, 0},
    {"huge_count_stays_in_four_bytes", 4000000000u, outcome_won, MID, MID, UINT32_MAX},
};

class Learning : public ::testing::TestWithParam<LearnCase> {};

TEST_P(Learning, ChangesTheCountOfTheLastBookPosition) {
  const LearnCase& c = GetParam();
  engine_once();
  ScratchDir dir;
  const uint32_t position = 0x12345678u;
  learn_hash = position;
  // Black to move, so the record to change is the one under the hash with bit 0 inverted.
  learn_side = 1;
  GDBM_FILE db = binbook_open(BookOpen::create);
  ASSERT_NE(db, nullptr);
  ASSERT_EQ(binbook_store(db, position ^ 1u, c.old, false), 0);
  // This neighbour differs only in bit 0 of its key and must still read 77 at the end.
  ASSERT_EQ(binbook_store(db, position, 77, false), 0);  // the same board, White to move
  // Closed first, because book_learn opens the database itself and an open writer would hold
  // gdbm's lock.
  binbook_close(db);

  output_capture_begin();
  book_learn(c.outcome, c.engine, c.opponent);
  // The message shows the plain hash in decimal, not the key with its bit inverted.
  EXPECT_EQ(output_capture_end(), "Learning opening 305419896, old " + std::to_string(c.old) + ", new " +
                                      std::to_string(c.expected) + "\n");
  db = binbook_open(BookOpen::read);
  ASSERT_NE(db, nullptr);
  uint32_t n = 0;
  EXPECT_TRUE(binbook_fetch(db, position ^ 1u, &n));
  EXPECT_EQ(n, c.expected);
  EXPECT_TRUE(binbook_fetch(db, position, &n));
  EXPECT_EQ(n, 77u);
  binbook_close(db);
  // The hash is global and would otherwise carry over into later tests.
  learn_hash = 0;
}

INSTANTIATE_TEST_SUITE_P(Outcomes, Learning, ::testing::ValuesIn(CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LearningFails, WithoutBookMoveBookOrRecord) {
  engine_once();
  ScratchDir dir;
  // No book move this game: nothing happens, not even a message.
  learn_hash = 0;
  output_capture_begin();
  book_learn(outcome_won, MID, MID);
  EXPECT_EQ(output_capture_end(), "");

  // A nonzero hash gets past the first check, so the missing database is what stops learning.
  learn_hash = 0x1000u;
  learn_side = 0;
  output_capture_begin();
  book_learn(outcome_won, MID, MID);
  EXPECT_EQ(output_capture_end(), "No BinBook found, not learning.\n");

  GDBM_FILE db = binbook_open(BookOpen::create);
  ASSERT_NE(db, nullptr);
  binbook_store(db, 0x1001u, 20, false);  // Black to move: not the position
  binbook_close(db);
  output_capture_begin();
  book_learn(outcome_won, MID, MID);
  EXPECT_EQ(output_capture_end(), "No hit in hashed book, not learning.\n");

  // A foreign file in the book's place is no book.
  write_file(BINBOOK_FILE, std::string(5000, 'x'));
  output_capture_begin();
  book_learn(outcome_won, MID, MID);
  EXPECT_EQ(output_capture_end(), "No BinBook found, not learning.\n");
  learn_hash = 0;
}

TEST(LearningOutcome, FromResultTextAndColour) {
  struct Case {
    const char* text;
    int32_t engine_color;  // 1 White, 0 Black
    int32_t outcome;
  };
  // The last row holds both results: "1-0" is looked for first, though it stands later, so Black
  // has lost. Text with no result gives -1.
  const Case cases[] = {
      {"1-0 {White mates}", 1, outcome_won},  {"1-0 {White mates}", 0, outcome_lost},
      {"0-1 {Black mates}", 0, outcome_won},  {"0-1", 1, outcome_lost},
      {"1/2-1/2 {Draw}", 1, outcome_drawn},   {"1/2-1/2", 0, outcome_drawn},
      {"* {Game aborted}", 1, -1},            {"", 0, -1},
      // The first of the three texts in that order decides.
      {"0-1 after 1-0", 0, outcome_lost},
  };
  for (const Case& c : cases) EXPECT_EQ(result_outcome(c.text, c.engine_color), c.outcome) << c.text;
}

}  // namespace
