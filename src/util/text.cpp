/*
 * Turns short texts into checked values. The two number readers write out only as their last step,
 * so a value the caller put there first outlives a bad text. Nothing here keeps state between
 * calls.
 */
#include "util/text.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace quarlo::util {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

std::string trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && is_blank(s[a])) ++a;
  while (b > a && is_blank(s[b - 1])) --b;
  return s.substr(a, b - a);
}

bool read_integer(const std::string& text, long long lo, long long hi, long long& out, std::string* why) {
  // Where the digits start: 1 after a sign. "-" alone has size 1, which is not above 1, so it is
  // refused like the empty text.
  const size_t digits = text.empty() || (text[0] != '-' && text[0] != '+') ? 0 : 1;
  bool whole = text.size() > digits;
  for (size_t i = digits; whole && i < text.size(); ++i) whole = text[i] >= '0' && text[i] <= '9';
  if (!whole) {
    if (why) *why = "not a whole number";
    return false;
  }
  errno = 0;
  const long long v = std::strtoll(text.c_str(), nullptr, 10);
  const bool overflow = errno == ERANGE;
  // On overflow strtoll returns the nearest limit of long long, which may itself lie within lo and
  // hi, so the sign and not v tells which end was passed.
  if ((overflow && text[0] == '-') || (!overflow && v < lo)) {
    if (why) *why = "below " + std::to_string(lo);
    return false;
  }
  if (overflow || v > hi) {
    if (why) *why = "above " + std::to_string(hi);
    return false;
  }
  out = v;
  return true;
}

bool read_decimal(const std::string& text, double lo, double hi, double& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(text.c_str(), &end);
  // "1.5x" leaves end at the "x" and fails. strtod also takes "inf" and "nan", which isfinite
  // turns away.
  if (errno || *end || !std::isfinite(v) || !(v >= lo) || !(v <= hi)) return false;
  out = v;
  return true;
}

bool split_board_fens(const std::string& text, std::string& fen_a, std::string& fen_b) {
  const size_t bar = text.find('|');
  if (bar == std::string::npos || text.find('|', bar + 1) != std::string::npos) return false;
  fen_a = trim(text.substr(0, bar));
  fen_b = trim(text.substr(bar + 1));
  return true;
}

std::string count_text(long long n, const std::string& noun, const std::string& plural) {
  return std::to_string(n) + " " + (n == 1 ? noun : plural.empty() ? noun + "s" : plural);
}

}  // namespace quarlo::util
