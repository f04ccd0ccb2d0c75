// Playing the games of the schedule: in this process, or in worker
// processes that each hold a slot of four engines.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "tournament/match.h"
#include "tournament/match_run.h"

namespace quarlo::match {

// SIGINT, SIGTERM and SIGHUP ask the match to stop (the flag below).
void install_signals();
extern volatile std::sig_atomic_t g_stop;

// The --log file: every line to and from the engines, stamped.
class LogFile {
 public:
  bool open(const std::string& path, std::string& error) {
    if (path.empty()) return true;
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd_ < 0) {
      error = "cannot open the log " + path + ": " + std::strerror(errno);
      return false;
    }
    path_ = path;
    start_ = now_ms();
    return true;
  }
  // False, with "cannot write PATH: REASON", once a line could not be
  // written: the match stops after that game.
  bool check(std::string& error) const {
    if (!failed_) return true;
    error = "cannot write " + path_ + ": " + std::strerror(failed_);
    return false;
  }
  ~LogFile() {
    if (fd_ >= 0) close(fd_);
  }
  bool on() const { return fd_ >= 0; }
  void line(int slot, int engine, char dir, const std::string& text) {
    if (fd_ < 0) return;
    char head[64];
    std::snprintf(head, sizeof head, "%10.3f s%d e%d %c ", (now_ms() - start_) / 1000.0, slot, engine, dir);
    std::string l = head + text + "\n";
    // One write: lines of workers do not mix.
    if (!failed_ && write(fd_, l.data(), l.size()) != static_cast<ssize_t>(l.size())) failed_ = errno ? errno : EIO;
  }

 private:
  std::string path_;
  int failed_ = 0;  // errno of the first failed write
  int fd_ = -1;
  int64_t start_ = 0;
};

// Every game in this process, one after another.
int run_in_process(const Options& opt, MatchRun& match, LogFile& log);
int run_workers(const Options& opt, MatchRun& match, int workers, LogFile& log);

}  // namespace quarlo::match
