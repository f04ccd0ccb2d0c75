// Every program that reads a bughouse PGN keeps what it needs of each game,
// not the games: on a file of many small games its peak memory stays within
// a small multiple of the file, however many games there are.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/match_support.h"

using quarlo::match::testing::read_file;
using quarlo::match::testing::TempDir;
using quarlo::match::testing::write_file;

namespace {

constexpr size_t FILE_BYTES = 12u << 20;
constexpr long MAX_TIMES_FILE = 20;

// Small games of a few plies on each board, each a little different.
std::string many_small_games(size_t bytes) {
  static const char* const A[] = {"e4", "d4", "Nf3", "c4"};
  std::string text;
  text.reserve(bytes + 256);
  for (long n = 1; text.size() < bytes; ++n) {
    text += "[Event \"many\"]\n[Round \"" + std::to_string(n) + "\"]\n[Result \"*\"]\n\n1A. ";
    text += A[n % 4];
    text += " 1B. e4 1a. Nc6 1b. e5 2A. Nc3 {1.5} *\n\n";
  }
  return text;
}

// Runs argv in dir and returns the child's peak resident memory in bytes,
// or -1 when it could not be run or did not end normally.
long peak_memory(const std::vector<std::string>& argv, const std::string& dir) {
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    // A sanitizer build holds freed blocks back for a while; the test
    // measures the program, not that quarantine.
    setenv("ASAN_OPTIONS", "quarantine_size_mb=4:malloc_context_size=2", 1);
    if (!freopen("/dev/null", "w", stdout)) _exit(127);
    if (!freopen("/dev/null", "w", stderr)) _exit(127);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  rusage ru{};
  if (wait4(pid, &status, 0, &ru) != pid || !WIFEXITED(status) || WEXITSTATUS(status) == 127) return -1;
  return ru.ru_maxrss * 1024L;
}

TEST(PgnReaders, PeakMemoryStaysWithinAFewTimesTheFile) {
  TempDir tmp;
  const std::string pgn = tmp / "many.pgn";
  write_file(pgn, many_small_games(FILE_BYTES));
  const std::string book_lines = std::string(QUARLO_BUILD_DIR) + "/book-lines";
  const std::vector<std::vector<std::string>> readers = {
      {MATCH_BINARY, "--check-pgn", pgn},
      {MATCH_BINARY, "--html", tmp / "report.html", "--from-pgn", pgn},
      {MATCH_BINARY, "--replay", pgn, "1000000", "3"},
      // The openings are read before the engines are looked for.
      {MATCH_BINARY, "--openings", pgn, "--engine", tmp / "no-such-engine", "--pgn", tmp / "m.pgn"},
      {book_lines, "trim", pgn},
      {book_lines, "one-board", pgn},
      {book_lines, "opening-book", pgn},
      {book_lines, "variety", "--plies", "2", pgn},
  };
  for (const auto& argv : readers) {
    const long peak = peak_memory(argv, tmp.path());
    std::string what;
    for (const std::string& a : argv) what += " " + a;
    ASSERT_GT(peak, 0) << what;
    EXPECT_LE(peak, MAX_TIMES_FILE * static_cast<long>(FILE_BYTES)) << what << ": " << peak / (1 << 20) << " MB";
  }
  // The report was made of every game.
  EXPECT_NE(read_file(tmp / "report.html").find("\"n\":100000,"), std::string::npos);
}

}  // namespace
