/*
 * Plays bughouse games between four engine processes over the xboard protocol and acts as their
 * referee. A slot starts the engines, waits for their features and keeps them from game to game;
 * for each game a referee sets the boards up, waits for the pings, plays the opening in force mode
 * and starts the clocks. Its loop then checks the deadlines, polls the pipes and handles the lines
 * that came in, until something ends the game. Every ending goes through one method that keeps the
 * first result, and the loops look at the flag it sets. The result is filled into the caller's
 * record.
 */
#include "match/game.h"

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <random>

#include "match/san.h"
#include "position/attack.h"
#include "position/makemove.h"

namespace quarlo::match {

const char* const SEAT_NAME[SEATS] = {"WhiteA", "BlackA", "WhiteB", "BlackB"};

const char* ending_name(Ending e) {
  switch (e) {
    case Ending::checkmate: return "checkmate";
    case Ending::stalemate: return "stalemate";
    case Ending::resignation: return "resignation";
    case Ending::time: return "time";
    case Ending::illegal_move: return "illegal move";
    case Ending::rejected_move: return "move rejected";
    case Ending::crash: return "crash";
    case Ending::silent: return "no answer";
    case Ending::abort: return "aborted";
    case Ending::move_limit: return "move limit";
  }
  return "?";
}

// Partners have opposite colours, so one match result reads differently on the two boards: a win
// of team 1 is "1-0" on board A and "0-1" on board B.
std::string board_result(Outcome o, int b) {
  switch (o) {
    case Outcome::team1: return b == BOARD_A ? "1-0" : "0-1";
    case Outcome::team2: return b == BOARD_A ? "0-1" : "1-0";
    case Outcome::draw: return "1/2-1/2";
    case Outcome::aborted: return "*";
  }
  return "*";
}

// Seconds are added only when the base is no whole number of minutes, and fractions of a second
// are dropped. A base of 90500 ms with 2000 ms increment gives "level 0 1:30 2"; an increment of
// 500 ms is sent as 0, though the referee still adds it in full.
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

constexpr int64_t QUIT_GRACE_MS = 2000;
// The longest wait for a pong during the game; a smaller timeout_ms takes its place.
constexpr int64_t PING_GRACE_MS = 10000;
constexpr int64_t DRAIN_MS = 100;
constexpr int64_t EXIT_WAIT_MS = 1000;
// Also bounds the sleep of the main loop, since next_deadline starts from it.
constexpr int64_t PROGRESS_MS = 1000;

bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Gives "" for an empty or blank text, so callers need no check of their own.
std::string first_word(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  size_t e = s.find_first_of(" \t", b);
  return s.substr(b, e == std::string::npos ? std::string::npos : e - b);
}

// User and system time of the whole process in microseconds. Only the difference of two readings
// is of use.
int64_t cpu_us() {
  rusage ru;
  getrusage(RUSAGE_SELF, &ru);
  return (static_cast<int64_t>(ru.ru_utime.tv_sec) + ru.ru_stime.tv_sec) * 1000000 + ru.ru_utime.tv_usec +
         ru.ru_stime.tv_usec;
}

// One word for "partner" and "name": letters and digits of the name's first
// word and the engine's number.
std::string make_handle(const std::string& name, int number) {
  std::string h;
  for (char c : first_word(name)) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) h += c;
    // The name part stops at 16 characters. The number after it keeps two engines of the same name
    // apart: "Quarlo 2" as engine 3 becomes "Quarlo3".
    if (h.size() >= 16) break;
  }
  if (h.empty()) h = "engine";
  return h + std::to_string(number);
}

std::string clock_text(int64_t ms) {
  // A clock may have run below zero before its flag is called; it is shown as 0. 83450 ms reads
  // "1:23.4", with the tenths cut and not rounded.
  if (ms < 0) ms = 0;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%d:%02d.%d", static_cast<int>(ms / 60000), static_cast<int>(ms / 1000 % 60),
                static_cast<int>(ms / 100 % 10));
  return buf;
}

}  // namespace

// One game on the four engines of a slot.
class Referee {
 public:
  // Holds references to the slot, its settings and the record, so these must outlive the referee.
  // The job is copied.
  Referee(Slot& slot, const GameJob& job, GameRecord& rec) : slot_(slot), s_(slot.settings_), rec_(rec), job_(job) {}
  void run();

 private:
  // Colours and partners belong to seats, processes to engines. Going through this keeps the rest
  // of the class in terms of seats.
  Engine& eng(int seat) { return slot_.engines_[engine_at_[seat]]; }
  int seat_of_engine(int e) const {
    for (int s = 0; s < SEATS; ++s)
      if (engine_at_[s] == e) return s;
    return -1;
  }
  // False for every seat once the game has ended, which also keeps clock_now from counting on.
  bool on_move(int seat) const { return !ended_ && bh_.side_to_move(board_of_seat(seat)) == side_of_seat(seat); }

  void poll_engines(int64_t wait_ms);
  void sync_with_pings();
  void setup_commands(int seat);
  void play_opening();
  void play_random_plies();
  void play_forced(int b, const Move& m, const std::string& san);
  int64_t clock_now(int seat) const;
  void start_clocks();
  void handle_line(int seat, const std::string& line);
  void handle_move(int seat, const std::string& text);
  void deliver(int seat, const std::vector<std::string>& lines, bool may_think);
  std::string move_for(int seat, const Move& m, const std::string& san) const;
  void check_clocks_and_silence();
  int64_t next_deadline() const;
  void end(Outcome o, Ending e, const std::string& reason);
  // Whichever partner fails, the whole team loses on both boards.
  void lose(int seat, Ending e, const std::string& reason) {
    end(team_of(seat) == 1 ? Outcome::team2 : Outcome::team1, e, reason);
  }
  void wrap_up();
  void report_progress();

  Slot& slot_;
  const GameSettings& s_;
  GameRecord& rec_;
  GameJob job_;
  Bughouse bh_;
  std::array<int, SEATS> engine_at_{};  // index into the slot's engines
  // Time left when the present turn began. For a seat on move the time since turn_start_ is still
  // to be taken off.
  std::array<int64_t, SEATS> clock_{};
  std::array<int64_t, SEATS> turn_start_{};
  // The engine is in force mode and will not move by itself until it gets "go".
  std::array<bool, SEATS> forced_{};
  std::array<int, SEATS> ping_id_{};       // pending ping, 0 for none
  std::array<int64_t, SEATS> ping_sent_{};
  std::array<int64_t, SEATS> ping_deadline_{};
  std::array<bool, SEATS> dead_{};         // crashed or dropped: no more commands
  // Without the "usermove" prefix, in the form the engine was given, to compare with its
  // complaints.
  std::array<std::string, SEATS> last_sent_;  // the last move given to each engine
  // Output read but not yet handled; poll_engines fills it and the loops swap it out.
  std::array<std::vector<std::string>, SEATS> lines_;
  bool started_ = false;  // clocks running
  bool ended_ = false;
  int64_t start_ms_ = 0;
  int64_t last_progress_ = 0;
  // Shared by all move generation here, so a move needed later is copied out of it.
  Move legal_[LEGAL_LIST_SIZE];
};

// Only moves bytes: lines are collected per seat and judged by the caller, so the state of the
// game does not change in here. An engine can have two entries, one for each direction, and owner
// leads from an entry back to its seat.
void Referee::poll_engines(int64_t wait_ms) {
  pollfd fds[2 * SEATS];
  int owner[2 * SEATS];
  int n = 0;
  for (int seat = 0; seat < SEATS; ++seat) {
    Engine& e = eng(seat);
    if (!e.running) continue;
    if (e.child.from_child >= 0 && !e.closed) {
      fds[n] = {e.child.from_child, POLLIN, 0};
      owner[n++] = seat;
    }
    // Asked for only while output is waiting. A pipe with room is ready at once, and the poll
    // would then never sleep.
    if (e.wants_write() && e.child.to_child >= 0) {
      fds[n] = {e.child.to_child, POLLOUT, 0};
      owner[n++] = seat;
    }
  }
  // To poll a negative time means waiting without limit, and a deadline already passed would give
  // one.
  if (wait_ms < 0) wait_ms = 0;
  // At most a second at a time, so that the callers soon look at the stop flag again.
  int r = poll(fds, static_cast<nfds_t>(n), static_cast<int>(std::min<int64_t>(wait_ms, 1000)));
  // Timeouts and interrupted calls are treated alike: the callers loop and work out their wait
  // afresh.
  if (r <= 0) return;
  for (int i = 0; i < n; ++i) {
    if (!fds[i].revents) continue;
    Engine& e = eng(owner[i]);
    // Poll reports hang-ups even though they were not asked for, so the test is on what the entry
    // was for. A hang-up on the output side thus still reaches read_lines.
    if (fds[i].events == POLLOUT)
      e.flush();
    else
      e.read_lines(lines_[owner[i]]);
  }
}

// "new" has to come first: in the xboard protocol it resets the engine to normal chess, so the
// variant, clock and board that follow would be lost if sent before it.
void Referee::setup_commands(int seat) {
  Engine& e = eng(seat);
  const Engine& partner = eng(partner_of(seat));
  const Engine& opponent = eng(opponent_of(seat));
  e.send("new");
  e.send("variant bughouse");
  e.send(level_command(s_.base_ms, s_.inc_ms));
  e.send(s_.ponder ? "hard" : "easy");
  if (e.features.ics) e.send("ics -");
  if (e.features.name) e.send("name " + opponent.handle);
  e.send("partner " + partner.handle);
  if (job_.opening && job_.opening->setup) {
    // Positions are set up in force mode; "go" comes when it is on move.
    e.send("force");
    // Remembered so that start_clocks or handle_move later sends the "go" that ends force mode.
    forced_[seat] = true;
    e.send("setboard " + job_.opening->fen[board_of_seat(seat)]);
    e.send(bh_.holding_line(board_of_seat(seat)));
    return;
  }
  // A new game may leave a pawn in a hand; the real hands are empty.
  e.send("holding [] []");
}

// Waits until the engines that know ping have answered. The pong comes after anything still left
// from the last game, and handle_line drops moves while the clocks are not running, so an old move
// cannot be taken for a new one. Engines without ping are not waited for.
void Referee::sync_with_pings() {
  const int64_t deadline = now_ms() + s_.timeout_ms;
  for (int seat = 0; seat < SEATS; ++seat) {
    if (eng(seat).features.ping) {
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
    // A pending id of 0 means there is nothing to wait for; handle_line clears it when the
    // matching pong arrives.
    for (int seat = 0; seat < SEATS; ++seat) waiting = waiting || ping_id_[seat] != 0;
    if (!waiting || ended_) return;
    const int64_t now = now_ms();
    if (now >= deadline) {
      for (int seat = 0; seat < SEATS; ++seat)
        if (ping_id_[seat]) {
          // The first seat still pending is blamed, even if others are silent too.
          lose(seat, Ending::silent, std::string(SEAT_NAME[seat]) + " did not answer before the game");
          dead_[seat] = true;
          return;
        }
    }
    poll_engines(deadline - now);
    for (int seat = 0; seat < SEATS && !ended_; ++seat) {
      std::vector<std::string> lines;
      // Takes the whole batch and leaves an empty list for the next poll.
      lines.swap(lines_[seat]);
      for (const std::string& line : lines) {
        if (ended_) break;
        handle_line(seat, line);
      }
      // Looked at after the lines, so that what an engine said before it went is still handled.
      if (!ended_ && eng(seat).closed) {
        reap_child_within(eng(seat).child, EXIT_WAIT_MS);
        dead_[seat] = true;
        lose(seat, Ending::crash, std::string(SEAT_NAME[seat]) + " crashed before the game");
      }
    }
  }
}

// The form follows what the engine announced: SAN or coordinates, with or without "usermove" in
// front.
std::string Referee::move_for(int seat, const Move& m, const std::string& san) const {
  const Engine& e = slot_.engines_[engine_at_[seat]];
  std::string text = e.features.san ? san : coord_text(m);
  return e.features.usermove ? "usermove " + text : text;
}

// Sends nothing to a dead engine. may_think says whether it may be searching now; the signal goes
// out once for the whole batch and before the lines, so that it interrupts the search before they
// are read.
void Referee::deliver(int seat, const std::vector<std::string>& lines, bool may_think) {
  if (dead_[seat]) return;
  Engine& e = eng(seat);
  // An engine that asked for SIGINT gets one when it may be searching.
  if (started_ && e.features.sigint && may_think) signal_child(e.child, SIGINT);
  for (const std::string& l : lines) e.send(l);
}

// A move given to both engines of a board in force mode before the clocks
// start, with the hands it changes.
void Referee::play_forced(int b, const Move& m, const std::string& san) {
  // Side and move number are taken before the move is played, since playing it passes the turn.
  const int side = bh_.side_to_move(b);
  rec_.moves.push_back({b, side, bh_.move_number(b), san, s_.base_ms, 0});
  const MoveEffect effect = bh_.play(b, m);
  // In force mode neither engine plays the move by itself, so both have to be given it, the one
  // whose colour moves included.
  for (int sd = 0; sd < 2; ++sd) {
    const int to = seat_of(b, sd);
    if (!forced_[to]) {
      eng(to).send("force");
      forced_[to] = true;
    }
    eng(to).send(move_for(to, m, san));
    last_sent_[to] = eng(to).features.san ? san : coord_text(m);
    // A drop takes a piece out of a hand on this board, so both engines here get the new holdings.
    if (effect.dropped) eng(to).send(bh_.holding_line(b));
  }
  // A capture feeds a hand on the other board, so the two engines there are told as well.
  if (effect.sent)
    for (int sd = 0; sd < 2; ++sd) eng(seat_of(1 - b, sd)).send(bh_.holding_line(1 - b));
}

void Referee::play_opening() {
  if (!job_.opening) return;
  for (const auto& [b, text] : job_.opening->moves) {
    // Move generation and SAN work on the global position, which holds one board at a time. It
    // must be loaded before each move, as the moves may jump between boards.
    bh_.load(b);
    const int n = legal_moves(legal_);
    int index = -1;
    // The file was checked when it was read; a move that does not fit now
    // ends the opening on that board.
    if (parse_move(text, legal_, n, &index) != ParseResult::ok) continue;
    play_forced(b, legal_[index], san_text(legal_[index], legal_, n, s_.mate_rule));
  }
}

void Referee::play_random_plies() {
  if (s_.random_plies <= 0) return;
  // The same seed on the same opening gives the same plies again. Both boards draw from one
  // generator, so the second board's moves depend on how many draws the first one took.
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
        make(one, 0);
        const bool check = in_check() != 0;
        unmake(one, 0);
        if (!check) quiet.push_back(i);
      }
      // With no quiet move left this board starts with fewer random plies; the other board is not
      // affected.
      if (quiet.empty()) break;
      const Move m = legal_[quiet[rng() % quiet.size()]];
      // The mate rule can be left at its default, since these moves give no check.
      play_forced(b, m, san_text(m, legal_, n));
    }
  }
}

// Time left at this moment: the full base before the start, and afterwards less the running turn
// if the seat is on move. It does not go below 0.
int64_t Referee::clock_now(int seat) const {
  if (!started_) return s_.base_ms;
  int64_t left = clock_[seat];
  if (on_move(seat)) left -= now_ms() - turn_start_[seat];
  return left < 0 ? 0 : left;
}

void Referee::start_clocks() {
  // One start time serves both boards, so sending to one engine first does not cost the other
  // board's player time.
  start_ms_ = now_ms();
  started_ = true;
  for (int seat = 0; seat < SEATS; ++seat) {
    clock_[seat] = s_.base_ms;
    turn_start_[seat] = start_ms_;
  }
  for (int b = 0; b < 2; ++b) {
    // Only the side to move on each board gets "go". An opponent left in force mode gets its own
    // together with the first move played against it.
    const int seat = seat_of(b, bh_.side_to_move(b));
    std::vector<std::string> lines;
    if (eng(seat).features.time) {
      // The protocol counts these in hundredths of a second: 180000 ms is sent as 18000.
      lines.push_back("time " + std::to_string(clock_[seat] / 10));
      lines.push_back("otim " + std::to_string(clock_[opponent_of(seat)] / 10));
    }
    lines.push_back("go");
    forced_[seat] = false;
    deliver(seat, lines, false);
  }
}

// Features, pongs and partner tells count at any time, moves only while the clocks run.
// Resignations, aborts and complaints are dropped before the start and after the end.
void Referee::handle_line(int seat, const std::string& line) {
  Engine& e = eng(seat);
  if (starts_with(line, "move ")) {
    if (started_ && !ended_) handle_move(seat, first_word(line.substr(5)));
    return;  // before the game: a move left over from the last one
  }
  if (starts_with(line, "feature ")) {
    e.take_features(line.substr(8));
    return;
  }
  if (starts_with(line, "pong ")) {
    // Only the pong with the pending number counts; a late answer to an earlier ping changes
    // nothing.
    if (ping_id_[seat] && first_word(line.substr(5)) == std::to_string(ping_id_[seat])) ping_id_[seat] = 0;
    return;
  }
  if (starts_with(line, "tellics ptell ")) {
    const int p = partner_of(seat);
    // The number of moves recorded so far places the tell between moves of both boards. The 14 is
    // the length of the prefix tested above.
    rec_.tells.push_back({rec_.moves.size(), seat, clock_now(seat), line.substr(14)});
    // The partner may be searching if it is on move or allowed to ponder.
    deliver(p, {"ptell " + line.substr(14)}, on_move(p) || s_.ponder);
    return;
  }
  if (!started_ || ended_) return;
  if (starts_with(line, "Illegal move")) {
    // "Illegal move: e2e4" or "Illegal move (reason): e2e4" about a move it
    // was given; an engine that calls some other line a move is only logged.
    const size_t colon = line.rfind(':');
    // Without a colon the complaint names no move and is taken to mean the last one sent.
    const std::string named = colon == std::string::npos ? std::string() : first_word(line.substr(colon + 1));
    // Check and mate marks are ignored: an engine given "Nf3+" may well complain about "Nf3".
    auto bare = [](std::string t) {
      while (!t.empty() && (t.back() == '+' || t.back() == '#')) t.pop_back();
      return t;
    };
    if (!last_sent_[seat].empty() && (named.empty() || bare(named) == bare(last_sent_[seat])))
      lose(seat, Ending::rejected_move, std::string(SEAT_NAME[seat]) + " rejected a legal move (" + line + ")");
    return;
  }
  if (line == "resign" || starts_with(line, "tellics resign")) {
    lose(seat, Ending::resignation, std::string(SEAT_NAME[seat]) + " resigns");
    return;
  }
  if (starts_with(line, "tellics abort")) {
    end(Outcome::aborted, Ending::abort, std::string("aborted by ") + SEAT_NAME[seat]);
    return;
  }
  // "tellics flag" claims the opponent's flag; flags are called as they
  // fall, so a claim finds nothing left to call. Kibitzes, whispers, "set"
  // lines and the engines' own result claims are only logged: the runner
  // is the referee.
}

// Judges one move in order: turn, legality, time. Only then does it change the board, the record
// and the clocks, pass the news on and look for the end of the game. A text that is not a legal
// move therefore loses as an illegal move even if the time was up as well.
void Referee::handle_move(int seat, const std::string& text) {
  const int b = board_of_seat(seat);
  const int side = side_of_seat(seat);
  const std::string who = SEAT_NAME[seat];
  if (bh_.side_to_move(b) != side) {
    lose(seat, Ending::illegal_move, who + " moved out of turn: " + text);
    return;
  }
  // Read before the move is looked up, so the runner's own work is not charged to the player.
  const int64_t now = now_ms();
  bh_.load(b);
  const int n = legal_moves(legal_);
  int index = -1;
  const ParseResult r = parse_move(text, legal_, n, &index);
  if (r != ParseResult::ok) {
    lose(seat, Ending::illegal_move, who + " sent an " + parse_result_text(r) + " move: " + text);
    return;
  }
  // Copied, because legal_ is overwritten by the next move generation.
  const Move m = legal_[index];
  // Has to come before bh_.play, as SAN is made from the position in which the move is still to be
  // played.
  const std::string san = san_text(m, legal_, n, s_.mate_rule);
  clock_[seat] -= now - turn_start_[seat];
  if (clock_[seat] < 0) {
    clock_[seat] = 0;
    lose(seat, Ending::time, who + " lost on time");
    return;
  }
  // Added after the test for time, so an increment cannot rescue a clock that has already run out.
  // With 300 ms left, a move after 400 ms loses whatever the increment.
  clock_[seat] += s_.inc_ms;
  const int number = bh_.move_number(b);
  const MoveEffect effect = bh_.play(b, m);
  // The clock is stored with the increment already in it.
  rec_.moves.push_back({b, side, number, san, clock_[seat], now - start_ms_});
  ping_id_[seat] = 0;  // it has answered

  const int opp = opponent_of(seat);
  // The opponent's turn starts at the moment the move was read, the same moment the mover's ended,
  // so no time falls between the two.
  turn_start_[opp] = now;
  std::vector<std::string> lines;
  if (eng(opp).features.time) {
    lines.push_back("time " + std::to_string(clock_[opp] / 10));
    lines.push_back("otim " + std::to_string(clock_[seat] / 10));
  }
  lines.push_back(move_for(opp, m, san));
  last_sent_[opp] = eng(opp).features.san ? san : coord_text(m);
  // The engine has sat in force mode since the opening. "go" must follow the move, so that it
  // starts thinking for the side now on move.
  if (forced_[opp]) {
    lines.push_back("go");
    forced_[opp] = false;
  }
  if (effect.dropped) lines.push_back(bh_.holding_line(b));
  // The opponent was not on move until now, so it can only have been searching if pondering is on.
  deliver(opp, lines, s_.ponder);
  // The mover gets the holdings too, since its drop changed its own hand.
  if (effect.dropped) deliver(seat, {bh_.holding_line(b)}, s_.ponder);
  if (effect.sent) {
    const std::string h = bh_.holding_line(1 - b);
    for (int sd = 0; sd < 2; ++sd) {
      const int other = seat_of(1 - b, sd);
      // On the other board one side is on move and may be searching, so the new hand has to
      // interrupt it if it asked for that.
      deliver(other, {h}, on_move(other) || s_.ponder);
    }
  }

  // Tested after the move has gone out, so the loser also receives the move that ended the game.
  switch (bh_.status(b, s_.mate_rule)) {
    case BoardStatus::checkmate:
      lose(opp, Ending::checkmate, std::string(SEAT_NAME[opp]) + " checkmated");
      return;
    case BoardStatus::stalemate:
      end(Outcome::draw, Ending::stalemate, std::string(SEAT_NAME[opp]) + " stalemated");
      return;
    case BoardStatus::playing:
      break;
  }
  // Plies count both sides, so a limit of 200 moves is reached at 400 plies. One board reaching it
  // ends both.
  if (bh_.plies(b) >= 2 * s_.max_moves)
    end(Outcome::draw, Ending::move_limit,
        "move limit of " + std::to_string(s_.max_moves) + " moves on board " + (b == BOARD_A ? "A" : "B"));
}

// Flags are looked at first and silence second, so a player whose time is up loses on time and not
// for being silent. For silence only seats on move are watched, as an engine waiting for its
// opponent has no reason to speak.
void Referee::check_clocks_and_silence() {
  const int64_t now = now_ms();
  for (int b = 0; b < 2 && !ended_; ++b) {
    const int seat = seat_of(b, bh_.side_to_move(b));
    if (now - turn_start_[seat] >= clock_[seat]) {
      clock_[seat] = 0;
      lose(seat, Ending::time, std::string(SEAT_NAME[seat]) + " lost on time");
      return;
    }
  }
  for (int seat = 0; seat < SEATS && !ended_; ++seat) {
    Engine& e = eng(seat);
    // Applies to all seats, on move or not: commands that are no longer read would leave the
    // engine behind the game.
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
        // Cleared without a pong. The silence is then measured anew from that output.
        ping_id_[seat] = 0;
        continue;
      }
      if (now >= ping_deadline_[seat]) {
        dead_[seat] = true;
        lose(seat, Ending::silent, std::string(SEAT_NAME[seat]) + " stopped answering");
      }
      // While a ping is pending no second one is sent.
      continue;
    }
    // Counts from the later of the turn's start and the last output. With a turn begun at 5000,
    // output at 8000 and a timeout of 30000, the engine is asked at 38000.
    const int64_t quiet_since = std::max(turn_start_[seat], e.last_output_ms);
    if (now - quiet_since < s_.timeout_ms) continue;
    if (e.features.ping) {
      // It may be thinking or sitting: ask whether it is still there.
      ping_id_[seat] = slot_.next_ping_++;
      ping_sent_[seat] = now;
      // With a timeout of 30000 ms the grace is 10000; with 4000 it is 4000.
      ping_deadline_[seat] = now + std::min(s_.timeout_ms, PING_GRACE_MS);
      e.send("ping " + std::to_string(ping_id_[seat]));
    } else {
      // It cannot be asked, so silence for the length of timeout_ms is itself the loss.
      dead_[seat] = true;
      lose(seat, Ending::silent, std::string(SEAT_NAME[seat]) + " stopped answering");
    }
  }
}

// The earliest moment at which check_clocks_and_silence could have something to do, or a progress
// line could be due. It may lie in the past, which poll_engines turns into no wait at all.
int64_t Referee::next_deadline() const {
  int64_t next = now_ms() + PROGRESS_MS;
  for (int b = 0; b < 2; ++b) {
    const int seat = seat_of(b, bh_.side_to_move(b));
    next = std::min(next, turn_start_[seat] + clock_[seat]);
    if (ping_id_[seat])
      next = std::min(next, ping_deadline_[seat]);
    else
      next = std::min(next, std::max(turn_start_[seat], slot_.engines_[engine_at_[seat]].last_output_ms) +
                                s_.timeout_ms);
  }
  return next;
}

void Referee::end(Outcome o, Ending e, const std::string& reason) {
  // The first ending stands. Later calls change nothing, so callers may report a loss without
  // asking whether another has just been found.
  if (ended_) return;
  ended_ = true;
  rec_.outcome = o;
  rec_.ending = e;
  rec_.reason = reason;
}

void Referee::report_progress() {
  if (!slot_.progress) return;
  const int64_t now = now_ms();
  // The loop runs at every bit of output, so this keeps the progress text to once a second.
  if (now - last_progress_ < PROGRESS_MS) return;
  last_progress_ = now;
  std::string text = "game " + rec_.round_text();
  for (int b = 0; b < 2; ++b) {
    text += b == BOARD_A ? "  A: " : "  B: ";
    text += std::to_string(bh_.move_number(b)) + (bh_.side_to_move(b) == WHITE ? ". " : "... ");
    for (int sd = 0; sd < 2; ++sd) {
      const int seat = seat_of(b, sd);
      // Uses the one reading of the time for all seats, so that the four clocks shown belong
      // together.
      int64_t left = clock_[seat];
      if (on_move(seat)) left -= now - turn_start_[seat];
      if (sd) text += '/';
      text += clock_text(left);
    }
  }
  slot_.progress(text);
}

// Tells the living engines the result and gets rid of the others. It runs for aborted games too,
// so the engines are left in a known state for the next game.
void Referee::wrap_up() {
  for (int seat = 0; seat < SEATS; ++seat) {
    Engine& e = eng(seat);
    if (!e.running) continue;
    if (dead_[seat] || e.closed) {
      e.kill_now();
      continue;
    }
    // Sent before the result so that no engine goes on to think or move.
    e.send("force");
    e.send("result " + board_result(rec_.outcome, board_of_seat(seat)) + " {" + rec_.reason + "}");
  }
  // Engines without ping cannot be told apart from an old move at the start
  // of the next game: let what they still say arrive now.
  bool drain = false;
  // One running engine without ping is enough to make the wait worthwhile; otherwise it is
  // skipped.
  for (int seat = 0; seat < SEATS; ++seat) drain = drain || (eng(seat).running && !eng(seat).features.ping);
  if (drain) {
    const int64_t until = now_ms() + DRAIN_MS;
    while (now_ms() < until) {
      poll_engines(until - now_ms());
      // Thrown away unread: the game is over and the record is settled.
      for (auto& l : lines_) l.clear();
    }
  }
  for (int seat = 0; seat < SEATS; ++seat) {
    Engine& e = eng(seat);
    // An engine that cannot play a second game is stopped here, and start_engines brings up a new
    // process for it before the next one.
    if (e.running && !e.features.reuse) e.stop(QUIT_GRACE_MS);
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
  for (int seat = 0; seat < SEATS; ++seat) {
    // Engines count from 0 in the slot and from 1 in the record. In game 1 the last seat, BlackB,
    // has index 1 and is recorded as engine 2, the partner of engine 1 on WhiteA.
    rec_.engine_of_seat[seat] = engine_at_[seat] + 1;
    rec_.names[seat] = eng(seat).name;
  }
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

  // The boards must be ready before setup_commands, which sends the hands from them.
  bh_.reset();
  if (job_.opening && job_.opening->setup) {
    for (int b = 0; b < 2; ++b) {
      BughouseFen fen;
      std::string error;
      // On failure the game ends as aborted, and the steps below are skipped down to the wrap-up.
      if (!parse_bughouse_fen(job_.opening->fen[b], fen, error) || !setup_board(bh_, b, fen, error))
        end(Outcome::aborted, Ending::abort, "the opening cannot be set up: " + error);
    }
  }
  for (int seat = 0; seat < SEATS && !ended_; ++seat) {
    clock_[seat] = s_.base_ms;
    setup_commands(seat);
  }
  if (!ended_) sync_with_pings();
  if (!ended_) {
    // The random plies continue from where the opening ended. Both come before the clocks, so
    // neither costs a player time.
    play_opening();
    play_random_plies();
    start_clocks();
  }
  while (!ended_) {
    if (slot_.stop_flag && *slot_.stop_flag) {
      end(Outcome::aborted, Ending::abort, "match interrupted");
      break;
    }
    check_clocks_and_silence();
    if (ended_) break;
    report_progress();
    // Sleeps until the next deadline or until an engine says something, whichever is earlier.
    poll_engines(next_deadline() - now_ms());
    // Lines come before the check for closed output below, so a resignation sent just before exit
    // counts as such and not as a crash.
    for (int seat = 0; seat < SEATS && !ended_; ++seat) {
      std::vector<std::string> lines;
      lines.swap(lines_[seat]);
      for (const std::string& line : lines) {
        if (ended_) break;
        handle_line(seat, line);
      }
    }
    for (int seat = 0; seat < SEATS && !ended_; ++seat) {
      Engine& e = eng(seat);
      if (!e.closed) continue;
      // Its output has ended; it should be gone in a moment.
      reap_child_within(e.child, EXIT_WAIT_MS);
      dead_[seat] = true;
      // The exit status is known only if the process was reaped within the wait.
      std::string how = e.child.reaped ? describe_status(e.child.status) : "closed its output";
      lose(seat, Ending::crash, std::string(SEAT_NAME[seat]) + " crashed (" + how + ")");
    }
  }
  for (int b = 0; b < 2; ++b) rec_.plies[b] = bh_.plies(b);
  wrap_up();
  // Taken after the wrap-up, so the duration covers set-up, play and the closing wait.
  rec_.duration_ms = now_ms() - wall_start;
  rec_.runner_cpu_us = cpu_us() - cpu_start;
}

// Only stores the settings; no process runs until start_engines. An empty dir stays empty, and
// then no directory is made for the engine.
Slot::Slot(int index, const GameSettings& settings, const std::array<EngineSpec, SEATS>& engines,
           const std::string& dir, LogFn log)
    : index_(index), settings_(settings), log_(std::move(log)) {
  for (int i = 0; i < SEATS; ++i) {
    engines_[i].number = i + 1;
    engines_[i].spec = engines[i];
    engines_[i].argv = engines[i].argv;
    // Absolute, since the engine's own paths are taken inside it.
    engines_[i].dir = dir.empty() ? std::string() : absolute_path(dir) + "/engine" + std::to_string(i + 1);
    engines_[i].log = log_;
  }
}

Slot::~Slot() { shutdown(); }

// Starts the engines that are not running and waits for their features. Those kept from the last
// game are passed over, so it can be called before every game. On false the others may still be
// running until shutdown.
bool Slot::start_engines(std::string& error) {
  // Marks the engines started in this call; only they are waited for and given their settings.
  std::array<bool, SEATS> fresh{};
  for (int i = 0; i < SEATS; ++i) {
    Engine& e = engines_[i];
    if (e.running) continue;
    if (!e.dir.empty() && !make_directories(e.dir, error)) return false;
    if (!e.start(error)) {
      error = "engine " + std::to_string(i + 1) + ": " + error;
      return false;
    }
    fresh[i] = true;
    // "protover 2" asks for the feature lines on which the rest of the set-up depends.
    e.send("xboard");
    e.send("protover 2");
  }
  std::array<int64_t, SEATS> deadline{};
  const int64_t now = now_ms();
  for (int i = 0; i < SEATS; ++i) deadline[i] = now + settings_.feature_timeout_ms;
  for (;;) {
    if (stop_flag && *stop_flag) {
      error = "interrupted";
      return false;
    }
    bool waiting = false;
    int64_t next = now_ms() + 1000;
    const int64_t t = now_ms();
    for (int i = 0; i < SEATS; ++i) {
      Engine& e = engines_[i];
      if (!fresh[i]) continue;
      // An engine that asked for more time gets a deadline that moves with its output. It is given
      // up only after a full timeout of silence.
      if (e.features.waiting && !e.features.done)
        deadline[i] = std::max(deadline[i], e.last_output_ms + std::max(settings_.timeout_ms, settings_.feature_timeout_ms));
      // Reaching the deadline is no failure: an engine that sends no features is used with what is
      // known of it.
      if (e.features.done || t >= deadline[i]) continue;
      waiting = true;
      next = std::min(next, deadline[i]);
    }
    if (!waiting) break;
    pollfd fds[SEATS];
    int owner[SEATS];
    int n = 0;
    for (int i = 0; i < SEATS; ++i)
      if (fresh[i] && !engines_[i].closed) {
        fds[n] = {engines_[i].child.from_child, POLLIN, 0};
        owner[n++] = i;
      }
    // The wait can come out negative if the deadline has just passed, and poll would take that as
    // no limit.
    poll(fds, static_cast<nfds_t>(n), static_cast<int>(std::max<int64_t>(0, next - now_ms())));
    for (int k = 0; k < n; ++k) {
      if (!fds[k].revents) continue;
      Engine& e = engines_[owner[k]];
      std::vector<std::string> lines;
      e.read_lines(lines);
      for (const std::string& line : lines)
        if (starts_with(line, "feature ")) e.take_features(line.substr(8));
      if (e.closed) {
        reap_child_within(e.child, EXIT_WAIT_MS);
        error = "engine " + std::to_string(e.number) + " (" + e.argv[0] + ") ended during start-up (" +
                (e.child.reaped ? describe_status(e.child.status) : std::string("closed its output")) + ")";
        // Cleaned up here so that the slot does not keep a process whose output has ended.
        e.kill_now();
        return false;
      }
    }
  }
  for (int i = 0; i < SEATS; ++i) {
    Engine& e = engines_[i];
    if (!fresh[i]) continue;
    // Refused only if it listed its variants and bughouse is not among them. One that gave no list
    // is let through.
    if (e.features.variants_given && e.features.variants.find("bughouse") == std::string::npos) {
      error = "engine " + std::to_string(e.number) + " does not play bughouse (variants=\"" + e.features.variants +
              "\")";
      return false;
    }
    if (settings_.needs_setboard && !e.features.setboard) {
      error = "engine " + std::to_string(e.number) + " (" + e.spec.command +
              ") does not announce setboard=1, which the openings' positions need";
      return false;
    }
    // Settings come after the features, since the options are checked against what the engine
    // announced. The handle is made last, from the name as it then stands.
    if (!e.features.myname.empty()) e.name = e.features.myname;
    if (!e.apply_settings(error)) return false;
    e.handle = make_handle(e.name, e.number);
  }
  return true;
}

// True means that a game was run, not that it ended well: an abort or a crash is told by the
// record. If the engines do not start, the record is left untouched.
bool Slot::play(const GameJob& job, GameRecord& record, std::string& error) {
  if (!start_engines(error)) return false;
  record = GameRecord{};
  Referee ref(*this, job, record);
  ref.run();
  return true;
}

// Touches only running engines, so it does no harm when none was ever started.
void Slot::shutdown() {
  for (Engine& e : engines_)
    if (e.running) e.stop(QUIT_GRACE_MS);
}

}  // namespace quarlo::match
