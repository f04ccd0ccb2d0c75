#include "search/poll.h"

#include <strings.h>

#include <cstring>

#include "platform/input.h"
#include "position/hand.h"
#include "search/thinking.h"

namespace quarlo {

int32_t poll_input(const SearchInput& input) {
  // At the console the search is never interrupted.
  if (!input.xboard_on) return 0;
  // A background search asked to move now stops, whatever follows the "?".
  if (input.background_search && search_flags.move_now_requested) return 1;
  if (!input_waiting()) return 0;
  const int c = input_peek();
  if (c == '?') {
    input_get();
    search_flags.move_now_requested = 1;
    return 1;
  }
  if (c == '.') {
    input_get();
    // Drop the end of the line if it is there; never wait for it.
    if (input_waiting() && input_peek() == '\r') input_get();
    if (input_waiting() && input_peek() == '\n') input_get();
    print_stat01();
    return 0;
  }
  // Anything else (end of input included) is for the command loop.
  return input.background_search ? 1 : 0;
}

int32_t poll_input() { return poll_input(search_input); }

namespace {
bool starts(const char* line, size_t length, const char* word) {
  const size_t n = std::strlen(word);
  return length >= n && strncasecmp(line, word, n) == 0;
}

// Would the "holding" line give other hands than these? Read as the
// command loop reads it: the ghost pieces, then the pieces it names.
bool holding_changes(const char* line, size_t length, const int32_t (&hands)[2][HAND_CODES],
                     const int32_t (&ghosts)[2][HAND_CODES]) {
  int32_t now[2][HAND_CODES];
  std::memcpy(now, ghosts, sizeof now);
  const char* p = line;
  const char* end = line + length;
  for (int side = 0; side < 2; ++side) {
    while (p < end && *p != '[') ++p;
    if (p >= end) break;
    ++p;
    bool stop = false;
    while (p < end && *p != ']') {
      const int32_t code = piece_from_letter(*p, side);
      if (code == empty_square) {
        stop = true;
        break;
      }
      if (now[side][code] < MAX_HAND_COUNT) ++now[side][code];
      ++p;
    }
    if (stop || p >= end) break;
    ++p;
  }
  return std::memcmp(now, hands, sizeof now) != 0;
}
}  // namespace

WaitingLines strong_waiting_lines(const int32_t (&hands)[2][HAND_CODES], const int32_t (&ghosts)[2][HAND_CODES]) {
  const char* text;
  const int n = input_buffered(&text);
  WaitingLines found = WaitingLines::nothing;
  for (int at = 0; at < n;) {
    const char* eol = static_cast<const char*>(std::memchr(text + at, '\n', static_cast<size_t>(n - at)));
    if (!eol) break;  // the rest of a line is still on its way
    const char* line = text + at;
    size_t length = static_cast<size_t>(eol - line);
    if (length > 0 && line[length - 1] == '\r') --length;
    const bool word_end = length == 4 || (length > 4 && line[4] == ' ');
    if ((starts(line, length, "quit") || starts(line, length, "exit")) && word_end) return WaitingLines::quit;
    if ((starts(line, length, "holding") && holding_changes(line, length, hands, ghosts)) ||
        starts(line, length, "ptell coming") || starts(line, length, "ptell sitting"))
      found = WaitingLines::hands;
    at = static_cast<int>(eol - text) + 1;
  }
  if (found == WaitingLines::nothing && input_eof()) return WaitingLines::quit;
  return found;
}

}  // namespace quarlo
