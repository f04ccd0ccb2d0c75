// All engine output goes through here: printf-style, written to standard
// output at once, but for what a caller gathers into one write (hold and
// release) or lets wait a little (thinking lines for an interface). Tests
// may capture it into a string instead.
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
// The same, for lines that may wait a little (an interface's view of the
// thinking): they go out with the next output that may not wait, or once
// the oldest of them is OUTPUT_WAIT_MS old, seen at the next such line or
// at output_flush_due. A reader on a pipe then wakes a few times per
// search rather than once per line; what is written, and its order, stay
// the same.
void output_release_later();
constexpr int64_t OUTPUT_WAIT_MS = 100;
// Writes the waiting lines once the oldest has waited OUTPUT_WAIT_MS (the
// search calls it while it looks for input).
void output_flush_due();
// Writes the waiting lines now (before the program waits for input).
void output_flush();

// Capture: while on, output is appended to a buffer instead of stdout.
void output_capture_begin();
std::string output_capture_end();

}  // namespace quarlo
