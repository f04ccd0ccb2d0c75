// The referee of bughouse games between four xboard engines: one slot holds
// four engine processes and plays its games one after another.
#pragma once
#include <array>
#include <csignal>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "match/bughouse.h"
#include "match/engine.h"
#include "match/openings.h"
#include "match/ptells.h"
#include "match/thinking.h"

namespace quarlo::match {

// Seats: board A White, board A Black, board B White, board B Black.
// Team 1 is A-White with B-Black, team 2 A-Black with B-White.
constexpr int SEATS = 4;
extern const char* const SEAT_NAME[SEATS];  // "WhiteA", "BlackA", "WhiteB", "BlackB"
inline int seat_of(int b, int side) { return 2 * b + side; }
inline int board_of_seat(int seat) { return seat / 2; }
inline int side_of_seat(int seat) { return seat % 2; }
inline int partner_of(int seat) { return 3 - seat; }
inline int opponent_of(int seat) { return seat ^ 1; }
inline int team_of(int seat) { return (seat == 0 || seat == 3) ? 1 : 2; }

enum class Outcome { team1, team2, draw, aborted };
enum class Ending {
  checkmate, stalemate, resignation, time, illegal_move, rejected_move, crash, silent, abort, move_limit
};
constexpr int ENDINGS = 10;
const char* ending_name(Ending e);  // "checkmate", "time", ...

struct MoveRecord {
  int board = 0;
  int side = 0;
  int number = 0;        // move number on its board
  std::string san;
  int64_t clock_ms = 0;  // the mover's clock after the move
  int64_t at_ms = 0;     // since the start of the game
  Eval eval;             // the mover's last complete thinking line before it
};

// A line one engine told its partner ("tellics ptell TEXT"), at its place
// in the move order.
struct PartnerTell {
  size_t after = 0;      // moves of the game (both boards) before it
  int seat = 0;          // the sender
  int64_t clock_ms = 0;  // the sender's clock then
  std::string text;
};

struct GameRecord {
  long long pair = 0;  // from 0
  int game = 1;        // 1 or 2 in the pair
  int attempt = 1;     // 2 and on: the pair played again after an abort
  std::string opening;                 // "FILE:LINE", or empty
  std::array<std::string, 2> fen;      // set-up positions of boards A and B, or empty
  std::string date;  // YYYY.MM.DD
  std::string time;  // HH:MM:SS
  std::array<int, SEATS> engine_of_seat{};  // 1 to 4
  std::array<std::string, SEATS> names;
  Outcome outcome = Outcome::aborted;
  Ending ending = Ending::abort;
  std::string reason;
  std::vector<MoveRecord> moves;
  std::array<int, 2> plies{};
  int64_t base_ms = 0;
  int64_t inc_ms = 0;
  int64_t duration_ms = 0;
  int64_t runner_cpu_us = 0;  // the runner's own processor time in this game
  std::vector<PartnerTell> tells;         // the messages recorded (see PtellMode)
  std::array<int, SEATS> tells_relayed{};  // every message each seat sent its partner
  // For each move an engine made: microseconds from reading it to having
  // written it to the opponent.
  std::vector<int32_t> relay_us;
  int pairing = 0;            // of a tournament, from 0
  std::string pairing_label;  // "2: Quarlo vs Fairy", empty in a match of two teams
  // Each seat's control where the seats' controls differ ("10+0", "5/move"),
  // else empty.
  std::array<std::string, SEATS> seat_control;
  std::array<int64_t, SEATS> final_clock_ms{};  // the clocks when the game ended

  // "P.G": pair P (from 1) and game G of the pair.
  std::string round_text() const { return std::to_string(pair + 1) + "." + std::to_string(game); }
};

// A flag that fell while the flagger sat waiting for pieces (it had said
// so since its opponent's last move): the reason ends in this text.
constexpr const char* WHILE_SITTING = " while sitting";
bool flagged_while_sitting(const GameRecord& r);

// The result as seen from board b: "1-0", "0-1", "1/2-1/2" or "*".
std::string board_result(Outcome o, int b);

struct GameSettings {
  int64_t base_ms = 120000;
  int64_t inc_ms = 0;
  bool ponder = false;
  MateRule mate_rule = MateRule::engine;
  int max_moves = 200;             // per board; then a draw is adjudicated
  int64_t timeout_ms = 60000;      // an engine on move that is silent this long is probed, then dropped
  int64_t feature_timeout_ms = 5000;
  int random_plies = 0;            // random quiet opening plies on each board
  uint64_t seed = 1;
  bool needs_setboard = false;     // the openings give positions by "setboard"
  PtellMode ptells = PtellMode::talk;
};

// One game to play: its place in the match and how it starts.
struct GameJob {
  long long pair = 0;              // from 0
  int game = 1;                    // 1: engines 1 and 2 are team 1; 2: seats swapped
  int attempt = 1;
  const Opening* opening = nullptr;  // none: the standard start
  uint64_t seed = 1;               // the random plies' seed, the same for both games of a pair
  // The slot's engines that play as engines 1 to 4 of this game (the two
  // teams of its pairing).
  std::array<int, SEATS> roles{0, 1, 2, 3};
  int pairing = 0;
  std::string pairing_label;
};

// The text of the "level" command for a base and increment.
std::string level_command(int64_t base_ms, int64_t inc_ms);

class Slot {
 public:
  // engines: every engine of the match or tournament, numbered from 1.
  Slot(int index, const GameSettings& settings, const std::vector<EngineSpec>& engines, const std::string& dir,
       LogFn log);
  ~Slot();
  Slot(const Slot&) = delete;
  Slot& operator=(const Slot&) = delete;

  // Starts those of the game's engines that do not run and reads their
  // features. False (with a message) when one cannot be started, cannot
  // play bughouse or refuses a setting.
  bool start_engines(const std::vector<int>& which, std::string& error);
  // Plays one game (a game cut short by stop_flag is aborted). False only
  // when the match cannot go on.
  bool play(const GameJob& job, GameRecord& record, std::string& error);
  // Ends every engine process.
  void shutdown();
  const Engine& engine(int i) const { return engines_[i]; }

  // Called about once a second during a game with a status text.
  std::function<void(const std::string&)> progress;
  // Set from a signal handler: stop at once.
  volatile std::sig_atomic_t* stop_flag = nullptr;

 private:
  friend class Referee;
  int index_;
  GameSettings settings_;
  std::vector<Engine> engines_;
  LogFn log_;
  int next_ping_ = 1;
  bool first_game_ = true;
};

}  // namespace quarlo::match
