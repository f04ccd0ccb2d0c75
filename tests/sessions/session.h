// A whole engine over pipes, run in a fresh temporary directory, for
// transcript tests. Time-outs here only detect a hang.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace quarlo_test {

constexpr int HANG_MS = 120000;

class Session {
 public:
  // files: name and contents of files to put into the directory first.
  explicit Session(std::initializer_list<std::pair<const char*, std::string>> files = {}) {
    char tmpl[] = "/tmp/quarlo-session-XXXXXX";
    dir_ = mkdtemp(tmpl);
    for (const auto& f : files) std::ofstream(dir_ + "/" + f.first, std::ios::binary) << f.second;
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
      if (chdir(dir_.c_str()) != 0) _exit(127);
      execl(QUARLO_BINARY, QUARLO_BINARY, static_cast<char*>(nullptr));
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    to_ = in[1];
    from_ = out[0];
    signal(SIGPIPE, SIG_IGN);
  }
  ~Session() {
    if (to_ >= 0) close(to_);
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(from_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  void send(const std::string& line) {
    std::string s = line + "\n";
    ssize_t w = write(to_, s.data(), s.size());
    (void)w;
  }
  void close_input() {
    close(to_);
    to_ = -1;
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
  // Output after the mark.
  std::string rest() const { return out_.substr(mark_); }
  // Read for a while, to collect what follows a line.
  void drain(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) read_some(10);
  }
  const std::string& dir() const { return dir_; }

 private:
  bool read_some(int ms) {
    pollfd p{from_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return true;  // nothing yet; not an end
    char buf[65536];
    ssize_t n = read(from_, buf, sizeof buf);
    if (n <= 0) return false;
    out_.append(buf, static_cast<size_t>(n));
    return true;
  }

  std::string dir_;
  pid_t pid_ = -1;
  int to_ = -1, from_ = -1;
  bool exited_ = false;
  std::string out_;
  size_t mark_ = 0;
};

}  // namespace quarlo_test
