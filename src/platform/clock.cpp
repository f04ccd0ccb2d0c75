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
  return (now.seconds - start.seconds) * 100 + (now.millis - start.millis) / 10;
}

int64_t cpu_millis() {
  timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

int64_t now_seconds() { return static_cast<int64_t>(std::time(nullptr)); }

void ignore_sigint() { std::signal(SIGINT, SIG_IGN); }

}  // namespace quarlo
