/*
 * Finds out why a path cannot be read or written and puts the reason into one message. read_file()
 * checks first and then reads, while check_output_file() only looks, and neither creates nor opens
 * the file.
 */
#include "util/files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quarlo::util {

namespace {

std::string directory_of(const std::string& path) {
  // "a.txt" gives ".", "/a.txt" gives "/" and "/tmp/a.txt" gives "/tmp".
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

bool read_file(const std::string& path, std::string& text, std::string& error) {
  struct stat st;
  std::string why;
  if (stat(path.c_str(), &st) != 0) why = std::strerror(errno);
  else if (S_ISDIR(st.st_mode)) why = "it is a directory";
  else if (access(path.c_str(), R_OK) != 0) why = std::strerror(errno);
  else {
    // Cleared so that a failure which sets no errno is not explained by an older error.
    errno = 0;
    if (read_whole_file(path, text)) return true;
    why = errno ? std::strerror(errno) : "a read failed";
  }
  error = "cannot read " + path + ": " + why;
  return false;
}

bool check_output_file(const std::string& path, std::string& error, bool regular_only) {
  struct stat st;
  std::string why;
  if (path.empty()) {
    why = "no name given";
  } else if (stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) why = "it is a directory";
    else if (regular_only && !S_ISREG(st.st_mode)) why = "it is not a plain file";
    else if (access(path.c_str(), W_OK) != 0) why = std::strerror(errno);
  } else if (errno != ENOENT) {
    why = std::strerror(errno);
  } else {
    // A missing parent gives ENOENT too, and the stat() below then names that directory. A new
    // entry needs both write and search permission there.
    const std::string dir = directory_of(path);
    if (stat(dir.c_str(), &st) != 0) why = std::string(std::strerror(errno)) + " (the directory " + dir + ")";
    else if (!S_ISDIR(st.st_mode)) why = dir + " is not a directory";
    else if (access(dir.c_str(), W_OK | X_OK) != 0)
      why = std::string(std::strerror(errno)) + " (the directory " + dir + ")";
  }
  if (why.empty()) return true;
  error = "cannot write " + path + ": " + why;
  return false;
}

}  // namespace quarlo::util
