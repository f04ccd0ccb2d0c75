// Waiting for several engines at once: one epoll set kept from one wait to
// the next, so that a wait is one system call however many pipes it
// watches, and the set changes only when an engine's pipes do. The time
// limit is a timer in the set, set again only when the limit comes sooner
// than the one it holds (a limit that moves later, as most do, costs a
// wake-up at the old one at worst).
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "engines/engine.h"

namespace quarlo::match {

class EngineWatch {
 public:
  static constexpr int MAX_ENGINES = 4;

  EngineWatch() = default;
  ~EngineWatch();
  EngineWatch(const EngineWatch&) = delete;
  EngineWatch& operator=(const EngineWatch&) = delete;

  // Waits at most ms for any of the count engines (null for none): output
  // to read, while it is open, or room for the input queued for it. Then
  // reads each one that has output (read_input) and writes to each one
  // that has room. hangup_fd (-1 for none) is watched for its closing only;
  // true when it closed. Should the set fail (no descriptor left), the
  // wait is a plain poll. An engine's descriptors may close between waits,
  // but not be replaced by others of the same numbers: a watch serves one
  // game, whose engines keep their pipes.
  bool wait(Engine* const* engines, int count, int hangup_fd, int ms);

 private:
  // The descriptors of one wait: per engine its output and its input (-1:
  // not watched), and the hang-up pipe.
  struct Wanted {
    std::array<int, MAX_ENGINES> reading, writing;
    int hangup;
    bool operator==(const Wanted&) const = default;
  };
  int fd_ = -1;
  int timer_ = -1;
  bool armed_ = false;
  int64_t armed_ms_ = 0;  // when the timer goes off
  Wanted held_{};      // what the set holds
  bool stale_ = true;  // it may hold something else: made anew
  bool sync(const Wanted& w);
  bool rebuild(const Wanted& w);
  bool poll_once(const Wanted& w, Engine* const* engines, int count, int ms);
  // The time-out for epoll_wait that ends the wait ms from now: -1 when
  // the timer does it.
  int arm(int ms);
};

}  // namespace quarlo::match
