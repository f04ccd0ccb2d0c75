/*
 * Enters the directory named on the command line and, unless it already holds a book or the
 * marker, fills it from the first installed folder that has one. Finding no installed books is
 * only noted, while a directory that cannot be entered or a failed copy makes the start-up call
 * return false.
 */
#include "driver/work_dir.h"

#include <cstdio>
#include <filesystem>

#include "book/binbook.h"
#include "book/text_book.h"
#include "platform/files.h"

namespace quarlo {

namespace {
const char* const BOOKS[] = {BINBOOK_FILE, TEXT_BOOK_FILE};

bool holds_a_book(const std::string& dir) {
  for (const char* b : BOOKS)
    if (is_regular_file(dir + "/" + b)) return true;
  return false;
}
}  // namespace

std::string find_installed_books(const std::string& program_dir) {
  if (program_dir.empty()) return "";
  // For a program in /opt/q/bin the places are /opt/q/share/quarlo, then /opt/q/bin/books; a
  // single book is enough to settle on a folder.
  for (const char* sub : {"/../share/quarlo", "/books"}) {
    const std::string dir = std::filesystem::path(program_dir + sub).lexically_normal().string();
    if (holds_a_book(dir)) return dir;
  }
  return "";
}

bool use_work_dir(const char* dir) {
  std::string error;
  if (*dir == '\0' || !enter_directory(dir, error)) {
    std::fprintf(stderr, "quarlo: --dir: %s\n", *dir ? error.c_str() : "the directory name is empty");
    return false;
  }
  if (holds_a_book(".") || is_regular_file(BOOKS_MARKER)) return true;
  const std::string from = find_installed_books(program_directory());
  if (from.empty()) {
    std::fprintf(stderr, "quarlo: no installed books found; %s starts without them\n", dir);
    return true;
  }
  for (const char* b : BOOKS) {
    const std::string src = from + "/" + b;
    if (is_regular_file(src) && !copy_file_atomically(src, b, error)) {
      std::fprintf(stderr, "quarlo: --dir: %s\n", error.c_str());
      return false;
    }
  }
  // Reached only when no copy has failed; the file stays empty, as only its existence is tested.
  if (std::FILE* marker = std::fopen(BOOKS_MARKER, "w")) std::fclose(marker);
  std::fprintf(stderr, "quarlo: copied the books from %s into %s\n", from.c_str(), dir);
  return true;
}

}  // namespace quarlo
