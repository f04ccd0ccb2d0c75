// Helpers for the book tests: a fresh working directory per test (the books
// have fixed names there), files written from bytes, games played from
// coordinate moves.
#pragma once
#include <gdbm.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <map>
#include <string>

#include "book/binbook.h"
#include "book/book_build.h"
#include "driver/game_record.h"
#include "platform/input.h"
#include "platform/output.h"
#include "position/notation.h"
#include "support/engine.h"
#include "support/files.h"

namespace quarlo::testing_books {

inline std::string fixture(const char* name) { return std::string(QUARLO_TEST_DIR) + "/book/fixtures/" + name; }

using quarlo_test::read_file;
using quarlo_test::ScratchDir;
using quarlo_test::write_file;

// A new game and then the given moves played into the game record.
inline void play_game(std::initializer_list<const char*> moves, int engine_color = 0) {
  new_game(engine_color);
  book_line[0] = '\0';
  for (const char* text : moves) {
    Move m;
    ASSERT_TRUE(find_move(text, &m)) << text;
    ASSERT_TRUE(record_move(m, text));
  }
}

// The book key of the position the moves lead to from the start.
inline uint32_t key_after(std::initializer_list<const char*> moves) {
  play_game(moves);
  return book_key(pos.hash, pos.white_to_move == 0);
}

// The "book" command on a PGN file, with the answer to the KeyCache
// question; what it printed.
inline std::string build_from(const std::string& pgn, const char* cache_answer) {
  input_use_text((pgn + "\n" + cache_answer + "\n").c_str());
  output_capture_begin();
  build_binary_book();
  std::string printed = output_capture_end();
  input_use_fd();
  return printed;
}

// Every record of a binary book, key to count.
inline std::map<uint32_t, uint32_t> book_records(const char* path = BINBOOK_FILE) {
  std::map<uint32_t, uint32_t> records;
  GDBM_FILE db = gdbm_open(path, 0, GDBM_READER, 0, nullptr);
  EXPECT_NE(db, nullptr);
  if (!db) return records;
  for (datum key = gdbm_firstkey(db); key.dptr;) {
    datum value = gdbm_fetch(db, key);
    EXPECT_EQ(key.dsize, 4);
    EXPECT_EQ(value.dsize, 4);
    if (value.dptr && key.dsize == 4 && value.dsize == 4)
      records[decode_le32(reinterpret_cast<unsigned char*>(key.dptr))] =
          decode_le32(reinterpret_cast<unsigned char*>(value.dptr));
    std::free(value.dptr);
    datum next = gdbm_nextkey(db, key);
    std::free(key.dptr);
    key = next;
  }
  gdbm_close(db);
  return records;
}

}  // namespace quarlo::testing_books
