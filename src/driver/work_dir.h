// The engine's working directory, chosen on the command line: where it reads
// and writes all its files, given the installed books on first use.
#pragma once
#include <string>

namespace quarlo {

// The marker left once the books have been put into a directory: after that
// the directory is the engine's own, and a book deleted there stays away.
constexpr const char* BOOKS_MARKER = ".books-installed";

// Where the installed books are looked for, in this order: the data folder
// of an installation (BIN/../share/quarlo), then the books of a build tree
// (BIN/books).
std::string find_installed_books(const std::string& program_dir);

// Makes dir the working directory, creating it when needed, and copies the
// installed books into it when it holds neither book and never had them.
// Notes and errors go to standard error; false when dir cannot be used.
bool use_work_dir(const char* dir);

}  // namespace quarlo
