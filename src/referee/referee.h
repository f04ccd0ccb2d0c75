// The referee of one game, shared by the files that make it up: referee.cpp
// (set-up, the opening, the game loop, the end), seat_lines.cpp (what each
// seat's engine says and what the others are told) and clocks.cpp (the
// clocks, flags and silent engines).
#pragma once
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engines/engine_watch.h"
#include "referee/slot.h"

namespace quarlo::match {

constexpr int64_t PING_GRACE_MS = 10000;
constexpr int64_t EXIT_WAIT_MS = 1000;
constexpr int64_t PROGRESS_MS = 1000;
constexpr int64_t QUIT_GRACE_MS = 2000;

inline bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

inline std::string first_word(std::string_view s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return "";
  size_t e = s.find_first_of(" \t", b);
  return std::string(s.substr(b, e == std::string_view::npos ? std::string_view::npos : e - b));
}

// One game on the four engines of a slot.
// One word for "partner" and "name": letters and digits of the name's first
// word and the engine's number.
std::string make_handle(const std::string& name, int number);

class Referee {
 public:
  Referee(Slot& slot, const GameJob& job, GameRecord& rec) : slot_(slot), s_(slot.settings_), rec_(rec), job_(job) {}
  void run();

 private:
  Engine& eng(int seat) { return slot_.engines_[static_cast<size_t>(job_.roles[engine_at_[seat]])]; }
  const Engine& eng(int seat) const { return slot_.engines_[static_cast<size_t>(job_.roles[engine_at_[seat]])]; }
  int seat_of_engine(int e) const {
    for (int s = 0; s < SEATS; ++s)
      if (engine_at_[s] == e) return s;
    return -1;
  }
  bool on_move(int seat) const { return !ended_ && bh_.side_to_move(board_of_seat(seat)) == side_of_seat(seat); }

  void poll_engines(int64_t wait_ms);
  void sync_with_pings();
  void setup_commands(int seat);
  void play_opening();
  void play_random_plies();
  void play_forced(int b, const Move& m, const std::string& san);
  int64_t clock_now(int seat) const;
  void start_clocks();
  void drain_lines(int seat);
  void handle_line(int seat, std::string_view line);
  void handle_move(int seat, const std::string& text);
  void deliver(int seat, const std::vector<std::string>& lines, bool may_think);
  std::string move_for(int seat, const Move& m, const std::string& san) const;
  void check_clocks_and_silence();
  int64_t next_deadline() const;
  void end(Outcome o, Ending e, const std::string& reason);
  // Shows the game to whoever follows it live (a move on board b, or none).
  void show_live(int b = -1, const Move* m = nullptr);
  // Each seat's limits: its engine's own, else the match's.
  struct SeatControl {
    int64_t base_ms = 0, inc_ms = 0;
    int64_t st_ms = 0;      // a fixed time per move: the clock starts every move there
    int64_t margin_ms = 0;  // the flag falls below -margin
  };
  void set_controls();
  std::string control_text(int seat) const;
  bool flag_fell(int seat, int64_t left) const { return left < -ctl_[seat].margin_ms; }
  void flag(int seat) {
    clock_[seat] = 0;
    lose(seat, Ending::time, std::string(SEAT_NAME[seat]) + " lost on time" + (sitting_[seat] ? WHILE_SITTING : ""));
  }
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
  std::array<int, SEATS> engine_at_{};  // role of each seat: engine 1 to 4 of the game, from 0
  std::array<SeatControl, SEATS> ctl_{};
  std::array<int64_t, SEATS> clock_{};
  std::array<int64_t, SEATS> turn_start_{};
  std::array<bool, SEATS> forced_{};
  std::array<int, SEATS> ping_id_{};       // pending ping, 0 for none
  std::array<int64_t, SEATS> ping_sent_{};
  std::array<int64_t, SEATS> ping_deadline_{};
  std::array<bool, SEATS> dead_{};         // crashed or dropped: no more commands
  std::array<std::string, SEATS> last_sent_;  // the last move given to each engine
  std::array<bool, SEATS> sitting_{};         // it said it sits, and has not moved since
  std::array<Eval, SEATS> thought_{};  // the last complete thinking line of the seat on move
  // --resign: the moves in a row each seat scored itself lost (at -score or
  // below) or won (at +score or above).
  std::array<int, SEATS> lost_moves_{}, won_moves_{};
  void adjudicate_resign(int seat, const Eval& eval);
  EngineWatch watch_;
  bool started_ = false;  // clocks running
  bool ended_ = false;
  int64_t start_ms_ = 0;
  int64_t last_progress_ = 0;
  Move legal_[LEGAL_LIST_SIZE];
};

}  // namespace quarlo::match
