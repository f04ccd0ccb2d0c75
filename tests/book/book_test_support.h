// Helpers for the book tests: a fresh working directory per test (the books
// have fixed names there), files written from bytes, games played from
// coordinate moves.
#pragma once
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>

#include "book/binbook.h"
#include "book/book_build.h"
#include "driver/game.h"
#include "platform/input.h"
#include "platform/output.h"
#include "position/notation.h"
#include "test_support.h"

namespace quarlo::testing_books {

inline std::string fixture(const char* name) { return std::string(QUARLO_TEST_DIR) + "/book/fixtures/" + name; }

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream o(path, std::ios::binary);
  o << bytes;
}

// A temporary working directory for the lifetime of the object.
class ScratchDir {
 public:
  ScratchDir() {
    char tmpl[] = "/tmp/quarlo-books-XXXXXX";
    path_ = mkdtemp(tmpl);
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
  ~ScratchDir() {
    std::filesystem::current_path(old_);
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  std::string file(const char* name) const { return path_ + "/" + name; }

 private:
  std::string path_;
  std::filesystem::path old_;
};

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
  return book_key(hash, white_to_move == 0);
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

}  // namespace quarlo::testing_books
