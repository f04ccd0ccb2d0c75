#include "book/pgn.h"

#include <cctype>

namespace quarlo {

namespace {
bool is_line_end(int c) { return c == '\n' || c == '\r'; }
// Move tokens end at a blank or a line end.
bool ends_token(int c) { return c == EOF || c == ' ' || c == '\t' || is_line_end(c); }

// Skip a comment or bracketed section whose opening character was just read,
// with "{}" and "[]" nested; false when the file ended inside it.
bool skip_nested(std::FILE* f, int opening) {
  int braces = opening == '{' ? 1 : 0;
  int brackets = opening == '[' ? 1 : 0;
  while (braces > 0 || brackets > 0) {
    int c = std::getc(f);
    if (c == EOF) return false;
    if (c == '{') ++braces;
    if (c == '}') --braces;
    if (c == '[') ++brackets;
    if (c == ']') --brackets;
  }
  return true;
}
}  // namespace

void pgn_skip_tags(std::FILE* f) {
  for (;;) {
    int c = std::getc(f);
    if (c == EOF) return;
    if (c == ' ' || is_line_end(c)) continue;
    if (c == '[') {
      // The tag's contents are not used, however long it is.
      while ((c = std::getc(f)) != EOF && c != ']') {
      }
      if (c == EOF) return;
      continue;
    }
    std::ungetc(c, f);
    return;
  }
}

PgnEvent pgn_next(std::FILE* f, char* token) {
  for (;;) {
    int c = std::getc(f);
    if (c == EOF) return PgnEvent::file_end;
    if (c == ' ' || c == '\n') continue;
    if (c == '{' || c == '[') {
      if (!skip_nested(f, c)) return PgnEvent::file_end;
      continue;
    }
    if (c == '*') return PgnEvent::game_end;
    if (std::isdigit(c)) {
      int next = std::getc(f);
      if (next == EOF) return PgnEvent::file_end;
      if (std::isdigit(next)) {
        // A move number of two or more digits, through its ".".
        while ((next = std::getc(f)) != EOF && next != '.') {
        }
        if (next == EOF) return PgnEvent::file_end;
        continue;
      }
      if (next == '.') continue;
      return PgnEvent::game_end;  // 1-0, 0-1, 1/2-1/2
    }
    if (std::isalpha(c)) {
      int kept = 0;
      token[kept++] = static_cast<char>(c);
      while (!ends_token(c = std::getc(f)))
        if (kept < PGN_TOKEN_KEEP) token[kept++] = static_cast<char>(c);
      token[kept] = '\0';
      return PgnEvent::move;
    }
  }
}

void pgn_skip_to_next_game(std::FILE* f) {
  int c;
  while ((c = std::getc(f)) != EOF)
    if (c == '[') {
      std::ungetc(c, f);
      return;
    }
}

}  // namespace quarlo
