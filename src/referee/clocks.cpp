// The referee's clocks: each side's clock runs while it is on move (also
// while it sits waiting for pieces), flags are called as they fall, and an
// engine on move that falls silent is pinged and dropped.
#include <algorithm>
#include <cstdio>

#include "referee/referee.h"

namespace quarlo::match {

namespace {

// Cuts to tenths, never rounds: 65,430 ms gives 1 minute, 65 % 60 = 5 seconds and 654 % 10 = 4
// tenths, so "1:05.4". Negative times print as 0:00.0, which report_progress() relies on because
// it passes the raw time left.
std::string clock_text(int64_t ms) {
  if (ms < 0) ms = 0;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%d:%02d.%d", static_cast<int>(ms / 60000), static_cast<int>(ms / 1000 % 60),
                static_cast<int>(ms / 100 % 10));
  return buf;
}

}  // namespace

// Reads the specs through eng(), so engine_at_ must be filled first, as run() does.
void Referee::set_controls() {
  for (int seat = 0; seat < SEATS; ++seat) {
    const EngineSpec& spec = eng(seat).spec;
    SeatControl& c = ctl_[seat];
    c.base_ms = spec.tc ? spec.tc->base_ms : s_.base_ms;
    c.inc_ms = spec.tc ? spec.tc->inc_ms : s_.inc_ms;
    c.st_ms = spec.st ? *spec.st * 1000LL : 0;
    c.margin_ms = spec.timemargin_ms.value_or(0);
  }
  // One deviating seat makes all four controls go into the record; otherwise all stay blank. The
  // milliseconds are compared besides the texts because control_text() drops fractions: 600,500 ms
  // and 600,000 ms both read "600".
  bool differ = false;
  for (int seat = 0; seat < SEATS; ++seat)
    differ = differ || control_text(seat) != control_text(0) || ctl_[seat].base_ms != s_.base_ms ||
             ctl_[seat].inc_ms != s_.inc_ms || ctl_[seat].st_ms;
  for (int seat = 0; seat < SEATS; ++seat) rec_.seat_control[seat] = differ ? control_text(seat) : "";
}

// As PGN's TimeControl writes it: "600+5", or "10/move" for a fixed time.
std::string Referee::control_text(int seat) const {
  const SeatControl& c = ctl_[seat];
  if (c.st_ms) return std::to_string(c.st_ms / 1000) + "/move";
  return std::to_string(c.base_ms / 1000) + "+" + std::to_string(c.inc_ms / 1000);
}

// Stored time less the running turn, if the seat is on move. It changes nothing, so it can be
// asked at any moment; before the clocks start it is just the stored value.
int64_t Referee::clock_now(int seat) const {
  if (!started_) return clock_[seat];
  int64_t left = clock_[seat];
  if (on_move(seat)) left -= now_ms() - turn_start_[seat];
  return left < 0 ? 0 : left;
}

void Referee::start_clocks() {
  start_ms_ = now_ms();
  started_ = true;
  for (int seat = 0; seat < SEATS; ++seat) {
    clock_[seat] = ctl_[seat].st_ms ? ctl_[seat].st_ms : ctl_[seat].base_ms;
    turn_start_[seat] = start_ms_;
  }
  // Only the two sides on move get "go". Their opponents may still be in force mode, and
  // handle_move() adds the "go" for them with the first move they receive. Times go out in
  // centiseconds, so 600,000 ms is sent as 60000.
  for (int b = 0; b < 2; ++b) {
    const int seat = seat_of(b, bh_.side_to_move(b));
    std::vector<std::string> lines;
    if (eng(seat).features.time) {
      lines.push_back("time " + std::to_string(std::max<int64_t>(0, clock_[seat]) / 10));
      lines.push_back("otim " + std::to_string(std::max<int64_t>(0, clock_[opponent_of(seat)]) / 10));
    }
    lines.push_back("go");
    forced_[seat] = false;
    deliver(seat, lines, false);
  }
}

// Flags come before silence, so an engine that is both out of time and quiet loses on time. Both
// boards are measured against the same instant; if both flags are down, board 0 decides.
void Referee::check_clocks_and_silence() {
  const int64_t now = now_ms();
  for (int b = 0; b < 2 && !ended_; ++b) {
    const int seat = seat_of(b, bh_.side_to_move(b));
    if (flag_fell(seat, clock_[seat] - (now - turn_start_[seat]))) {
      flag(seat);
      return;
    }
  }
  for (int seat = 0; seat < SEATS && !ended_; ++seat) {
    Engine& e = eng(seat);
    // Tested for every seat, on move or not, since an engine that does not read cannot be told
    // anything. Setting dead_ makes wrap_up() kill it instead of writing to it.
    if (e.stuck()) {
      dead_[seat] = true;
      lose(seat, Ending::silent, std::string(SEAT_NAME[seat]) + " stopped reading its input");
      return;
    }
    if (!on_move(seat)) continue;
    if (ping_id_[seat]) {
      // Anything it says shows it is there; a searching engine may keep
      // the pong until it has moved.
      if (e.last_output_ms > ping_sent_[seat]) {
        ping_id_[seat] = 0;
        continue;
      }
      if (now >= ping_deadline_[seat]) {
        dead_[seat] = true;
        lose(seat, Ending::silent, std::string(SEAT_NAME[seat]) + " stopped answering");
      }
      continue;
    }
    // Silence counts from the start of the turn at the earliest, so a long wait for the opponent
    // is not held against the engine.
    const int64_t quiet_since = std::max(turn_start_[seat], e.last_output_ms);
    if (now - quiet_since < s_.timeout_ms) continue;
    if (e.features.ping) {
      // It may be thinking or sitting: ask whether it is still there.
      ping_id_[seat] = slot_.next_ping_++;
      ping_sent_[seat] = now;
      // The grace is the shorter of the two: with a timeout of 60,000 ms the engine gets 10,000 ms
      // to react, with 5,000 ms it gets 5,000.
      ping_deadline_[seat] = now + std::min(s_.timeout_ms, PING_GRACE_MS);
      e.send("ping " + std::to_string(ping_id_[seat]));
    } else {
      dead_[seat] = true;
      lose(seat, Ending::silent, std::string(SEAT_NAME[seat]) + " stopped answering");
    }
  }
}

// The earliest moment at which check_clocks_and_silence() could have something to do, so the two
// must keep the same conditions. The added 1 is there because a flag falls only strictly below the
// margin: with 1000 ms left and no margin, 1000 ms into the turn leaves 0 and stands, 1001 leaves
// -1 and loses.
int64_t Referee::next_deadline() const {
  int64_t next = now_ms() + PROGRESS_MS;
  for (int b = 0; b < 2; ++b) {
    const int seat = seat_of(b, bh_.side_to_move(b));
    next = std::min(next, turn_start_[seat] + clock_[seat] + ctl_[seat].margin_ms + 1);
    if (ping_id_[seat])
      next = std::min(next, ping_deadline_[seat]);
    else
      next = std::min(next, std::max(turn_start_[seat], eng(seat).last_output_ms) +
                                s_.timeout_ms);
  }
  return next;
}

void Referee::report_progress() {
  if (!slot_.progress) return;
  const int64_t now = now_ms();
  if (now - last_progress_ < PROGRESS_MS) return;
  last_progress_ = now;
  std::string text = "game " + rec_.round_text();
  for (int b = 0; b < 2; ++b) {
    text += b == BOARD_A ? "  A: " : "  B: ";
    text += std::to_string(bh_.move_number(b)) + (bh_.side_to_move(b) == WHITE ? ". " : "... ");
    for (int sd = 0; sd < 2; ++sd) {
      const int seat = seat_of(b, sd);
      int64_t left = clock_[seat];
      // Worked out here rather than by clock_now() so that all four clocks are shown for the same
      // instant.
      if (on_move(seat)) left -= now - turn_start_[seat];
      if (sd) text += '/';
      text += clock_text(left);
    }
  }
  slot_.progress(text);
}

}  // namespace quarlo::match
