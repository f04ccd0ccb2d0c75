// The runner's small text tools: one of each, so that every reader of a
// number, a blank-padded word or a two-board position treats it alike.
#pragma once
#include <string>

namespace quarlo::util {

// The text without the blanks (space, tab, line ends, form feed, vertical
// tab) at either end.
std::string trim(const std::string& s);

// A whole decimal integer from lo to hi: an optional sign and digits, nothing
// before or after. On failure out is untouched and why, when given, says
// what is wrong ("not a whole number", "below LO", "above HI").
bool read_integer(const std::string& text, long long lo, long long hi, long long& out, std::string* why = nullptr);

// A whole decimal number (strtod's forms: "1.5", "2e3"), finite and from lo
// to hi, with nothing after it. On failure out is untouched.
bool read_decimal(const std::string& text, double lo, double hi, double& out);

// "1 game", "2 games": a count and its noun, in the plural unless it is 1
// (the plural made with an "s", or given).
std::string count_text(long long n, const std::string& noun, const std::string& plural = "");

// "FEN_A | FEN_B": the two boards' texts, each trimmed. False unless there
// is exactly one "|" (no bughouse FEN holds one, so a second is a fault).
bool split_board_fens(const std::string& text, std::string& fen_a, std::string& fen_b);

}  // namespace quarlo::util
