// All engine output goes through here: printf-style, written to standard
// output at once, but for what a caller gathers into one write (hold and
// release). Tests may capture it into a string instead.
#pragma once
#include <cstdint>
#include <string>

namespace quarlo {

void out(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Write text as it is (never a format).
void out_text(const char* text);

// A line written in pieces leaves as one write: between hold and release
// the pieces are gathered, and release writes them at once (a reader on a
// pipe then wakes once per line, not once per piece).
void output_hold();
void output_release();

// Capture: while on, output is appended to a buffer instead of stdout.
void output_capture_begin();
std::string output_capture_end();

}  // namespace quarlo
