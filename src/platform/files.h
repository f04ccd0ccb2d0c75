// Opening the engine's own files safely, and the few file-system steps the
// working directory needs.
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

// Copies a file's bytes through a temporary name, so that a copy cut short
// never stands under the final name.
bool copy_file_atomically(const std::string& from, const std::string& to, std::string& error);

}  // namespace quarlo
