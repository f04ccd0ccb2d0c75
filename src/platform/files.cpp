#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace quarlo {

namespace fs = std::filesystem;

FileOpen open_regular_file(const char* path, const char* mode, std::FILE** f) {
  *f = nullptr;
  const bool update = std::strchr(mode, '+') != nullptr;
  const int fd = ::open(path, (update ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? FileOpen::missing : FileOpen::failed;
  struct stat st;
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

bool copy_file_atomically(const std::string& from, const std::string& to, std::string& error) {
  const std::string part = to + ".part";
  std::error_code ec;
  fs::copy_file(from, part, fs::copy_options::overwrite_existing, ec);
  if (!ec) fs::rename(part, to, ec);
  if (ec) {
    error = "cannot copy " + from + " to " + to + ": " + ec.message();
    fs::remove(part, ec);
    return false;
  }
  return true;
}

}  // namespace quarlo
