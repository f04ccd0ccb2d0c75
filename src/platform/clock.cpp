/*
 * Reads the system's clocks through POSIX calls and cuts nanoseconds down to whole milliseconds.
 */
#include "platform/clock.h"

#include <csignal>
#include <ctime>

namespace quarlo {

WallTime wall_now() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return WallTime{static_cast<int64_t>(ts.tv_sec), static_cast<int32_t>(ts.tv_nsec / 1000000)};
}

int64_t centis_since(const WallTime& start) {
  WallTime now = wall_now();
  // The millisecond part may be negative: from 5.990 to 7.010 this gives 200 - 98 = 102.
  return (now.seconds - start.seconds) * 100 + (now.millis - start.millis) / 10;
}

int64_t cpu_millis() {
  timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

int64_t now_seconds() { return static_cast<int64_t>(std::time(nullptr)); }

void sleep_millis(int32_t ms) {
  if (ms <= 0) return;
  timespec ts{ms / 1000, static_cast<long>(ms % 1000) * 1000000};
  // An interrupted nanosleep leaves the unslept time in ts, so the loop sleeps only the rest.
  while (nanosleep(&ts, &ts) != 0) {
  }
}

void ignore_sigint() { std::signal(SIGINT, SIG_IGN); }

}  // namespace quarlo
