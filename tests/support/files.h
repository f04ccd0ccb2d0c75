// Files for tests: fresh temporary directories, whole files read and written,
// text split into lines, shell commands run.
#pragma once
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace quarlo_test {

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// A fresh directory for the lifetime of the object, removed with everything
// in it at the end.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = std::filesystem::temp_directory_path().string() + "/quarlo-test-XXXXXX";
    if (mkdtemp(tmpl.data())) path_ = tmpl;
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  void write(const std::string& name, const std::string& bytes) const { write_file(*this / name, bytes); }
  std::string read(const std::string& name) const { return read_file(*this / name); }

 private:
  std::string path_;
};

// A temporary directory that is the working directory while it lives, for
// in-process code that uses fixed file names.
class ScratchDir : public TempDir {
 public:
  ScratchDir() : old_(std::filesystem::current_path()) { std::filesystem::current_path(path()); }
  ~ScratchDir() { std::filesystem::current_path(old_); }

 private:
  std::filesystem::path old_;
};

// What a shell command printed (it redirects its own standard error) and
// its exit status (-1 when it did not exit normally).
struct ShellResult {
  int status = -1;
  std::string output;
};
inline ShellResult run_shell(const std::string& command) {
  ShellResult r;
  if (std::FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
    const int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return r;
}

}  // namespace quarlo_test
