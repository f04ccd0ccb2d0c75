// book-lines: turns bughouse games into what the opening books are made of.
//   book-lines trim [--plies N] FILE...   the games cut to the books' plies
//   book-lines one-board FILE             one PGN game per board, for "book"
//   book-lines opening-book FILE          the text book bug.opn
//   book-lines variety [--plies N] FILE   distinct beginnings per board
//   book-lines --help | --version
// Output goes to standard output; a fault in the games is reported on
// standard error and makes the exit status 1.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/book_lines.h"
#include "game/bughouse.h"
#include "platform/version.h"
#include "util/files.h"
#include "util/text.h"

using namespace quarlo::match;

namespace {

const char USAGE[] =
    "usage: book-lines trim [--plies N] FILE...\n"
    "       book-lines one-board FILE\n"
    "       book-lines opening-book FILE\n"
    "       book-lines variety [--plies N] FILE\n"
    "       book-lines --help | --version\n";

const char HELP[] =
    "  trim          the games cut to what the books need: until both boards\n"
    "                have N plies (default 40)\n"
    "  one-board     one PGN game per board, up to its first drop, for the\n"
    "                engine's \"book\" command (zbook.bin)\n"
    "  opening-book  the text book bug.opn: each board's common beginning,\n"
    "                written as often as it was played\n"
    "  variety       distinct first-N-ply lines per board (default 10)\n"
    "  --help        this text\n"
    "  --version     print the version\n"
    "Output goes to standard output; a fault in the games is named on standard\n"
    "error and makes the exit status 1.\n";

int usage(const char* complaint = nullptr, const char* what = nullptr) {
  if (complaint) std::fprintf(stderr, "book-lines: %s%s\n", complaint, what ? what : "");
  std::fputs(USAGE, stderr);
  return 2;
}

// Hands each game of a file to each, numbered across the files from 1;
// false (said) when the file cannot be read.
bool read_pgn_file(const std::string& path, int& index, std::vector<std::string>& errors,
                   const std::function<void(const PgnGame&, int)>& each) {
  std::string text, error;
  if (!quarlo::util::read_file(path, text, error)) {
    std::fprintf(stderr, "book-lines: %s\n", error.c_str());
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
  if (quarlo::answer_help_or_version(argc, argv, "book-lines", USAGE, HELP)) return 0;
  if (argc < 2) return usage();
  const std::string mode = argv[1];
  if (mode != "trim" && mode != "one-board" && mode != "opening-book" && mode != "variety")
    return usage("no such command: ", argv[1]);
  const bool takes_plies = mode == "trim" || mode == "variety";
  int plies = mode == "variety" ? 10 : BOOK_PLIES;
  int first = 2;
  if (first < argc && std::string(argv[first]) == "--plies") {
    if (!takes_plies) return usage("--plies is for trim and variety, not ", argv[1]);
    long long n = 0;
    if (first + 1 >= argc || !quarlo::util::read_integer(argv[first + 1], 1, 10000, n))
      return usage("--plies needs a number from 1 to 10000, not ", first + 1 < argc ? argv[first + 1] : "nothing");
    plies = static_cast<int>(n);
    first += 2;
  }
  const int files = argc - first;
  if (files < 1) return usage("no games file for ", argv[1]);
  if (mode != "trim" && files != 1) return usage("one games file only for ", argv[1]);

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
  if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "book-lines: cannot write the standard output: %s\n", std::strerror(errno));
    return 1;
  }
  for (const std::string& e : errors) std::fprintf(stderr, "book-lines: %s\n", e.c_str());
  return errors.empty() ? 0 : 1;
}
