/*
 * Carries one game from set-up to the last word to the engines. run seats the engines, sends each
 * its set-up, waits for their pongs, plays the forced opening and random plies, then loops: check
 * the clocks, wait for output, pass lines to handle_line, look for engines that have gone. ended_
 * is the shared switch: end sets it together with the verdict, and the stages of run test it.
 * legal_ is a shared scratch list that fits the board loaded last, so load, legal_moves and the
 * use of an index belong together. wrap_up runs even after a failed set-up.
 */
#include "referee/slot.h"

#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <random>

#include "referee/referee.h"
#include "game/san.h"
#include "position/attack.h"
#include "position/makemove.h"

namespace quarlo::match {

// Seconds appear only when the base is not a whole number of minutes: 90000 ms with 2000 ms
// increment gives "level 0 1:30 2", 120000 ms gives "level 0 2 2". Fractions of a second are cut
// off, so an increment of 500 ms is announced as 0.
std::string level_command(int64_t base_ms, int64_t inc_ms) {
  const int64_t base_s = base_ms / 1000;
  std::string base = std::to_string(base_s / 60);
  if (base_s % 60) {
    char sec[8];
    std::snprintf(sec, sizeof sec, ":%02d", static_cast<int>(base_s % 60));
    base += sec;
  }
  return "level 0 " + base + " " + std::to_string(inc_ms / 1000);
}

namespace {

// How long wrap_up goes on listening when a running engine lacks ping.
constexpr int64_t DRAIN_MS = 100;

// User plus system time of the whole process, all threads included; run stores the difference of
// two readings.
int64_t cpu_us() {
  rusage ru;
  getrusage(RUSAGE_SELF, &ru);
  return (static_cast<int64_t>(ru.ru_utime.tv_sec) + ru.ru_stime.tv_sec) * 1000000 + ru.ru_utime.tv_usec +
         ru.ru_stime.tv_usec;
}

}  // namespace

// The clamp turns a deadline already past into a wait of 0 and caps a long one at a second, so
// callers get back to their stop flag and deadlines. The hangup descriptor is handed over only
// when there is a stop flag to raise.
void Referee::poll_engines(int64_t wait_ms) {
  Engine* engines[SEATS];
  for (int seat = 0; seat < SEATS; ++seat) engines[seat] = &eng(seat);
  const int hangup = slot_.stop_flag ? slot_.hangup_fd : -1;
  if (watch_.wait(engines, SEATS, hangup, static_cast<int>(std::clamp<int64_t>(wait_ms, 0, 1000))))
    *slot_.stop_flag = 1;
}

// Only queues; run flushes afterwards. It needs engine_at_ and ctl_ filled in, and the boards
// already set up, because holding_line reads the hands from bh_.
void Referee::setup_commands(int seat) {
  Engine& e = eng(seat);
  const Engine& partner = eng(partner_of(seat));
  const Engine& opponent = eng(opponent_of(seat));
  e.queue("new");
  e.queue("variant bughouse");
  if (ctl_[seat].st_ms)
    e.queue("st " + std::to_string(ctl_[seat].st_ms / 1000));
  else
    e.queue(level_command(ctl_[seat].base_ms, ctl_[seat].inc_ms));
  if (e.spec.depth) e.queue("sd " + std::to_string(*e.spec.depth));
  if (e.spec.nps) e.queue("nps " + std::to_string(*e.spec.nps));
  e.queue(s_.ponder ? "hard" : "easy");
  e.queue("post");  // its thinking goes into the record
  if (e.features.ics) e.queue("ics -");
  if (e.features.name) e.queue("name " + opponent.handle);
  e.queue("partner " + partner.handle);
  if (job_.opening && job_.opening->setup) {
    // Positions are set up in force mode; "go" comes when it is on move.
    e.queue("force");
    // handle_move looks at this flag when it passes on the opponent's move: it then adds "go" and
    // clears it.
    forced_[seat] = true;
    e.queue("setboard " + job_.opening->fen[board_of_seat(seat)]);
    e.queue(bh_.holding_line(board_of_seat(seat)));
    return;
  }
  // A new game may leave a pawn in a hand; the real hands are empty.
  e.queue("holding [] []");
}

// A pong shows that the engine has worked through its set-up. handle_line zeroes the matching
// ping_id_, and the wait is over when all are zero; engines without ping stay at zero and are not
// waited for. Moves left over from the last game arrive here and are dropped, as started_ is still
// false.
void Referee::sync_with_pings() {
  const int64_t deadline = now_ms() + s_.timeout_ms;
  for (int seat = 0; seat < SEATS; ++seat) {
    if (eng(seat).features.ping) {
      // The counter lives in the slot, not in this referee, so a late pong to an earlier number
      // does not match.
      ping_id_[seat] = slot_.next_ping_++;
      eng(seat).send("ping " + std::to_string(ping_id_[seat]));
    }
  }
  for (;;) {
    if (slot_.stop_flag && *slot_.stop_flag) {
      end(Outcome::aborted, Ending::abort, "match interrupted");
      return;
    }
    bool waiting = false;
    for (int seat = 0; seat < SEATS; ++seat) waiting = waiting || ping_id_[seat] != 0;
    if (!waiting || ended_) return;
    const int64_t now = now_ms();
    if (now >= deadline) {
      for (int seat = 0; seat < SEATS; ++seat)
        if (ping_id_[seat]) {
          // Only the first seat still owing a pong is blamed, since the first verdict stands.
          lose(seat, Ending::silent, std::string(SEAT_NAME[seat]) + " did not answer before the game");
          dead_[seat] = true;
          return;
        }
    }
    poll_engines(deadline - now);
    for (int seat = 0; seat < SEATS && !ended_; ++seat) {
      drain_lines(seat);
      if (!ended_ && eng(seat).closed) {
        reap_child_within(eng(seat).child, EXIT_WAIT_MS);
        dead_[seat] = true;
        lose(seat, Ending::crash, std::string(SEAT_NAME[seat]) + " crashed before the game");
      }
    }
  }
}

// Handles the lines a seat's engine has sent since the last time, in order,
// until one of them ends the game.
void Referee::drain_lines(int seat) {
  Engine& e = eng(seat);
  std::string_view line;
  while (!ended_ && e.next_line(line)) handle_line(seat, line);
}

// Both engines of the board must be in force mode before they see the move, or the one on move
// could start to think. The hand lines follow the move: a drop changes a hand on this board, a
// piece sent on changes one on the other, 1 - b.
void Referee::play_forced(int b, const Move& m, const std::string& san) {
  const int side = bh_.side_to_move(b);
  // Recorded before bh_.play, while side to move and move number still belong to this move. It
  // costs no time and has no evaluation.
  rec_.moves.push_back({b, side, bh_.move_number(b), san, clock_[seat_of(b, side)], 0, {}});
  const MoveEffect effect = bh_.play(b, m);
  for (int sd = 0; sd < 2; ++sd) {
    const int to = seat_of(b, sd);
    if (!forced_[to]) {
      eng(to).send("force");
      forced_[to] = true;
    }
    eng(to).send(move_for(to, m, san));
    // Kept without the "usermove" prefix, because handle_line compares it with the move named in
    // an "Illegal move" line.
    last_sent_[to] = eng(to).features.san ? san : coord_text(m);
    if (effect.dropped) eng(to).send(bh_.holding_line(b));
  }
  if (effect.sent)
    for (int sd = 0; sd < 2; ++sd) eng(seat_of(1 - b, sd)).send(bh_.holding_line(1 - b));
}

void Referee::play_opening() {
  if (!job_.opening) return;
  // Kept per board: once a move fails, the later ones there assume a position that was never
  // reached, while the other board plays on.
  bool stopped[2] = {false, false};
  for (const auto& [b, text] : job_.opening->moves) {
    if (stopped[b]) continue;
    bh_.load(b);
    const int n = legal_moves(legal_);
    int index = -1;
    // The file was checked when it was read; a move that does not fit now
    // ends the opening on that board.
    if (parse_move(text, legal_, n, &index) != ParseResult::ok) {
      stopped[b] = true;
      continue;
    }
    play_forced(b, legal_[index], san_text(legal_[index], legal_, n, s_.mate_rule));
  }
}

// The count is per board: 4 means two moves by each side on both boards. One generator, seeded
// from the job, serves both boards in turn, so the same seed and starting position choose the same
// moves.
void Referee::play_random_plies() {
  if (s_.random_plies <= 0) return;
  std::mt19937_64 rng(job_.seed);
  for (int b = 0; b < 2; ++b) {
    for (int k = 0; k < s_.random_plies; ++k) {
      bh_.load(b);
      const int n = legal_moves(legal_);
      // Quiet moves that give no check: the hands stay as they are and no
      // board starts decided.
      std::vector<int> quiet;
      for (int i = 0; i < n; ++i) {
        const Move& m = legal_[i];
        if (m.from_square == 0 || m.captured_piece != empty_square || m.ep_flag || m.promoted_piece) continue;
        Move one[1] = {m};
        // Tried on the loaded board and taken back at once, so that the remaining entries of
        // legal_ still fit the position.
        make(one, 0);
        const bool check = in_check() != 0;
        unmake(one, 0);
        if (!check) quiet.push_back(i);
      }
      // Also keeps the modulo below from dividing by zero.
      if (quiet.empty()) break;
      const Move m = legal_[quiet[rng() % quiet.size()]];
      play_forced(b, m, san_text(m, legal_, n));
    }
  }
}

// The first verdict stands; later calls change nothing, so callers may report a loss without
// asking whether the game is over. The clocks are read before ended_ is set, because on_move is
// false for every seat afterwards.
void Referee::end(Outcome o, Ending e, const std::string& reason) {
  if (ended_) return;
  for (int seat = 0; seat < SEATS; ++seat) rec_.final_clock_ms[seat] = clock_now(seat);
  ended_ = true;
  rec_.outcome = o;
  rec_.ending = e;
  rec_.reason = reason;
  show_live();
}

// After the end it shows the clocks frozen by end, not running ones. Without a move, moved_board
// is -1.
void Referee::show_live(int b, const Move* m) {
  if (!slot_.live) return;
  LiveGame g{rec_, bh_};
  for (int seat = 0; seat < SEATS; ++seat) g.clocks[seat] = ended_ ? rec_.final_clock_ms[seat] : clock_now(seat);
  g.started = started_;
  g.ended = ended_;
  g.moved_board = m ? b : -1;
  if (m) g.move = *m;
  slot_.live(g);
}

void Referee::wrap_up() {
  // What was read after the end is not this game's.
  for (int seat = 0; seat < SEATS; ++seat) eng(seat).drop_lines();
  for (int seat = 0; seat < SEATS; ++seat) {
    Engine& e = eng(seat);
    if (!e.running) continue;
    if (dead_[seat] || e.closed) {
      e.kill_now();
      continue;
    }
    e.queue("force");
    // The outcome names a team, but partners play opposite colours, so the result is worded per
    // board: a win for team 1 is White's on A and Black's on B.
    e.queue("result " + board_result(rec_.outcome, board_of_seat(seat)) + " {" + rec_.reason + "}");
    e.flush();
  }
  // Engines without ping cannot be told apart from an old move at the start
  // of the next game: let what they still say arrive now.
  bool drain = false;
  for (int seat = 0; seat < SEATS; ++seat) drain = drain || (eng(seat).running && !eng(seat).features.ping);
  if (drain) {
    const int64_t until = now_ms() + DRAIN_MS;
    while (now_ms() < until) {
      // The time may run out between the loop test and this call; poll_engines then gets a
      // negative wait and treats it as 0.
      poll_engines(until - now_ms());
      for (int seat = 0; seat < SEATS; ++seat) eng(seat).drop_lines();
    }
  }
  for (int seat = 0; seat < SEATS; ++seat) {
    Engine& e = eng(seat);
    // Done last, so that these engines too have been sent the result. The others keep running for
    // the next game.
    if (e.running && (!e.features.reuse || e.spec.restart.value_or(false))) e.stop(QUIT_GRACE_MS);
  }
}

void Referee::run() {
  const int64_t cpu_start = cpu_us();
  const int64_t wall_start = now_ms();
  // Game 1 of a pair: engines 1 and 2 are team 1 (engine 1 White on A);
  // game 2: they are team 2, so every engine changes colour each game.
  if (job_.game == 1)
    engine_at_ = {0, 2, 3, 1};
  else
    engine_at_ = {2, 0, 1, 3};
  // eng() finds its engine through engine_at_, so the seating must come first. Engine 1 of the
  // game sits at seat 0 in game 1 and at seat 1 in game 2.
  for (int seat = 0; seat < SEATS; ++seat) {
    rec_.engine_of_seat[seat] = engine_at_[seat] + 1;
    rec_.names[seat] = eng(seat).name;
    const std::string& own = eng(seat).features.myname;
    if (!own.empty() && own != eng(seat).name) rec_.announced[seat] = own;
  }
  // Must precede the clocks and setup_commands below, which both read ctl_.
  set_controls();
  rec_.pairing = job_.pairing;
  rec_.pairing_label = job_.pairing_label;
  rec_.pair = job_.pair;
  rec_.game = job_.game;
  rec_.attempt = job_.attempt;
  if (job_.opening) {
    rec_.opening = job_.opening->label;
    if (job_.opening->setup) rec_.fen = job_.opening->fen;
  }
  rec_.base_ms = s_.base_ms;
  rec_.inc_ms = s_.inc_ms;
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y.%m.%d", &tm);
  rec_.date = buf;
  std::strftime(buf, sizeof buf, "%H:%M:%S", &tm);
  rec_.time = buf;

  bh_.reset();
  if (job_.opening && job_.opening->setup) {
    for (int b = 0; b < 2; ++b) {
      BughouseFen fen;
      std::string error;
      // A failure ends the game here; the stages below are skipped through ended_, but the record
      // is still completed.
      if (!parse_bughouse_fen(job_.opening->fen[b], fen, error) || !setup_board(bh_, b, fen, error))
        end(Outcome::aborted, Ending::abort, "the opening cannot be set up: " + error);
    }
  }
  for (int seat = 0; seat < SEATS && !ended_; ++seat) {
    clock_[seat] = ctl_[seat].st_ms ? ctl_[seat].st_ms : ctl_[seat].base_ms;
    setup_commands(seat);
    eng(seat).flush();  // the set-up in one write
  }
  if (!ended_) sync_with_pings();
  if (!ended_) {
    play_opening();
    play_random_plies();
    start_clocks();
    show_live();
  }
  while (!ended_) {
    if (slot_.stop_flag && *slot_.stop_flag) {
      end(Outcome::aborted, Ending::abort, "match interrupted");
      break;
    }
    check_clocks_and_silence();
    if (ended_) break;
    report_progress();
    poll_engines(next_deadline() - now_ms());
    // All seats' lines are handled before any closed engine is looked at, so a resignation or
    // mating move sent just before exit still decides the game.
    for (int seat = 0; seat < SEATS && !ended_; ++seat) drain_lines(seat);
    for (int seat = 0; seat < SEATS && !ended_; ++seat) {
      Engine& e = eng(seat);
      if (!e.closed) continue;
      // Its output has ended; it should be gone in a moment.
      reap_child_within(e.child, EXIT_WAIT_MS);
      dead_[seat] = true;
      std::string how = e.child.reaped ? describe_status(e.child.status) : "closed its output";
      lose(seat, Ending::crash, std::string(SEAT_NAME[seat]) + " crashed (" + how + ")");
    }
  }
  for (int b = 0; b < 2; ++b) {
    rec_.plies[b] = bh_.plies(b);
    rec_.final_fen[b] = bh_.fen(b);
  }
  wrap_up();
  // Taken after wrap_up, so the duration includes draining and stopping engines.
  rec_.duration_ms = now_ms() - wall_start;
  rec_.runner_cpu_us = cpu_us() - cpu_start;
}

}  // namespace quarlo::match
