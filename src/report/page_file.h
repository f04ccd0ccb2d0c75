// A page written piece by piece into a new file beside its target and
// renamed over it at the end, so that a reader never sees half a page and
// a page of many games is never held whole in memory. Stopped by a signal
// on the way, the program removes the new file before it ends.
#pragma once
#include <string>

namespace quarlo::report {

class PageFile {
 public:
  PageFile() = default;
  PageFile(const PageFile&) = delete;
  PageFile& operator=(const PageFile&) = delete;
  ~PageFile();  // a page not committed is removed
  // False with "cannot write PATH: REASON".
  bool open(const std::string& path, std::string& error);
  void put(const std::string& text);
  // Flushes the page to disk and renames it over the target; false with
  // the reason of the first write that failed.
  bool commit(std::string& error);

 private:
  void discard();
  std::string path_, tmp_;
  int fd_ = -1;
  int failed_errno_ = 0;
  std::string buffer_;
};

}  // namespace quarlo::report
