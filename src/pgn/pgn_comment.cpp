/*
 * Converts between a move comment and the clock, score and free text it holds. The comment reader
 * peels off bracketed commands, hands their values to the clock and score readers, and finally
 * tries the remaining text as a plain clock. A value that cannot be read yields -1 for a clock, or
 * false with the target unchanged for a score.
 */
#include "pgn/pgn_comment.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "util/text.h"

namespace quarlo::match {

int64_t read_clock_text(const std::string& text) {
  if (text.empty() || text.size() > 32) return -1;
  double total = 0;
  const char* p = text.c_str();
  for (int part = 0; part < 3; ++part) {
    // strtod alone would also take leading spaces, signs, "inf" and "nan"; this test refuses them,
    // and an empty part as well.
    if (!std::isdigit(static_cast<unsigned char>(*p))) return -1;
    char* end = nullptr;
    const double v = std::strtod(p, &end);
    // Each further part shifts the total by 60: "0:02:59.9" goes 0, 2, 179.9 and returns 179900.
    total = total * 60 + v;
    p = end;
    // Adding 0.5 rounds to the nearest millisecond, and the bound keeps the product within 64
    // bits.
    if (*p == '\0') return total < 1e12 ? static_cast<int64_t>(total * 1000 + 0.5) : -1;
    if (*p != ':') return -1;
    ++p;
  }
  return -1;
}

// The sign is written separately because the whole part can be zero: -20 divides to 0, yet must
// read "-0.20".
std::string eval_text(const Eval& e) {
  char buf[48];
  if (e.mate)
    std::snprintf(buf, sizeof buf, "#%d", static_cast<int>(e.value));
  else
    std::snprintf(buf, sizeof buf, "%s%d.%02d", e.value < 0 ? "-" : "", static_cast<int>(std::abs(e.value / 100)),
                  static_cast<int>(std::abs(e.value % 100)));
  std::string s = buf;
  if (e.depth > 0) s += "," + std::to_string(e.depth);
  return s;
}

bool read_eval_text(const std::string& text, Eval& e) {
  const std::string t = util::trim(text);
  const size_t comma = t.find(',');
  const std::string score = util::trim(t.substr(0, comma));
  // Filled locally and copied at the end, so a failure halfway leaves e as it was.
  Eval out;
  if (comma != std::string::npos) {
    long long d = 0;
    if (!util::read_integer(util::trim(t.substr(comma + 1)), 0, 10000, d)) return false;
    out.depth = static_cast<int>(d);
  }
  if (score.empty()) return false;
  if (score[0] == '#') {
    long long n = 0;
    if (!util::read_integer(score.substr(1), -100000, 100000, n)) return false;
    out.mate = true;
    out.value = static_cast<int32_t>(n);
  } else {
    // Pawns as a decimal number: "0.35", "-1.2", "+3", "12."
    size_t i = score[0] == '-' || score[0] == '+' ? 1 : 0;
    bool digits = false;
    // Only digits and a single point pass, which keeps exponents and hexadecimal away from strtod.
    // "1.2.3" fails at its first point, since another follows.
    for (size_t k = i; k < score.size(); ++k) {
      const char c = score[k];
      if (std::isdigit(static_cast<unsigned char>(c))) digits = true;
      else if (c != '.' || score.find('.', k + 1) != std::string::npos) return false;
    }
    if (!digits || score.size() > 16) return false;
    const double pawns = std::strtod(score.c_str(), nullptr);
    // Below this bound the hundredfold value stays under 1e9 and fits 32 bits.
    if (!(std::fabs(pawns) < 1e7)) return false;
    // Rounding matters: 0.29 * 100 falls just below 29 in binary and would be cut to 28.
    out.value = static_cast<int32_t>(std::lround(pawns * 100));
  }
  out.known = true;
  e = out;
  return true;
}

MoveComment read_move_comment(const std::string& comment) {
  MoveComment c;
  std::string rest;
  int64_t clk = -1;
  size_t i = 0;
  while (i < comment.size()) {
    const size_t at = comment.find("[%", i);
    if (at == std::string::npos) {
      rest += comment.substr(i);
      break;
    }
    const size_t close = comment.find(']', at);
    if (close == std::string::npos) {
      // A command that is never closed stays in the text.
      rest += comment.substr(i);
      break;
    }
    rest += comment.substr(i, at - i);
    // The space keeps the words on either side of a removed command apart.
    rest += ' ';
    const std::string body = comment.substr(at + 2, close - at - 2);
    size_t name_end = 0;
    while (name_end < body.size() && !std::isspace(static_cast<unsigned char>(body[name_end]))) ++name_end;
    const std::string name = body.substr(0, name_end);
    const std::string value = util::trim(body.substr(name_end));
    if (name == "clk") {
      const int64_t ms = read_clock_text(value);
      // The last readable clock command wins; an unreadable one does not erase an earlier value.
      if (ms >= 0) clk = ms;
    } else if (name == "eval") {
      Eval e;
      if (read_eval_text(value, e)) c.eval = e;
    }
    i = close + 1;
  }
  c.text = util::trim(rest);
  // The whole remainder must be a clock: "119.562" is taken and the text emptied, while "119.562
  // good" stays text and the clk value is used.
  const int64_t plain = read_clock_text(c.text);
  if (plain >= 0) {
    c.clock_ms = plain;
    c.text.clear();
  } else {
    c.clock_ms = clk;
  }
  return c;
}

}  // namespace quarlo::match
