// Helpers for the book tests: a fresh working directory per test (the books
// have fixed names there), files written from bytes, games played from
// coordinate moves, and runs of the built engine over pipes.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <thread>

#include "book/binbook.h"
#include "driver/game.h"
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

struct RunResult {
  int status = -1;  // exit status, or -1 when the engine did not end normally
  std::string output;
};

// Run the engine in dir with the given standard input; a hang is ended after
// a generous time and reported as status -1.
inline RunResult run_engine(const std::string& dir, const std::string& input, const char* env = nullptr) {
  const std::string in_path = dir + "/.stdin";
  const std::string out_path = dir + "/.stdout";
  write_file(in_path, input);
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    int in = open(in_path.c_str(), O_RDONLY);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    if (env) putenv(const_cast<char*>(env));
    execl(QUARLO_BINARY, QUARLO_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  RunResult r;
  int wstatus = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  for (;;) {
    pid_t done = waitpid(pid, &wstatus, WNOHANG);
    if (done == pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &wstatus, 0);
      r.output = read_file(out_path);
      return r;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (WIFEXITED(wstatus)) r.status = WEXITSTATUS(wstatus);
  r.output = read_file(out_path);
  std::remove(in_path.c_str());
  std::remove(out_path.c_str());
  return r;
}

}  // namespace quarlo::testing_books
