/*
 * Reads a file into a string in one go, and replaces a file by writing a temporary one beside it
 * and renaming that over the old name. Until the rename the old contents stay as they were.
 */
#include "util/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace quarlo::util {

bool read_whole_file(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream ss;
  ss << in.rdbuf();
  if (in.bad()) return false;
  // Assigned only after the read succeeded, so a failure leaves the caller's text alone.
  text = ss.str();
  return true;
}

namespace {

// The rename is an entry of the directory: flushed, it survives a crash.
// Some file systems cannot flush a directory; the file is in place anyway.
void sync_directory_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  ::close(fd);
}

}  // namespace

// A write may take only part of the text, so it goes on from where the last one stopped; on
// failure some of it may already be out.
bool write_all(int fd, const std::string& text) {
  size_t off = 0;
  while (off < text.size()) {
    const ssize_t n = ::write(fd, text.data() + off, text.size() - off);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    off += static_cast<size_t>(n);
  }
  return true;
}

bool write_file_atomic(const std::string& path, const std::string& text, std::string& error) {
  std::string tmp = path + ".XXXXXX";
  std::vector<char> name(tmp.begin(), tmp.end());
  name.push_back('\0');
  const int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  // mkostemp creates the file for its owner only, hence the fchmod. The flush comes before the
  // rename so that the new name does not point to unwritten data after a crash.
  bool ok = write_all(fd, text) && fchmod(fd, 0644) == 0 && fsync(fd) == 0;
  int saved = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    saved = errno;
  }
  if (ok && std::rename(name.data(), path.c_str()) != 0) {
    ok = false;
    saved = errno;
  }
  if (!ok) {
    error = "cannot write " + path + ": " + std::strerror(saved);
    ::unlink(name.data());
    return false;
  }
  sync_directory_of(path);
  return true;
}

}  // namespace quarlo::util
