/*
 * Writes a page to a temporary file and puts it in place with a rename. put gathers text and
 * remembers the first failed write, which commit then reports; commit and discard both end the
 * signal watch that open began. The watch lives in variables shared by the whole program, so only
 * one page may be open at a time.
 */
#include "report/page_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "util/files.h"

namespace quarlo::report {

namespace {

constexpr size_t WRITE_BLOCK = 1 << 16;
constexpr size_t TMP_NAME_SIZE = 4096;

// The page being written, for the signal handler: a plain buffer, since
// that is all a handler may read.
char pending[TMP_NAME_SIZE];
volatile sig_atomic_t has_pending = 0;
struct sigaction previous[3];
constexpr int CAUGHT[3] = {SIGINT, SIGTERM, SIGHUP};

void on_signal(int sig) {
  if (has_pending) unlink(pending);
  // The signal then ends the program as it would have without us.
  signal(sig, SIG_DFL);
  // The signal is blocked while its handler runs, so this one takes effect on return, now with the
  // default action.
  raise(sig);
}

void watch(const std::string& tmp) {
  if (tmp.size() >= TMP_NAME_SIZE) return;
  std::memcpy(pending, tmp.c_str(), tmp.size() + 1);
  has_pending = 1;
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  for (int k = 0; k < 3; ++k) sigaction(CAUGHT[k], &sa, &previous[k]);
}

void unwatch() {
  // discard can run more than once for a page; without a watch, previous holds no handlers to put
  // back.
  if (!has_pending) return;
  for (int k = 0; k < 3; ++k) sigaction(CAUGHT[k], &previous[k], nullptr);
  has_pending = 0;
}

}  // namespace

PageFile::~PageFile() { discard(); }

bool PageFile::open(const std::string& path, std::string& error) {
  path_ = path;
  // Made in the target's directory, since rename cannot cross file systems. mkostemp writes the
  // final name over the X's, hence the writable copy.
  std::string tmp = path + ".XXXXXX";
  std::vector<char> name(tmp.begin(), tmp.end());
  name.push_back('\0');
  // No signal between the file's making and its watch: it would be left.
  sigset_t stops, before;
  sigemptyset(&stops);
  for (int sig : CAUGHT) sigaddset(&stops, sig);
  sigprocmask(SIG_BLOCK, &stops, &before);
  fd_ = mkostemp(name.data(), O_CLOEXEC);
  const int saved = errno;
  if (fd_ >= 0) {
    tmp_ = name.data();
    watch(tmp_);
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
  if (fd_ < 0) {
    error = "cannot write " + path + ": " + std::strerror(saved);
    return false;
  }
  return true;
}

void PageFile::put(const std::string& text) {
  if (fd_ < 0 || failed_errno_) return;
  buffer_ += text;
  if (buffer_.size() < WRITE_BLOCK) return;
  // EIO stands in when errno is 0, because a zero failed_errno_ means no failure.
  if (!util::write_all(fd_, buffer_)) failed_errno_ = errno ? errno : EIO;
  buffer_.clear();
}

bool PageFile::commit(std::string& error) {
  if (fd_ < 0) {
    error = "cannot write " + path_ + ": it is not open";
    return false;
  }
  if (!failed_errno_ && !buffer_.empty() && !util::write_all(fd_, buffer_)) failed_errno_ = errno ? errno : EIO;
  buffer_.clear();
  // mkostemp creates the file for its owner alone, so others get read access here. The sync comes
  // before the rename, so that the target's name is not given to data still unwritten after a
  // crash.
  if (!failed_errno_ && (fchmod(fd_, 0644) != 0 || fsync(fd_) != 0)) failed_errno_ = errno;
  if (::close(fd_) != 0 && !failed_errno_) failed_errno_ = errno;
  fd_ = -1;
  if (!failed_errno_ && std::rename(tmp_.c_str(), path_.c_str()) != 0) failed_errno_ = errno;
  if (failed_errno_) {
    error = "cannot write " + path_ + ": " + std::strerror(failed_errno_);
    discard();
    return false;
  }
  tmp_.clear();
  unwatch();
  return true;
}

void PageFile::discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!tmp_.empty()) ::unlink(tmp_.c_str());
  tmp_.clear();
  unwatch();
}

}  // namespace quarlo::report
