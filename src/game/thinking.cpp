#include "game/thinking.h"

#include <charconv>

namespace quarlo::match {

namespace {

constexpr int64_t XBOARD_MATE = 100000;
constexpr int64_t XBOARD_MATE_END = 200000;  // far beyond any mate distance
constexpr int64_t QUARLO_INF = 1000000;
// The two mate ranges do not overlap, which is what lets the size alone choose between them.
constexpr int64_t QUARLO_MATE = 999500;

bool blank(char c) { return c == ' ' || c == '\t'; }

// The next word of s from i as a whole number (an optional sign and
// digits); false for anything else.
bool number_at(std::string_view s, size_t& i, int64_t& v) {
  while (i < s.size() && blank(s[i])) ++i;
  size_t end = i;
  while (end < s.size() && !blank(s[end])) ++end;
  if (end == i) return false;
  const char* p = s.data() + i;
  const char* stop = s.data() + end;
  while (p < stop && (*p == '\n' || *p == '\v' || *p == '\f' || *p == '\r')) ++p;
  if (p < stop && *p == '+') {
    ++p;
    if (p == stop || *p < '0' || *p > '9') return false;
  }
  const std::from_chars_result r = std::from_chars(p, stop, v);
  if (r.ec != std::errc() || r.ptr != stop) return false;
  i = end;
  return true;
}

}  // namespace

bool parse_thinking_line(std::string_view line, ThinkingLine& out) {
  size_t i = 0;
  int64_t f[4];
  for (int64_t& v : f)
    if (!number_at(line, i, v)) return false;
  if (f[0] < 1 || f[0] > 1000 || f[2] < 0 || f[3] < 0) return false;
  // Extra numbers (selective depth, speed, table hits) may stand before the pv.
  for (;;) {
    size_t j = i;
    int64_t extra;
    if (!number_at(line, j, extra)) break;
    i = j;
  }
  size_t last = line.size();
  while (last > i && blank(line[last - 1])) --last;
  size_t first = i;
  while (first < last && blank(line[first])) ++first;
  if (first == last) return false;  // no pv
  size_t word = last;
  while (word > first && !blank(line[word - 1])) --word;
  const std::string_view tail = line.substr(word, last - word);
  if (tail == "!" || tail == "!!") return false;
  out.depth = static_cast<int>(f[0]);
  out.score = f[1];
  return true;
}

Eval eval_of_thinking(const ThinkingLine& line, int side) {
  Eval e;
  e.known = true;
  e.depth = line.depth;
  const int64_t s = line.score;
  const int64_t a = s < 0 ? -s : s;
  int64_t v = s;
  if (a > QUARLO_MATE && a <= QUARLO_INF) {
    e.mate = true;
    const int64_t p = QUARLO_INF - a;
    // A score of 999996 gives p = 4, a mate in 2; the lower limit of 1 catches p of 0 and 1.
    v = p / 2 < 1 ? 1 : p / 2;
  } else if (a > XBOARD_MATE && a < XBOARD_MATE_END) {
    e.mate = true;
    v = a - XBOARD_MATE;
  } else if (a > QUARLO_INF) {
    v = s < 0 ? -QUARLO_INF : QUARLO_INF;  // nothing sensible: kept in range
  }
  // Until here v is the bare distance. For Black's -100003 it goes from 3 to -3, then to 3: White
  // mates.
  if (e.mate && s < 0) v = -v;
  if (side == 1) v = -v;
  e.value = static_cast<int32_t>(v);
  return e;
}

}  // namespace quarlo::match
