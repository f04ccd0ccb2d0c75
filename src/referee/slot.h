// The referee of bughouse games between four xboard engines: one slot holds
// four engine processes and plays its games one after another.
#pragma once
#include <array>
#include <csignal>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/bughouse.h"
#include "game/game_record.h"
#include "engines/engine.h"
#include "pgn/openings.h"
#include "game/ptells.h"
#include "game/thinking.h"

namespace quarlo::match {

// --resign movecount=N score=S [twosided]: a board is adjudicated when its
// engines' scores agree for movecount moves in a row.
struct ResignRule {
  bool on = false;
  int movecount = 3;
  int score_cp = 600;
  bool twosided = false;  // the winner's score must agree too
};
// "movecount=3 score=600 twosided", as it was given.
std::string resign_text(const ResignRule& r);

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
  ResignRule resign;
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

// A moment of a game as whoever follows it live sees it: the record so far,
// both boards, the clocks now. Handed over in the referee's own thread.
struct LiveGame {
  const GameRecord& record;
  const Bughouse& boards;
  std::array<int64_t, SEATS> clocks{};  // now, the running clock's time used so far taken off
  bool started = false;  // the clocks run
  bool ended = false;
  int moved_board = -1;  // the board of the move just played, or -1
  Move move{};           // that move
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
  // Ends every engine process, each given grace_ms to leave after "quit".
  void shutdown();
  void shutdown(int64_t grace_ms);
  const Engine& engine(int i) const { return engines_[i]; }
  // Seats engine i's place with a player that speaks the protocol on two
  // pipes of the caller's (non-blocking ends given here): no process is
  // started for it, it announced the features given and is called name.
  void attach(int i, int to_player, int from_player, const Features& features, const std::string& name);

  // Called about once a second during a game with a status text.
  std::function<void(const std::string&)> progress;
  // Called at the start, after every move and partner message, and at the
  // end of each game.
  std::function<void(const LiveGame&)> live;
  // Set from a signal handler: stop at once.
  volatile std::sig_atomic_t* stop_flag = nullptr;
  // A pipe to whoever waits for the games: its closing (the reader is gone)
  // sets stop_flag too. -1: none.
  int hangup_fd = -1;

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
