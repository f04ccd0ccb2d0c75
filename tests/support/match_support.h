// Running the match runner over fake engines in a fresh directory.
#pragma once
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <array>

#include <gtest/gtest.h>

#include "pgn/pgn.h"
#include "engines/process.h"
#include "support/files.h"

namespace quarlo::match::testing {

using quarlo_test::read_file;
using quarlo_test::split_lines;
using quarlo_test::TempDir;
using quarlo_test::write_file;

// The match tests' name for the one line splitter.
inline std::vector<std::string> lines_of(const std::string& text) { return split_lines(text); }

// The lines of a file that begin with prefix, in order.
inline std::vector<std::string> lines_starting(const std::string& path, const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& l : lines_of(read_file(path)))
    if (l.rfind(prefix, 0) == 0) out.push_back(l);
  return out;
}

struct RunResult {
  int status = -1;     // exit status, or -1 when it had to be killed
  std::string output;  // standard output, then standard error
};

// Runs argv in dir; a run longer than timeout_ms is a hang and is killed.
inline RunResult run_program(const std::vector<std::string>& argv, const std::string& dir, int64_t timeout_ms = 120000) {
  RunResult run;
  Child child;
  std::string error;
  const std::string err_path = dir + "/runner-stderr.txt";
  if (!spawn_child(argv, dir, err_path, child, error)) {
    run.output = error;
    return run;
  }
  close(child.to_child);
  child.to_child = -1;
  const int64_t end = now_ms() + timeout_ms;
  char buf[4096];
  for (;;) {
    const int64_t left = end - now_ms();
    if (left <= 0) {
      signal_child(child, SIGKILL);
      reap_child(child, true);
      run.output += "\n[killed: no end in time]\n";
      break;
    }
    pollfd p{child.from_child, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    ssize_t n = read(child.from_child, buf, sizeof buf);
    if (n > 0) {
      run.output.append(buf, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    reap_child(child, true);
    if (WIFEXITED(child.status)) run.status = WEXITSTATUS(child.status);
    break;
  }
  close(child.from_child);
  run.output += read_file(err_path);
  return run;
}

// True when no process has this id any more (or it is a zombie of no one).
inline bool process_gone(pid_t pid) {
  if (kill(pid, 0) != 0) return errno == ESRCH;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string s;
  std::getline(stat, s);
  size_t paren = s.rfind(')');
  return paren != std::string::npos && paren + 2 < s.size() && s[paren + 2] == 'Z';
}


// Four fake engines with the given scripts. In the first game engine 1 is
// WhiteA, engine 3 BlackA, engine 4 WhiteB and engine 2 BlackB.
class FakeMatch {
 public:
  // With first_game_only, the scripts play the first game of the pair and
  // the engines resign the second at once.
  explicit FakeMatch(const std::array<std::string, 4>& scripts, bool first_game_only = false) {
    for (int i = 0; i < 4; ++i) {
      const std::string path = tmp / ("script" + std::to_string(i + 1));
      write_file(path, (first_game_only ? "first-game-only\n" : "") + scripts[i]);
      engines[i] = std::string(FAKE_ENGINE) + " " + path;
    }
  }
  // The runner's command line: its files in tmp, the four engines.
  std::vector<std::string> argv(const std::vector<std::string>& extra) const {
    std::vector<std::string> a = {MATCH_BINARY, "--dir", tmp / "engines", "--pgn", tmp / "match.pgn"};
    for (int i = 0; i < 4; ++i) {
      a.push_back("--engine");
      a.push_back(engines[i]);
      a.insert(a.end(), settings[i].begin(), settings[i].end());
    }
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
  }
  RunResult run(const std::vector<std::string>& extra, const std::string& cwd = "") {
    return run_program(argv(extra), cwd.empty() ? tmp.path() : cwd);
  }
  std::string dir(int engine, int slot = 1) const {
    return tmp / ("engines/slot" + std::to_string(slot) + "/engine" + std::to_string(engine));
  }
  std::string log(int engine, int slot = 1) const { return dir(engine, slot) + "/received.log"; }
  std::vector<std::string> received(int engine, const std::string& prefix, int slot = 1) const {
    return lines_starting(log(engine, slot), prefix);
  }
  pid_t pid(int engine, int slot = 1) const { return std::atoi(read_file(dir(engine, slot) + "/pid").c_str()); }
  std::vector<PgnGame> pgn(const std::string& name = "match.pgn") const {
    std::vector<std::string> errors;
    std::vector<PgnGame> games = read_pgn(read_file(tmp / name), errors);
    EXPECT_TRUE(errors.empty()) << errors.front();
    return games;
  }

  TempDir tmp;
  std::array<std::string, 4> engines;
  std::array<std::vector<std::string>, 4> settings;  // key=value words after each command
};

const char* const IDLE = "";

inline std::vector<std::string> v(std::initializer_list<const char*> l) { return {l.begin(), l.end()}; }

inline bool has_line(const std::string& path, const std::string& line) {
  for (const std::string& l : lines_of(read_file(path)))
    if (l == line) return true;
  return false;
}

}  // namespace quarlo::match::testing
