// The built engine run over pipes in a temporary directory: a session that a
// test talks to line by line, or a whole input fed in at once. Time-outs here
// only detect a hang.
#pragma once
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/files.h"

namespace quarlo_test {

constexpr int HANG_MS = 120000;

struct SessionResult {
  std::string output;
  int exit_status = -1;  // -1: killed after the time-out (a hang), or by a signal
};

class Session {
 public:
  // A directory of its own, with these files (name, contents) put in first.
  explicit Session(std::initializer_list<std::pair<const char*, std::string>> files = {})
      : owned_(std::make_unique<TempDir>()), dir_(owned_->path()) {
    for (const auto& f : files) owned_->write(f.first, f.second);
    start();
  }
  // The engine works in dir, which outlives the session.
  explicit Session(const TempDir& dir) : dir_(dir.path()) { start(); }
  // The engine started with these command-line arguments, in a directory of
  // its own.
  explicit Session(std::vector<std::string> args) : owned_(std::make_unique<TempDir>()), dir_(owned_->path()),
                                                    args_(std::move(args)) {
    start();
  }

  ~Session() {
    if (to_ >= 0) close(to_);
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (from_ >= 0) close(from_);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  void send(const std::string& line) {
    std::string s = line + "\n";
    ssize_t w = write(to_, s.data(), s.size());
    (void)w;
  }
  void close_input() {
    if (to_ >= 0) close(to_);
    to_ = -1;
  }

  // Write the whole input while reading what the engine prints (an engine
  // that answers a long input would otherwise block on a full pipe and never
  // read the rest), close its input, and read on until it ends. The exit
  // status, or -1 when it had to be killed after timeout_ms.
  int feed_to_end(const std::string& input, int timeout_ms = HANG_MS) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    size_t written = 0;
    if (input.empty()) close_input();
    bool ended = false;
    while (!ended) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid_, SIGKILL);
        break;
      }
      pollfd fds[2];
      int n = 0;
      fds[n++] = {from_, POLLIN, 0};
      if (to_ >= 0) fds[n++] = {to_, POLLOUT, 0};
      if (poll(fds, n, 100) < 0) continue;
      if (to_ >= 0 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
        ssize_t w = write(to_, input.data() + written, input.size() - written);
        if (w > 0) written += static_cast<size_t>(w);
        if (w < 0 || written >= input.size()) close_input();
      }
      if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) ended = !read_once();
    }
    close_input();
    int status = 0;
    waitpid(pid_, &status, 0);
    exited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Wait until the output after the mark holds needle; the mark then moves
  // past it. False on a hang or when the engine ends first.
  bool wait_for(const std::string& needle, int ms = HANG_MS) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      size_t at = out_.find(needle, mark_);
      if (at != std::string::npos) {
        mark_ = at + needle.size();
        return true;
      }
      int left = static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
      if (left <= 0 || !read_some(left)) return false;
    }
  }
  // The engine's exit status once it has ended (-1 on a hang).
  int wait_exit(int ms = HANG_MS) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      int status = 0;
      pid_t r = waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        exited_ = true;
        while (read_some(10)) {
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      read_some(20);
    }
    return -1;
  }

  const std::string& output() const { return out_; }
  // Output after the mark, and where the mark stands in the output.
  std::string rest() const { return out_.substr(mark_); }
  size_t mark() const { return mark_; }
  // Read for a while, to collect what follows a line.
  void drain(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) read_some(10);
  }
  const std::string& dir() const { return dir_; }

 private:
  void start() {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) std::abort();
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      dup2(out[1], 2);
      close(in[0]);
      close(in[1]);
      close(out[0]);
      close(out[1]);
      if (chdir(dir_.c_str()) != 0) _exit(126);
      std::vector<char*> argv{const_cast<char*>(QUARLO_BINARY)};
      for (std::string& a : args_) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(QUARLO_BINARY, argv.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    to_ = in[1];
    from_ = out[0];
    signal(SIGPIPE, SIG_IGN);
  }
  // One read of what is there: false at the end of the output.
  bool read_once() {
    char buf[65536];
    ssize_t n = read(from_, buf, sizeof buf);
    if (n <= 0) return false;
    out_.append(buf, static_cast<size_t>(n));
    return true;
  }
  bool read_some(int ms) {
    pollfd p{from_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return true;  // nothing yet; not an end
    return read_once();
  }

  std::unique_ptr<TempDir> owned_;
  std::string dir_;
  std::vector<std::string> args_;
  pid_t pid_ = -1;
  int to_ = -1, from_ = -1;
  bool exited_ = false;
  std::string out_;
  size_t mark_ = 0;
};

// Feeds input to the engine in dir, closes its input, collects its output
// until it ends.
inline SessionResult run_session(const std::string& input, const TempDir& dir, int timeout_seconds = 120) {
  Session s(dir);
  SessionResult r;
  r.exit_status = s.feed_to_end(input, timeout_seconds * 1000);
  r.output = s.output();
  return r;
}

// The text of the next "move ..." line (empty when none comes).
inline std::string next_move_line(Session& s) {
  if (!s.wait_for("\nmove ")) return "";
  const size_t start = s.mark();
  if (!s.wait_for("\n")) return "";
  const std::string& out = s.output();
  return out.substr(start, out.find('\n', start) - start);
}

}  // namespace quarlo_test
