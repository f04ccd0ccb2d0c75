#include "engines/engine_watch.h"

#include <poll.h>
#include <sys/epoll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <ctime>

namespace quarlo::match {

namespace {

constexpr uint32_t HANGUP = UINT32_MAX;
constexpr uint32_t TIMER = UINT32_MAX - 1;

// An event's tag: the engine's index, and whether it is its input.
uint32_t tag(int k, bool input) { return static_cast<uint32_t>(k) << 1 | (input ? 1u : 0u); }

bool add(int set, int fd, uint32_t events, uint32_t data) {
  epoll_event ev{};
  ev.events = events;
  ev.data.u32 = data;
  return epoll_ctl(set, EPOLL_CTL_ADD, fd, &ev) == 0;
}

}  // namespace

EngineWatch::~EngineWatch() {
  if (fd_ >= 0) close(fd_);
  if (timer_ >= 0) close(timer_);
}

int EngineWatch::arm(int ms) {
  if (timer_ < 0 || ms <= 0) return ms;
  const int64_t now = now_ms();
  const int64_t due = now + ms;
  if (armed_ && armed_ms_ <= due && armed_ms_ > now) return -1;
  itimerspec at{};
  at.it_value.tv_sec = static_cast<time_t>(due / 1000);
  at.it_value.tv_nsec = static_cast<long>(due % 1000) * 1000000L;
  if (timerfd_settime(timer_, TFD_TIMER_ABSTIME, &at, nullptr) != 0) {
    armed_ = false;
    return ms;
  }
  armed_ = true;
  armed_ms_ = due;
  return -1;
}

bool EngineWatch::rebuild(const Wanted& w) {
  if (fd_ >= 0) close(fd_);
  fd_ = epoll_create1(EPOLL_CLOEXEC);
  stale_ = true;
  if (fd_ < 0) return false;
  // Without a timer the wait's own time-out does.
  if (timer_ < 0) timer_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  if (timer_ >= 0 && !add(fd_, timer_, EPOLLIN, TIMER)) {
    close(timer_);
    timer_ = -1;
  }
  armed_ = false;
  bool ok = w.hangup < 0 || add(fd_, w.hangup, 0, HANGUP);  // a hang-up is reported unasked
  for (int k = 0; k < MAX_ENGINES && ok; ++k) {
    if (w.reading[k] >= 0) ok = add(fd_, w.reading[k], EPOLLIN, tag(k, false));
    if (ok && w.writing[k] >= 0) ok = add(fd_, w.writing[k], EPOLLOUT, tag(k, true));
  }
  if (!ok) {
    close(fd_);
    fd_ = -1;
    return false;
  }
  held_ = w;
  stale_ = false;
  return true;
}

// Brings the set to w: a descriptor that is no longer wanted leaves it, a
// new one joins. A descriptor that was closed meanwhile cannot be taken out
// by its number (which may be another file's by now), so then the set is
// made anew.
bool EngineWatch::sync(const Wanted& w) {
  if (fd_ >= 0 && !stale_ && w == held_) return true;
  if (fd_ < 0 || stale_ || w.hangup != held_.hangup) return rebuild(w);
  auto change = [&](int& held, int want, uint32_t events, uint32_t data) {
    if (held == want) return true;
    if (held >= 0 && epoll_ctl(fd_, EPOLL_CTL_DEL, held, nullptr) != 0) return false;
    held = -1;
    if (want >= 0 && !add(fd_, want, events, data)) return false;
    held = want;
    return true;
  };
  // Every removal before any addition: a descriptor may move between
  // engines' entries only through -1.
  for (int k = 0; k < MAX_ENGINES; ++k) {
    if (held_.reading[k] != w.reading[k] && !change(held_.reading[k], -1, 0, 0)) return rebuild(w);
    if (held_.writing[k] != w.writing[k] && !change(held_.writing[k], -1, 0, 0)) return rebuild(w);
  }
  for (int k = 0; k < MAX_ENGINES; ++k) {
    if (!change(held_.reading[k], w.reading[k], EPOLLIN, tag(k, false))) return rebuild(w);
    if (!change(held_.writing[k], w.writing[k], EPOLLOUT, tag(k, true))) return rebuild(w);
  }
  return true;
}

bool EngineWatch::wait(Engine* const* engines, int count, int hangup_fd, int ms) {
  Wanted w;
  w.reading.fill(-1);
  w.writing.fill(-1);
  w.hangup = hangup_fd;
  if (count > MAX_ENGINES) count = MAX_ENGINES;
  for (int k = 0; k < count; ++k) {
    const Engine* e = engines[k];
    if (!e || !e->running) continue;
    if (e->child.from_child >= 0 && !e->closed) w.reading[k] = e->child.from_child;
    if (e->wants_write() && e->child.to_child >= 0) w.writing[k] = e->child.to_child;
  }
  if (ms < 0) ms = 0;
  if (!sync(w)) return poll_once(w, engines, count, ms);
  epoll_event events[2 * MAX_ENGINES + 2];
  const int n = epoll_wait(fd_, events, 2 * MAX_ENGINES + 2, arm(ms));
  bool hung_up = false;
  for (int i = 0; i < n; ++i) {
    const uint32_t data = events[i].data.u32;
    if (data == HANGUP) {
      hung_up = true;
      continue;
    }
    if (data == TIMER) {
      uint64_t expired;
      if (read(timer_, &expired, sizeof expired) > 0) armed_ = false;
      continue;
    }
    const int k = static_cast<int>(data >> 1);
    const bool input = data & 1;
    // An event of a descriptor the set should no longer hold (closed while
    // another process kept the file open): the set is made anew next time.
    if (k >= count || (input ? held_.writing[k] : held_.reading[k]) < 0) {
      stale_ = true;
      continue;
    }
    if (input)
      engines[k]->flush();
    else
      engines[k]->read_input();
  }
  return hung_up;
}

bool EngineWatch::poll_once(const Wanted& w, Engine* const* engines, int count, int ms) {
  pollfd fds[2 * MAX_ENGINES + 1];
  int owner[2 * MAX_ENGINES];
  int n = 0;
  for (int k = 0; k < count; ++k) {
    if (w.reading[k] >= 0) {
      fds[n] = {w.reading[k], POLLIN, 0};
      owner[n++] = k;
    }
    if (w.writing[k] >= 0) {
      fds[n] = {w.writing[k], POLLOUT, 0};
      owner[n++] = k;
    }
  }
  const int watched = n;
  if (w.hangup >= 0) fds[n++] = {w.hangup, 0, 0};
  if (poll(fds, static_cast<nfds_t>(n), ms) <= 0) return false;
  for (int i = 0; i < watched; ++i) {
    if (!fds[i].revents) continue;
    if (fds[i].events == POLLOUT)
      engines[owner[i]]->flush();
    else
      engines[owner[i]]->read_input();
  }
  return n > watched && fds[watched].revents;
}

}  // namespace quarlo::match
