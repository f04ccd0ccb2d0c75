// Standard input: one buffered reader for the command loop and for the
// non-blocking "is input waiting?" test the search makes.
#pragma once

namespace quarlo {

constexpr int LINE_KEEP = 255;  // characters of a line that are kept

// Read one line (without its newline) into buf, which must hold
// LINE_KEEP + 1 bytes. Characters beyond LINE_KEEP are read and dropped.
// Returns false at end of input when nothing was read.
bool read_line(char* buf);

// Non-blocking: is a byte waiting, in the reader's buffer or on fd 0?
bool input_waiting();
// Next byte without consuming it, or -1 at end of input (blocks).
int input_peek();
// Consume one byte, or -1 at end of input (blocks).
int input_get();
// Non-blocking: takes in what has arrived without waiting and returns the
// number of bytes the reader holds unread, *text pointing at them.
int input_buffered(const char** text);
// Non-blocking: is a whole line, or the end of input, waiting?
bool input_line_waiting();
// True once end of input has been seen.
bool input_eof();

// Tests: read from this text instead of fd 0 (empty string: end of input).
void input_use_text(const char* text);
void input_use_fd();

}  // namespace quarlo
