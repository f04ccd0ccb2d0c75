// Probing the binary book: the lines it prints, the counts it needs, the
// anti-repetition rule and the weighted random choice.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "book/binbook.h"
#include "book/book_build.h"
#include "book/book_probe.h"
#include "book/book_state.h"
#include "book_test_support.h"
#include "platform/input.h"
#include "position/attack.h"
#include "position/makemove.h"
#include "position/movegen.h"

using namespace quarlo;
using namespace quarlo::testing_books;

namespace {

void build_fixture_book() {
  input_use_text((fixture("games.pgn") + "\n1000003\n").c_str());
  output_capture_begin();
  build_binary_book();
  output_capture_end();
  input_use_fd();
}

void write_book(const std::vector<std::pair<uint32_t, uint32_t>>& records) {
  GDBM_FILE db = binbook_open(BookOpen::create);
  ASSERT_NE(db, nullptr);
  for (auto [key, count] : records) binbook_store(db, key, count, true);
  binbook_close(db);
}

std::string probe(Move* m) {
  output_capture_begin();
  *m = probe_binary_book();
  return output_capture_end();
}

std::string coord(const Move& m) {
  char text[MOVE_TEXT_SIZE];
  move_to_coord(text, m);
  return text;
}

TEST(BookProbe, PlaysMovesToPositionsOfTheBuiltBook) {
  engine_once();
  ScratchDir dir;
  build_fixture_book();
  new_game(0);
  learn_hash = 0;
  const uint32_t start = pos.hash;
  Move m;
  EXPECT_EQ(probe(&m), "Move g1f3: 29 times played\nMove e2e4: 5 times played\nBook moves: raw: 2 cut : 2\n");
  EXPECT_TRUE(coord(m) == "g1f3" || coord(m) == "e2e4") << coord(m);
  // The position is remembered for learning from the result.
  EXPECT_EQ(learn_hash, start);
  EXPECT_EQ(learn_side, 0);
  EXPECT_EQ(ply, 0);
  EXPECT_EQ(pos.hash, start);

  // With Black to move the key has bit 0 inverted.
  play_game({"e2e4"});
  learn_hash = 0;
  EXPECT_EQ(probe(&m), "Move e7e5: 5 times played\nBook moves: raw: 1 cut : 1\n");
  EXPECT_EQ(coord(m), "e7e5");
  EXPECT_EQ(learn_side, 1);
  learn_hash = 0;
}

TEST(BookProbe, CountsBelowFiveAreShownButNotPlayed) {
  engine_once();
  ScratchDir dir;
  write_book({{key_after({"e2e4"}), 4}, {key_after({"d2d4"}), 4}, {key_after({"c2c4"}) ^ 1u, 50}});
  new_game(0);
  learn_hash = 0;
  Move m;
  EXPECT_EQ(probe(&m), "Move d2d4: 4 times played\nMove e2e4: 4 times played\nBook moves: raw: 2 cut : 0\n");
  EXPECT_TRUE(is_null_move(m));
  EXPECT_EQ(learn_hash, 0u);
}

TEST(BookProbe, MissingForeignOrDamagedBook) {
  engine_once();
  ScratchDir dir;
  new_game(0);
  Move m;
  EXPECT_EQ(probe(&m), "No BinBook found.\n");
  EXPECT_TRUE(is_null_move(m));

  write_file(BINBOOK_FILE, std::string(3000, '\x7f'));
  EXPECT_EQ(probe(&m), "No BinBook found.\n");

  // A database of other records: values of another size are no records.
  {
    GDBM_FILE db = binbook_open(BookOpen::create);
    ASSERT_NE(db, nullptr);
    unsigned char k[4];
    encode_le32(key_after({"e2e4"}), k);
    char value[8] = {9, 0, 0, 0, 9, 0, 0, 0};
    gdbm_store(db, datum{reinterpret_cast<char*>(k), 4}, datum{value, 8}, GDBM_REPLACE);
    gdbm_store(db, datum{const_cast<char*>("not a key"), 9}, datum{value, 4}, GDBM_REPLACE);
    binbook_close(db);
  }
  new_game(0);
  EXPECT_EQ(probe(&m), "Book moves: raw: 0 cut : 0\n");
  EXPECT_TRUE(is_null_move(m));

  // A truncated book: whatever gdbm makes of it, the probe comes back.
  build_fixture_book();
  const std::string whole = read_file(BINBOOK_FILE);
  write_file(BINBOOK_FILE, whole.substr(0, whole.size() / 2));
  new_game(0);
  probe(&m);
  EXPECT_EQ(ply, 0);
}

TEST(BookProbe, MoveThatRepeatsAPositionSwitchesTheBooksOff) {
  engine_once();
  ScratchDir dir;
  // The start position stood twice already; f6g8 would bring it a third time.
  play_game({"g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1"});
  static Move list[MAX_MOVES];
  gen(list);
  const int n = numb_moves;
  int repeat = -1, earlier = -1;
  for (int i = 0; i < n; ++i) {
    std::string text = coord(list[i]);
    if (text == "f6g8") repeat = i;
    if (repeat < 0 && earlier < 0 && text != "f6g8") {
      make(list, i);
      bool legal = check_legal(list, i);
      unmake(list, i);
      if (legal) earlier = i;
    }
  }
  ASSERT_GE(repeat, 0);
  ASSERT_GE(earlier, 0);
  ASSERT_LT(earlier, repeat);
  // Book positions for a move tried before it and for one tried after it.
  make(list, earlier);
  const uint32_t earlier_key = book_key(pos.hash, pos.white_to_move == 0);
  unmake(list, earlier);
  write_book({{earlier_key, 9}, {key_after({"g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1", "e7e5"}), 50}});
  play_game({"g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1"});
  book_line_moves = 7;
  learn_hash = 0;
  Move m;
  EXPECT_EQ(probe(&m), "Move " + coord(list[earlier]) + ": 9 times played\nAnti-book-rep-trick...\n");
  EXPECT_TRUE(is_null_move(m));
  EXPECT_EQ(book_line_moves, OUT_OF_BOOK);
  EXPECT_EQ(learn_hash, 0u);
  EXPECT_EQ(ply, 0);

  // One shuffle less: the start position stood only once before, and f6g8
  // may be a book move like any other.
  play_game({"g1f3", "g8f6", "f3g1"});
  write_book({{key_after({"g1f3", "g8f6", "f3g1", "f6g8"}), 7}});
  play_game({"g1f3", "g8f6", "f3g1"});
  EXPECT_EQ(probe(&m), "Move f6g8: 7 times played\nBook moves: raw: 1 cut : 1\n");
  EXPECT_EQ(coord(m), "f6g8");
  learn_hash = 0;
}

TEST(BookProbe, RandomBonusSpreadsTheChoice) {
  // Weights 100 and 10: the bonus is trunc(r * 100 * 1.35) with r from 0 to
  // 1, so the second wins only when its bonus is more than 90 above the
  // first one's.
  const uint32_t weights[2] = {100, 10};
  int second = 0;
  for (uint32_t k = 0; k < 4000; ++k) {
    const uint32_t seed = k * 2654435761u;  // seeds spread over the state
    seed_random(seed);
    const int chosen = choose_book_candidate(weights, 2);
    seed_random(seed);
    const double r1 = random_next() / 32767.0, r2 = random_next() / 32767.0;
    const int64_t b1 = static_cast<int64_t>(r1 * 135.0), b2 = static_cast<int64_t>(r2 * 135.0);
    ASSERT_LE(b1, 135);
    if (std::abs((10 + b2) - (100 + b1)) > 1) {
      EXPECT_EQ(chosen, 10 + b2 > 100 + b1 ? 1 : 0) << seed;
    }
    second += chosen;
  }
  // About one time in eighteen: (45/135)^2 / 2.
  EXPECT_GT(second, 100);
  EXPECT_LT(second, 400);
  // A single candidate is always the one.
  const uint32_t one[1] = {7};
  EXPECT_EQ(choose_book_candidate(one, 1), 0);
  // Equal sums keep the first.
  const uint32_t zeros[3] = {0, 0, 0};
  EXPECT_EQ(choose_book_candidate(zeros, 3), 0);
}

}  // namespace
