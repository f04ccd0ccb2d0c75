// Clocks: wall clock for search time, processor clock for statistics.
#pragma once
#include <cstdint>

namespace quarlo {

struct WallTime {
  int64_t seconds;
  int32_t millis;
};

WallTime wall_now();
// Centiseconds elapsed since a wall-clock stamp.
int64_t centis_since(const WallTime& start);
// Processor time used by the program, in milliseconds.
int64_t cpu_millis();
// Current time in seconds (seeds the books' random choices).
int64_t now_seconds();
// Wait this many milliseconds.
void sleep_millis(int32_t ms);
// Ignore the interrupt signal (xboard sends SIGINT to some engines).
void ignore_sigint();

}  // namespace quarlo
