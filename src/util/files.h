// Whole files: read at once, and replaced at once.
#pragma once
#include <string>

namespace quarlo::util {

// The file's bytes as they are; false when it cannot be opened or read.
bool read_whole_file(const std::string& path, std::string& text);

// Writes all of text to fd, going on after a short write or a signal;
// false when a write fails.
bool write_all(int fd, const std::string& text);

// Replaces path by a file holding text, so that a reader (or a crash) sees
// the old file or the new one, never half of one: a new file beside it
// (mode 0644), written and flushed to disk, renamed over path, then the
// directory flushed so that the rename lasts too. On failure path is as it
// was and error is "cannot write PATH: REASON".
bool write_file_atomic(const std::string& path, const std::string& text, std::string& error);

}  // namespace quarlo::util
