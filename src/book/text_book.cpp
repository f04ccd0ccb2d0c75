/*
 * Loads hand-written opening lines into fixed tables and offers the moves that continue the
 * current game. load_text_book_from drops blanks and comments, so that a row is a run of
 * four-character moves, with the marks kept apart under the same row and the move's index.
 * text_book_candidates compares the rows with book_line and returns matching legal moves, from
 * which probe_text_book draws one at random. Until a book is loaded, text_book_count is 0 and
 * nothing is found.
 */
#include "book/text_book.h"

#include <cstdio>
#include <cstring>

#include "book/book_state.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/output.h"
#include "position/attack.h"
#include "position/makemove.h"
#include "position/movegen.h"
#include "position/notation.h"

namespace quarlo {

constexpr int BOOK_MOVE_CHARS = 4;

char text_book_lines[TEXT_BOOK_LINES][TEXT_BOOK_LINE_CHARS + 1];
uint8_t text_book_marks[TEXT_BOOK_LINES][TEXT_BOOK_MARKS];
int32_t text_book_count = 0;

namespace {
Move probe_list[MAX_MOVES];
Move candidates[TEXT_BOOK_LINES];

bool is_mark(int c) { return c == '!' || c == '?' || c == '='; }
// A carriage return is a blank, so that books written on other systems read
// the same.
bool is_blank(int c) { return c == ' ' || c == '\t' || c == '\r'; }

uint8_t first_mark(int c) {
  if (c == '!') return mark_good;
  if (c == '?') return mark_bad;
  return mark_even;
}
uint8_t following_mark(int c) {
  if (c == '!') return mark_forbidden;
  if (c == '?') return mark_doubtful;
  return mark_even;
}
}  // namespace

int load_text_book_from(const char* path) {
  std::memset(text_book_lines, 0, sizeof text_book_lines);
  std::memset(text_book_marks, 0, sizeof text_book_marks);
  text_book_count = 0;
  seed_random(static_cast<uint32_t>(now_seconds()));
  std::FILE* f = nullptr;
  const FileOpen opened = open_regular_file(path, "r", &f);
  if (opened == FileOpen::not_regular) out("%s is not a regular file; not used.\n", path);
  if (opened != FileOpen::opened) return 0;

  int line = 0;   // the line being read
  int chars = 0;  // move characters stored on it so far (capped at the row)
  bool any = false;
  bool after_mark = false;
  // Bytes since the last line end: a file that runs on without one (a
  // device, a file that is no book) is given up rather than read for ever.
  long run = 0;
  int c;
  while (line < TEXT_BOOK_LINES && (c = std::fgetc(f)) != EOF) {
    if (++run > LINE_SKIP_LIMIT) break;
    if (c == '/') {
      // A comment runs to the next "/", across line ends.
      while ((c = std::fgetc(f)) != EOF && c != '/' && run <= LINE_SKIP_LIMIT) run = c == '\n' ? 0 : run + 1;
      after_mark = false;
      if (c == EOF) break;
      continue;
    }
    if (c == '\n') {
      run = 0;
      // Lines without move characters, such as empty or comment-only ones, take no row.
      if (any && line < TEXT_BOOK_LINES) ++line;
      chars = 0;
      any = false;
      after_mark = false;
      continue;
    }
    if (is_blank(c)) {
      after_mark = false;
      continue;
    }
    if (is_mark(c)) {
      // This ties the mark to the move just stored: after "e2e4e7e5" chars is 8 and (8 + 1) / 4 =
      // 2, so the mark goes to index 1. A mark ahead of the first move gives 0 and is dropped.
      int move = (chars + 1) / BOOK_MOVE_CHARS;
      if (move >= 1 && line < TEXT_BOOK_LINES) {
        uint8_t& m = text_book_marks[line][move - 1];
        // The second of two adjacent marks replaces the first: "!?" stores mark_good, then
        // mark_doubtful. A blank between them clears after_mark, so "! ?" ends as mark_bad.
        m = after_mark ? following_mark(c) : first_mark(c);
      }
      after_mark = true;
      continue;
    }
    after_mark = false;
    any = true;
    if (line < TEXT_BOOK_LINES && chars < TEXT_BOOK_LINE_CHARS) text_book_lines[line][chars++] = static_cast<char>(c);
  }
  // A last line without a line end is not part of the book.
  if (line < TEXT_BOOK_LINES) {
    std::memset(text_book_lines[line], 0, sizeof text_book_lines[line]);
    std::memset(text_book_marks[line], 0, sizeof text_book_marks[line]);
  }
  text_book_count = line;
  std::fclose(f);
  if (run > LINE_SKIP_LIMIT) {
    out("%s has a line longer than %ld bytes; not used.\n", path, LINE_SKIP_LIMIT);
    // Lines read before the overlong one are already in the tables, so both are wiped again.
    std::memset(text_book_lines, 0, sizeof text_book_lines);
    std::memset(text_book_marks, 0, sizeof text_book_marks);
    text_book_count = 0;
    return 0;
  }
  return 1;
}

int load_text_book() { return load_text_book_from(TEXT_BOOK_FILE); }

int text_book_candidates(Move* out, int room) {
  gen(probe_list);
  const int n = numb_moves;
  const int played = book_line_moves;
  if (played < 0) return 0;
  const size_t prefix = static_cast<size_t>(played) * BOOK_MOVE_CHARS;
  int found = 0;
  bool good_only = false;
  char text[MOVE_TEXT_SIZE];
  for (int l = 0; l < text_book_count; ++l) {
    const char* row = text_book_lines[l];
    // After two moves prefix is 8: the row must begin with the first 8 characters of book_line,
    // and the move it offers starts at offset 8.
    if (prefix > 0 && std::strncmp(row, book_line, prefix) != 0) continue;
    const uint8_t mark = played < TEXT_BOOK_MARKS ? text_book_marks[l][played] : uint8_t{mark_none};
    if (mark == mark_bad || mark == mark_forbidden) continue;
    if (mark == mark_good) {
      // The first preferred line throws away the moves found so far; from then on only lines
      // marked good count, so their order in the file does not matter.
      if (!good_only) found = 0;
      good_only = true;
    } else if (good_only) {
      continue;
    }
    char next[BOOK_MOVE_CHARS + 1] = {};
    if (prefix < sizeof text_book_lines[l]) std::strncpy(next, row + prefix, BOOK_MOVE_CHARS);
    for (int i = 0; i < n; ++i) {
      move_to_coord(text, probe_list[i]);
      if (std::strcmp(text, next) != 0) continue;
      make(probe_list, i);
      if (check_legal(probe_list, i) && found < room) out[found++] = probe_list[i];
      unmake(probe_list, i);
    }
  }
  return found;
}

Move probe_text_book() {
  seed_random(static_cast<uint32_t>(now_seconds()));
  const int found = text_book_candidates(candidates, TEXT_BOOK_LINES);
  if (found == 0) return Move{};
  out("Book moves: %d\n", found);
  // A move offered by three of four lines stands in the list three times, and so is drawn about
  // three times in four.
  return candidates[random_next() % found];
}

}  // namespace quarlo
