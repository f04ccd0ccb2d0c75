// The books inside the engine: think asks them before searching, "result"
// teaches the binary book, learned positions reach the hash table, and the
// text book is read again on a new game.
#include <gtest/gtest.h>

#include "book/book_build.h"
#include "book/book_learn.h"
#include "book/book_state.h"
#include "book/learn_file.h"
#include "book/text_book.h"
#include "book_test_support.h"
#include "driver/config.h"
#include "driver/loop.h"
#include "driver/think.h"
#include "driver/xboard.h"
#include "platform/input.h"
#include "search/iterate.h"
#include "search/tt.h"

using namespace quarlo;
using namespace quarlo::testing_books;

namespace {

void tables_once() {
  engine_once();
  if (tt_always_replace) return;
  TTSize = 10007;
  output_capture_begin();
  allocate_tt();
  output_capture_end();
}

void build_fixture_book() {
  input_use_text((fixture("games.pgn") + "\n1000003\n").c_str());
  output_capture_begin();
  build_binary_book();
  output_capture_end();
  input_use_fd();
}

// An empty text book, whatever the working directory holds.
void forget_text_book() { load_text_book_from(""); }

// think on the current position, with a short fixed time; its output.
std::string think_briefly(Move* m, int32_t increment = 0) {
  settings.fixed_move_time = 5;
  settings.tc_increment = increment;
  modes.background_search = modes.analyze_on = 0;
  output_capture_begin();
  *m = think();
  std::string printed = output_capture_end();
  ply = 0;
  settings.fixed_move_time = 0;
  settings.tc_increment = 0;
  return printed;
}

TEST(BookInThink, TextBookMoveIsPlayedWithoutSearch) {
  tables_once();
  ScratchDir dir;
  write_file("bug.opn", "e2e4 e7e5\n");
  ASSERT_EQ(load_text_book(), 1);
  new_game(1);
  Move m;
  EXPECT_EQ(think_briefly(&m), "Book moves: 1\n0 0 0 0 e4 (Book Move)\n");
  char text[MOVE_TEXT_SIZE];
  move_to_coord(text, m);
  EXPECT_STREQ(text, "e2e4");
  forget_text_book();
}

TEST(BookInThink, BinaryBookAfterTheTextBookAndOnlyBeforeMoveForty) {
  tables_once();
  ScratchDir dir;
  build_fixture_book();
  forget_text_book();
  new_game(1);
  Move m;
  std::string printed = think_briefly(&m);
  EXPECT_EQ(printed.substr(0, printed.find("0 0 0 0")),
            "Move g1f3: 29 times played\nMove e2e4: 5 times played\nBook moves: raw: 2 cut : 2\n");
  EXPECT_TRUE(printed.ends_with("0 0 0 0 Nf3 (Book Move)\n") || printed.ends_with("0 0 0 0 e4 (Book Move)\n"))
      << printed;

  book_line_moves = 39;
  EXPECT_NE(think_briefly(&m).find("(Book Move)"), std::string::npos);
  // From the fortieth move on neither book is asked.
  book_line_moves = BOOK_LINE_MAX_MOVES;
  printed = think_briefly(&m);
  EXPECT_EQ(printed.find("Book moves"), std::string::npos) << printed;
  EXPECT_EQ(printed.find("(Book Move)"), std::string::npos);
  EXPECT_NE(printed.find("Material_outgoing:"), std::string::npos);
  EXPECT_FALSE(is_null_move(m));
  learn_hash = 0;
}

TEST(BookInThink, WithAnIncrementTheSearchRunsFirst) {
  tables_once();
  ScratchDir dir;
  write_file("bug.opn", "e2e4 e7e5\n");
  load_text_book();
  new_game(1);
  Move m;
  const std::string printed = think_briefly(&m, 12);
  const size_t book = printed.find("Book moves: 1\n");
  const size_t search = printed.find("Material_outgoing:");
  ASSERT_NE(book, std::string::npos);
  ASSERT_NE(search, std::string::npos);
  EXPECT_LT(book, search);
  EXPECT_TRUE(printed.ends_with("0 0 0 0 e4 (Book Move)\n")) << printed;
  char text[MOVE_TEXT_SIZE];
  move_to_coord(text, m);
  EXPECT_STREQ(text, "e2e4");
  forget_text_book();
}

TEST(BookInThink, BackgroundSearchesDoNotAskTheBooks) {
  tables_once();
  ScratchDir dir;
  write_file("bug.opn", "e2e4 e7e5\n");
  load_text_book();
  new_game(1);
  settings.fixed_move_time = 5;
  modes.analyze_on = 1;
  input_use_text("x\n");  // input ends the analysis at once
  output_capture_begin();
  think();
  std::string printed = output_capture_end();
  input_use_fd();
  modes.analyze_on = 0;
  settings.fixed_move_time = 0;
  ply = 0;
  EXPECT_EQ(printed.find("Book moves"), std::string::npos) << printed;
  forget_text_book();
}

TEST(ResultCommand, TeachesTheBookOnlyWhenLearningIsOn) {
  tables_once();
  ScratchDir dir;
  build_fixture_book();
  forget_text_book();
  new_game(1);
  learn_hash = 0;
  Move m;
  think_briefly(&m);
  ASSERT_NE(learn_hash, 0u);
  char line[] = "result 1-0 {White mates}";

  learn_from_results = 0;
  output_capture_begin();
  handle_line(line);
  EXPECT_EQ(output_capture_end(), "");

  learn_from_results = 1;
  settings.engine_rating = settings.opponent_rating = 2000;
  comp_color = 1;  // the engine played White and won
  output_capture_begin();
  handle_line(line);
  // The shuffle games brought the start position back 30 times.
  EXPECT_EQ(output_capture_end(), "Learning opening " + std::to_string(learn_hash) + ", old 29, new 40\n");

  // After 1. e4 the engine (Black) used the book; 1-0 is a loss for it.
  play_game({"e2e4"}, 0);
  think_briefly(&m);
  ASSERT_EQ(learn_side, 1);
  comp_color = 0;
  char loss[] = "result 1-0";
  output_capture_begin();
  handle_line(loss);
  EXPECT_EQ(output_capture_end(), "Learning opening " + std::to_string(learn_hash) + ", old 5, new 3\n");
  // Only "1-0", "0-1" or "1/2-1/2" from the eighth character on count.
  char other[] = "result *";
  output_capture_begin();
  handle_line(other);
  EXPECT_EQ(output_capture_end(), "");
  learn_from_results = 0;
  learn_hash = 0;
}

TEST(LearnedPositions, GoIntoTheAlwaysReplaceTable) {
  tables_once();
  ScratchDir dir;
  const uint32_t size = static_cast<uint32_t>(TTSize);
  const uint32_t a = 5u * size + 17u, b = 9u * size + 17u, c = 3u * size + 40u;
  auto le = [](uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (8 * i));
    return s;
  };
  auto record = [&](uint8_t d, uint8_t best, uint32_t h, uint32_t hh, int32_t score) {
    return std::string(1, static_cast<char>(d)) + std::string(3, 'x') + std::string(1, static_cast<char>(best)) +
           std::string(3, 'x') + le(h) + le(hh) + le(static_cast<uint32_t>(score));
  };
  write_file("bug.lrn", le(3) + le(0) + record(0x85, 12, a, 0xC0FFEE00u, -77) + record(0x7F, 3, b, 0x1234u, 55) +
                            record(0x02, 255, c, 0x99u, 999990));
  output_capture_begin();
  open_learn_file();
  output_capture_end();
  ASSERT_NE(learn_file, nullptr);
  clear_tt();
  load_learned_positions();
  // a and b share a slot: the later record is the one kept.
  const TTEntry& shared = tt_always_replace[17];
  EXPECT_EQ(shared.hash, b);
  EXPECT_EQ(shared.hold_hash, 0x1234u);
  EXPECT_EQ(shared.depth, -1);
  EXPECT_EQ(shared.best, 3);
  EXPECT_EQ(shared.flags, static_cast<uint32_t>(TT_EXACT) << 2);  // White to move, no threat
  EXPECT_EQ(shared.score, 55);
  const TTEntry& other = tt_always_replace[40];
  EXPECT_EQ(other.hash, c);
  EXPECT_EQ(other.depth, 2);
  EXPECT_EQ(other.score, 999990);  // stored as it stands
  EXPECT_EQ(tt_depth_preferred[17].hash, 0u);

  // think loads them only for a search of more than a second: a mate in
  // one ends the search at once either way.
  set_position("k7/8/1K6/8/8/8/8/1Q6 w - -");
  parse_holding("holding [] []");
  comp_color = 1;
  for (int32_t budget : {100, 101}) {
    clear_tt();
    settings.fixed_move_time = budget;
    output_capture_begin();
    think();
    output_capture_end();
    ply = 0;
    EXPECT_EQ(tt_always_replace[40].hash == c, budget > LEARN_LOAD_BUDGET) << budget;
  }
  settings.fixed_move_time = 0;
  game_state = game_on;
  close_learn_file();
}

TEST(TextBookReload, OnNewVariantAndReset) {
  tables_once();
  ScratchDir dir;
  const int32_t saved_xboard = modes.xboard_on;
  modes.xboard_on = 0;
  auto command = [](const char* text) {
    char line[64];
    std::snprintf(line, sizeof line, "%s", text);
    output_capture_begin();
    handle_line(line);
    output_capture_end();
  };
  auto lines_after = [&](const char* command_text, const char* book) {
    write_file("bug.opn", book);
    command(command_text);
    return text_book_count;
  };
  modes.keep_tables = 0;
  forget_text_book();
  EXPECT_EQ(lines_after("new", "e2e4\n"), 1);
  EXPECT_EQ(lines_after("variant bughouse", "e2e4\nd2d4\n"), 2);
  EXPECT_EQ(lines_after("variant crazyhouse", "e2e4\n"), 2);  // not read again
  EXPECT_EQ(lines_after("reset", "c2c4\nd2d4\ng1f3\n"), 3);
  // After "fritz" a new game keeps the tables and the book; "reset" not.
  command("fritz");
  EXPECT_EQ(lines_after("new", "e2e4\n"), 3);
  EXPECT_EQ(lines_after("reset", "e2e4\n"), 1);
  modes.keep_tables = 0;
  modes.xboard_on = saved_xboard;
  forget_text_book();
}

}  // namespace
