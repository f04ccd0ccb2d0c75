/*
 * Opens, reads and replaces files with POSIX calls, stdio and std::filesystem, and reports failure
 * through return values, in some functions with a reason text. Replacing a file keeps a fixed
 * order: a temporary file is written, given its mode, flushed, closed and renamed over the target,
 * and then the directory is flushed. Copying first reads the source whole into memory and then
 * takes that same path.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace quarlo {

namespace fs = std::filesystem;

FileOpen open_regular_file(const char* path, const char* mode, std::FILE** f) {
  *f = nullptr;
  const bool update = std::strchr(mode, '+') != nullptr;
  const int fd = ::open(path, (update ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? FileOpen::missing : FileOpen::failed;
  struct stat st;
  // The test is made on the open descriptor, not on the path, so the file checked is the very one
  // read later.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return FileOpen::not_regular;
  }
  // Reads of a regular file never wait; clear the flag all the same.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  *f = ::fdopen(fd, mode);
  if (*f == nullptr) {
    ::close(fd);
    return FileOpen::failed;
  }
  return FileOpen::opened;
}

int read_bounded_line(std::FILE* f, char* buf, int size) {
  if (!std::fgets(buf, size, f)) return 0;
  if (std::strchr(buf, '\n')) return 1;
  // No newline in buf means the line was cut or is the file's last one without a newline; in the
  // second case fgetc meets EOF at once and the line still counts.
  long skipped = 0;
  int c;
  while ((c = std::fgetc(f)) != EOF && c != '\n')
    if (++skipped > LINE_SKIP_LIMIT) return -1;
  return 1;
}

std::string program_directory() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.parent_path().string();
}

bool enter_directory(const std::string& dir, std::string& error) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) {
    error = "cannot create " + dir + ": " + ec.message();
    return false;
  }
  if (::chdir(dir.c_str()) != 0) {
    error = "cannot enter " + dir + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool is_regular_file(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

bool read_whole_file(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream ss;
  ss << in.rdbuf();
  if (in.bad()) return false;
  text = ss.str();
  return true;
}

namespace {

// The rename is an entry of the directory: flushed, it survives a crash.
// Some file systems cannot flush a directory; the file is in place anyway.
void sync_directory_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  // "book.txt" gives ".", "/book.txt" gives "/" and "data/book.txt" gives "data".
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  ::close(fd);
}

}  // namespace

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
  // The temporary name is the target's own plus a suffix, so both lie in one directory and the
  // rename stays within it.
  const int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  // mkostemp creates the file with mode 0600, hence the fchmod. The fsync comes before the rename
  // so that the new name cannot reach the disk ahead of the bytes.
  bool ok = write_all(fd, text) && fchmod(fd, 0644) == 0 && fsync(fd) == 0;
  // The close and unlink below may change errno, so the first failure's reason is kept here.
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

bool copy_file_atomically(const std::string& from, const std::string& to, std::string& error) {
  std::string bytes;
  // A stream need not set errno when it fails; cleared first, it cannot pass on a stale reason.
  errno = 0;
  if (!read_whole_file(from, bytes)) {
    error = "cannot copy " + from + " to " + to + ": " + (errno ? std::strerror(errno) : "cannot read it");
    return false;
  }
  return write_file_atomic(to, bytes, error);
}

}  // namespace quarlo
