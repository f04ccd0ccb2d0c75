// The EPD test-suite runner: the engine chooses a move in every position of
// a file, and each choice is judged against the line's "bm" or "am".
#pragma once

namespace quarlo {

// Asks for the file and the time per move, then runs the suite.
void run_test_suite();
void cmd_test(const char* line);

}  // namespace quarlo
