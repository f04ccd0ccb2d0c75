// book-lines: turns bughouse games into what the opening books are made of.
//   book-lines trim [--plies N] FILE...   the games cut to the books' plies
//   book-lines one-board FILE             one PGN game per board, for "book"
//   book-lines opening-book FILE          the text book bug.opn
//   book-lines variety [--plies N] FILE   distinct beginnings per board
// Output goes to standard output; a fault in the games is reported on
// standard error and makes the exit status 1.
#include <cstdio>
#include <functional>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/book_lines.h"
#include "game/bughouse.h"
#include "util/files.h"
#include "util/text.h"

using namespace quarlo::match;

namespace {

const char USAGE[] =
    "usage: book-lines trim [--plies N] FILE...\n"
    "       book-lines one-board FILE\n"
    "       book-lines opening-book FILE\n"
    "       book-lines variety [--plies N] FILE\n";

int usage() {
  std::fputs(USAGE, stderr);
  return 2;
}

// Hands each game of a file to each, numbered across the files from 1;
// false (said) when the file cannot be read.
bool read_pgn_file(const std::string& path, int& index, std::vector<std::string>& errors,
                   const std::function<void(const PgnGame&, int)>& each) {
  std::string text;
  if (!quarlo::util::read_whole_file(path, text)) {
    std::fprintf(stderr, "book-lines: cannot read %s\n", path.c_str());
    return false;
  }
  std::vector<std::string> read_errors;
  read_pgn_each(text, read_errors, PgnStrictness::strict, [&](PgnGame& g) {
    each(g, ++index);
    return true;
  });
  for (const std::string& e : read_errors) errors.push_back(path + ": " + e);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  const std::string mode = argv[1];
  int plies = mode == "variety" ? 10 : BOOK_PLIES;
  int first = 2;
  if (first + 1 < argc && std::string(argv[first]) == "--plies") {
    long long n = 0;
    if (!quarlo::util::read_integer(argv[first + 1], 1, 10000, n)) {
      std::fprintf(stderr, "book-lines: --plies needs a number from 1 to 10000, not %s\n", argv[first + 1]);
      return 2;
    }
    plies = static_cast<int>(n);
    first += 2;
  }
  const int files = argc - first;
  if (files < 1 || (mode != "trim" && files != 1)) return usage();
  if (mode != "trim" && mode != "one-board" && mode != "opening-book" && mode != "variety") return usage();

  position_code_init();
  // Every game is used as it is read and then forgotten: what is kept is
  // the output (trim), the boards' lines (the books) or the distinct lines.
  std::vector<std::string> errors;
  std::string out;
  std::vector<BoardLine> lines;
  VarietyCount variety(plies);
  int index = 0;
  for (int i = first; i < argc; ++i)
    if (!read_pgn_file(argv[i], index, errors, [&](const PgnGame& g, int n) {
          if (mode == "trim")
            trim_game(g, n, plies, out, errors);
          else if (mode == "variety")
            variety.add(g);
          else
            add_board_lines(g, n, lines, errors);
        }))
      return 1;

  if (mode == "trim") {
  } else if (mode == "variety") {
    const LineVariety& v = variety.variety();
    for (int b = BOARD_A; b <= BOARD_B; ++b)
      out += std::string("board ") + (b == BOARD_A ? "A" : "B") + ": " + std::to_string(v.distinct[b]) +
             " distinct first-" + std::to_string(plies) + "-ply lines among " + std::to_string(v.boards[b]) +
             " boards\n";
  } else {
    out = mode == "one-board" ? one_board_pgn(lines) : opening_book(lines);
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  for (const std::string& e : errors) std::fprintf(stderr, "book-lines: %s\n", e.c_str());
  return errors.empty() ? 0 : 1;
}
