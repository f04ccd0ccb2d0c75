// Building the binary book from PGN: the dialogue, the replay of the games,
// the counts in the database, weeding, and what the board holds afterwards.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <regex>
#include <string>

#include "book/book_build.h"
#include "book/pgn.h"
#include "book/text_book.h"
#include "book_test_support.h"
#include "platform/input.h"

using namespace quarlo;
using namespace quarlo::testing_books;

namespace {

TEST(BookBuild, CountsPositionsOfTheFirstFortyPliesAndWeedsRareOnes) {
  engine_once();
  ScratchDir dir;
  new_game(0);
  // An old game in the record, to be forgotten by the build.
  play_game({"e2e4", "e7e5"});
  const std::string printed = build_from(fixture("games.pgn"), "1000003");

  const std::string head = "\nName of PGN book: \nSize of KeyCache (bytes): " + std::string(16, '.') +
                           "Illegal move from PGN!\nGame: 16 Move: Ke7\n\nWeeding book moves.\n";
  ASSERT_EQ(printed.substr(0, head.size()), head) << printed;
  const std::string tail = "Weeded 0 moves.\n7 unique positions.\nReorganizing BinBook.\nDone.\n";
  ASSERT_GE(printed.size(), head.size() + tail.size());
  EXPECT_EQ(printed.substr(printed.size() - tail.size()), tail) << printed;
  // Four positions were counted too seldom (in one or more passes).
  std::string weeding = printed.substr(head.size(), printed.size() - head.size() - tail.size());
  int weeded = 0;
  std::smatch m;
  std::regex line("Weeded ([0-9]+) moves\\.\n");
  for (auto it = std::sregex_iterator(weeding.begin(), weeding.end(), line); it != std::sregex_iterator(); ++it)
    weeded += std::stoi((*it)[1]);
  EXPECT_EQ(weeded, 4) << weeding;

  // The board keeps the last replayed position: the mate, not the illegal
  // reply after it; the game record starts afresh there, out of book.
  const uint32_t built_hash = pos.hash;
  const int32_t built_side = pos.white_to_move;
  EXPECT_EQ(ply, 0);
  EXPECT_EQ(game_ply, 0);
  EXPECT_EQ(key_history[0], built_hash);
  EXPECT_EQ(book_line_moves, OUT_OF_BOOK);
  EXPECT_FALSE(take_back_ply());
  play_game({"e2e3", "e7e5", "d1h5", "b8c6", "f1c4", "g8f6", "h5f7"});
  EXPECT_EQ(built_hash, pos.hash);
  EXPECT_EQ(built_side, 0);

  // Six games give a count of 5 and stay; five (one more game is written in
  // a notation the engine does not read) give 4 and are weeded. The shuffle
  // games repeat four positions ten times each within their first 40 plies.
  const std::map<uint32_t, uint32_t> expected = {
      {key_after({"e2e4"}), 5},
      {key_after({"e2e4", "e7e5"}), 5},
      {key_after({"e2e4", "e7e5", "g1f3"}), 5},
      {key_after({"g1f3"}), 29},
      {key_after({"g1f3", "g8f6"}), 29},
      {key_after({"g1f3", "g8f6", "f3g1"}), 29},
      {key_after({"g1f3", "g8f6", "f3g1", "f6g8"}), 29},
  };
  EXPECT_EQ(book_records(), expected);
}

TEST(BookBuild, KeyOfBlackToMoveHasBitZeroInverted) {
  engine_once();
  ScratchDir dir;
  play_game({"g1f3"});
  EXPECT_EQ(book_key(pos.hash, true), pos.hash ^ 1u);
  EXPECT_EQ(book_key(pos.hash, false), pos.hash);
  EXPECT_EQ(key_after({"g1f3"}), pos.hash ^ 1u);
}

TEST(BookBuild, KeyCacheSizeThatIsNoPositiveNumberFallsBackToTheDefault) {
  engine_once();
  ScratchDir dir;
  write_file("one.pgn", "1. e4 e5 *\n");
  for (const char* answer : {"0", "lots", "-12"}) {
    const std::string printed = build_from("one.pgn", answer);
    EXPECT_NE(printed.find("The KeyCache needs a positive size: using 1048576 bytes.\n"), std::string::npos)
        << printed;
    EXPECT_EQ(KeyCacheSize, DEFAULT_KEY_CACHE_SIZE);
    EXPECT_NE(printed.find("0 unique positions.\n"), std::string::npos) << printed;
  }
}

TEST(BookBuild, TinyCacheSharesItsSlot) {
  engine_once();
  ScratchDir dir;
  std::string games;
  for (int i = 0; i < 6; ++i) games += "[Event \"x\"]\n1. e4 e5 1-0\n";
  write_file("six.pgn", games);
  build_from("six.pgn", "1");
  EXPECT_EQ(KeyCacheSize, 1u);
  // The one slot takes the first sighting of each position of the first
  // game; from then on both go to the database, which starts them at 2.
  const std::map<uint32_t, uint32_t> expected = {{key_after({"e2e4"}), 6}, {key_after({"e2e4", "e7e5"}), 6}};
  EXPECT_EQ(book_records(), expected);
}

// PGN reading on its own: long tokens, long tags and unended comments never
// run past a buffer or hang.
TEST(PgnReader, LongTokensAndTagsAreCutOrSkipped) {
  ScratchDir dir;
  const std::string long_token(1000, 'N');
  const std::string long_tag = "[Annotator \"" + std::string(5000, 'x') + "\"]";
  write_file("long.pgn", long_tag + "\n" + long_tag + "\n1. " + long_token + " e4 {never closed [ ] ");
  std::FILE* f = std::fopen("long.pgn", "r");
  ASSERT_NE(f, nullptr);
  pgn_skip_tags(f);
  char token[PGN_TOKEN_KEEP + 1];
  ASSERT_EQ(pgn_next(f, token), PgnEvent::move);
  EXPECT_EQ(std::string(token), std::string(PGN_TOKEN_KEEP, 'N'));
  ASSERT_EQ(pgn_next(f, token), PgnEvent::move);
  EXPECT_STREQ(token, "e4");
  EXPECT_EQ(pgn_next(f, token), PgnEvent::file_end);
  std::fclose(f);
}

TEST(PgnReader, MoveNumbersResultsAndStars) {
  ScratchDir dir;
  write_file("events.pgn", "12. Nf3 1... e5 {x} 0-1\n[Event \"n\"]\n1. d4 *\n1. c4 1/2-1/2");
  std::FILE* f = std::fopen("events.pgn", "r");
  char token[PGN_TOKEN_KEEP + 1];
  pgn_skip_tags(f);
  ASSERT_EQ(pgn_next(f, token), PgnEvent::move);
  EXPECT_STREQ(token, "Nf3");
  ASSERT_EQ(pgn_next(f, token), PgnEvent::move);
  EXPECT_STREQ(token, "e5");
  EXPECT_EQ(pgn_next(f, token), PgnEvent::game_end);
  pgn_skip_to_next_game(f);
  pgn_skip_tags(f);
  ASSERT_EQ(pgn_next(f, token), PgnEvent::move);
  EXPECT_STREQ(token, "d4");
  EXPECT_EQ(pgn_next(f, token), PgnEvent::game_end);
  // Without a tag section the next game's moves are passed over.
  pgn_skip_to_next_game(f);
  EXPECT_TRUE(std::feof(f));
  std::fclose(f);
}

}  // namespace

namespace {

// Whatever a file holds, reading it ends, and nothing runs past a buffer.
TEST(BookFiles, GarbageIsReadToTheEnd) {
  engine_once();
  ScratchDir dir;
  std::string noise;
  uint32_t state = 12345;
  const char alphabet[] = "[]{}*.0123456789-/ \n\tNBRQKabcdefgh12345678x=+#O!?";
  for (int i = 0; i < 20000; ++i) {
    state = state * 1103515245u + 12345u;
    noise += (state >> 24) % 3 ? alphabet[(state >> 8) % (sizeof alphabet - 1)] : static_cast<char>(state >> 16);
  }
  write_file("noise.pgn", noise);
  const std::string printed = build_from("noise.pgn", "4096");
  EXPECT_NE(printed.find("Done.\n"), std::string::npos);
  EXPECT_EQ(ply, 0);

  write_file("bug.opn", noise);
  load_text_book();
  EXPECT_LE(text_book_count, TEXT_BOOK_LINES);
  new_game(0);
  output_capture_begin();
  for (int p = 0; p < 45; ++p) {
    book_line_moves = p;
    Move m = probe_text_book();
    (void)m;
  }
  output_capture_end();
  load_text_book_from("");
}

}  // namespace
