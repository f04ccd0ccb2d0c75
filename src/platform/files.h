// Opening the engine's own files safely, the few file-system steps the
// working directory needs, and whole files read at once and replaced at once.
#pragma once
#include <cstdio>
#include <string>

namespace quarlo {

enum class FileOpen { opened, missing, not_regular, failed };

// Opens path with an fopen mode ("r", "rb", "rb+") only when it is a regular
// file. A FIFO, a device or a directory is refused without blocking: a FIFO
// nobody writes to would hang the open, and /dev/zero never ends a line.
FileOpen open_regular_file(const char* path, const char* mode, std::FILE** f);

// The longest line a line reader of the engine's files skips to find the
// line end; a file with a longer one is taken as unusable.
constexpr long LINE_SKIP_LIMIT = 1L << 16;

// Reads one line into buf (size bytes, a NUL included), the newline kept as
// fgets keeps it. The rest of a longer line is read and dropped, up to
// LINE_SKIP_LIMIT bytes. Returns 1 for a line, 0 at the end of the file and
// -1 for a line that does not end within the limit.
int read_bounded_line(std::FILE* f, char* buf, int size);

// The directory the running program lies in ("" when it cannot be told).
std::string program_directory();

// Makes dir (and its parents) and makes it the working directory. False with
// the reason in error.
bool enter_directory(const std::string& dir, std::string& error);

bool is_regular_file(const std::string& path);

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

// Copies a file's bytes by write_file_atomic, so that a copy cut short never
// stands under the final name.
bool copy_file_atomically(const std::string& from, const std::string& to, std::string& error);

}  // namespace quarlo
