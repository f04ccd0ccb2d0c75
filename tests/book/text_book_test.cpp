// The text opening book: loading with marks and comments, candidates and
// their weights, and the probe.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "book/text_book.h"
#include "book_test_support.h"
#include "position/hand.h"

using namespace quarlo;
using namespace quarlo::testing_books;

namespace {

std::vector<std::string> candidate_texts() {
  static Move found[TEXT_BOOK_LINES];
  int n = text_book_candidates(found, TEXT_BOOK_LINES);
  std::vector<std::string> texts;
  char buf[MOVE_TEXT_SIZE];
  for (int i = 0; i < n; ++i) {
    move_to_coord(buf, found[i]);
    texts.push_back(buf);
  }
  return texts;
}

class TextBook : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_once();
    ASSERT_EQ(load_text_book_from(fixture("marks.opn").c_str()), 1);
  }
};

TEST_F(TextBook, LoadsLinesWithoutCommentsAndWithoutAnUnendedLastLine) {
  EXPECT_EQ(text_book_count, 16);
  EXPECT_STREQ(text_book_lines[0], "e2e4e7e5g1f3");
  // A comment between two moves does not break the count of characters.
  EXPECT_STREQ(text_book_lines[8], "d2d4d7d5c2c4e7e6");
  EXPECT_STREQ(text_book_lines[15], "b1c3b8c6P@e4");
  EXPECT_STREQ(text_book_lines[16], "");
  // Marks: !? ?? = are ordinary, ? !! ?! =! are never played, ! is preferred.
  EXPECT_EQ(text_book_marks[2][2], mark_bad);
  EXPECT_EQ(text_book_marks[3][2], mark_doubtful);
  EXPECT_EQ(text_book_marks[4][2], mark_forbidden);
  EXPECT_EQ(text_book_marks[5][2], mark_even);
  EXPECT_EQ(text_book_marks[6][2], mark_forbidden);
  EXPECT_EQ(text_book_marks[7][2], mark_forbidden);
  EXPECT_EQ(text_book_marks[9][2], mark_good);
  EXPECT_EQ(text_book_marks[11][2], mark_doubtful);
  EXPECT_EQ(text_book_marks[13][1], mark_good);
  EXPECT_EQ(text_book_marks[0][2], mark_none);
}

struct CandidateCase {
  const char* name;
  std::vector<const char*> game;
  std::vector<std::string> expected;
};

class TextBookCandidates : public TextBook, public ::testing::WithParamInterface<CandidateCase> {};

TEST_P(TextBookCandidates, FollowTheGameAndTheMarks) {
  const CandidateCase& c = GetParam();
  new_game(0);
  book_line[0] = '\0';
  for (const char* text : c.game) {
    Move m;
    ASSERT_TRUE(find_move(text, &m)) << text;
    ASSERT_TRUE(record_move(m, text));
  }
  EXPECT_EQ(candidate_texts(), c.expected);
}

const CandidateCase CANDIDATES[] = {
    // Two lines give g1f3, so it is drawn twice as often; "?", "!!", "?!"
    // and "=!" are never offered, "!?" and "=" are ordinary.
    {"open_game", {"e2e4", "e7e5"}, {"g1f3", "g1f3", "d2d4", "f2f4"}},
    // The "!" line drops the earlier candidate and shuts out later lines.
    {"preferred_move", {"d2d4", "d7d5"}, {"c2c4"}},
    // A preferred move that is illegal still shuts out everything else.
    {"preferred_but_illegal", {"g1f3"}, {}},
    {"drop_from_hand", {"b1c3", "b8c6"}, {"P@e4"}},
    {"start", {}, {"e2e4", "e2e4", "e2e4", "e2e4", "e2e4", "e2e4", "e2e4", "e2e4", "d2d4", "d2d4", "d2d4", "d2d4",
                   "g1f3", "g1f3", "g1f3", "b1c3"}},
    // The last line of the file has no line end and is not in the book.
    {"unended_last_line", {"c2c4"}, {}},
    {"out_of_the_lines", {"e2e4", "e7e5", "g1f3", "b8c6", "f1b5"}, {}},
};

INSTANTIATE_TEST_SUITE_P(Games, TextBookCandidates, ::testing::ValuesIn(CANDIDATES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextBook, DropLineNeedsThePieceInHand) {
  play_game({"b1c3", "b8c6"});
  parse_holding("holding [] []");
  EXPECT_TRUE(candidate_texts().empty());
}

TEST_F(TextBook, ProbePrintsTheCountAndPlaysACandidate) {
  play_game({"e2e4", "e7e5"});
  output_capture_begin();
  Move m = probe_text_book();
  std::string printed = output_capture_end();
  EXPECT_EQ(printed, "Book moves: 4\n");
  char text[MOVE_TEXT_SIZE];
  move_to_coord(text, m);
  EXPECT_TRUE(std::string(text) == "g1f3" || std::string(text) == "d2d4" || std::string(text) == "f2f4") << text;
}

TEST_F(TextBook, ProbeWithoutCandidatesIsSilentAndEmpty) {
  play_game({"g1f3"});
  output_capture_begin();
  Move m = probe_text_book();
  EXPECT_EQ(output_capture_end(), "");
  EXPECT_TRUE(is_null_move(m));
}

TEST(TextBookFile, MissingFileLeavesAnEmptyBook) {
  engine_once();
  ScratchDir dir;
  ASSERT_EQ(load_text_book_from(fixture("marks.opn").c_str()), 1);
  EXPECT_EQ(load_text_book(), 0);
  EXPECT_EQ(text_book_count, 0);
  new_game(0);
  EXPECT_TRUE(is_null_move(probe_text_book()));
}

TEST(TextBookFile, LimitsAndOtherLineEnds) {
  engine_once();
  ScratchDir dir;
  std::string text = "e2e4 e7e5\r\n";  // a line written on another system
  std::string long_line;
  for (int i = 0; i < 12; ++i) long_line += "g1f3g8f6f3g1f6g8 ";  // 16 characters each
  text += long_line + "?\n";
  for (int i = 0; i < TEXT_BOOK_LINES; ++i) text += "d2d4\n";
  text += "c2c4\n";
  write_file("bug.opn", text);
  ASSERT_EQ(load_text_book(), 1);
  EXPECT_EQ(text_book_count, TEXT_BOOK_LINES);
  EXPECT_STREQ(text_book_lines[0], "e2e4e7e5");
  // Characters beyond the 80th are dropped; a mark after them belongs to the
  // 20th move.
  EXPECT_EQ(std::strlen(text_book_lines[1]), 80u);
  EXPECT_EQ(text_book_marks[1][19], mark_bad);
  EXPECT_STREQ(text_book_lines[TEXT_BOOK_LINES - 1], "d2d4");
}

}  // namespace
