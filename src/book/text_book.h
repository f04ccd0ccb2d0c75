// The text opening book "bug.opn": hand-edited opening lines in coordinate
// notation, with marks that forbid or prefer a move.
#pragma once
#include <cstdint>

#include "position/position.h"

namespace quarlo {

constexpr const char* TEXT_BOOK_FILE = "bug.opn";
constexpr int TEXT_BOOK_LINES = 4000;
constexpr int TEXT_BOOK_LINE_CHARS = 80;
constexpr int TEXT_BOOK_MARKS = 21;  // one per move of a full line, and a spare

// Mark codes, one per move of a line.
enum BookMark : uint8_t {
  mark_none = 0,
  mark_good = 1,         // "!": only such moves are played
  mark_bad = 2,          // "?": never played
  mark_doubtful = 3,     // a "?" after another mark (!?, ??, =?)
  mark_even = 4,         // "=" alone or after another mark
  mark_forbidden = 5,    // a "!" after another mark (!!, ?!, =!)
};

extern char text_book_lines[TEXT_BOOK_LINES][TEXT_BOOK_LINE_CHARS + 1];
extern uint8_t text_book_marks[TEXT_BOOK_LINES][TEXT_BOOK_MARKS];
extern int32_t text_book_count;

// Read "bug.opn" from the working directory; 1 when it was found, 0 if not
// (the book is then empty).
int load_text_book();
// Read a book from any file (the loader above uses it with "bug.opn").
int load_text_book_from(const char* path);

// The book's candidates for the side to move after the game's book line,
// once per line that offers them; their number.
int text_book_candidates(Move* out, int room);
// A book move for the side to move, or the empty move.
Move probe_text_book();

}  // namespace quarlo
