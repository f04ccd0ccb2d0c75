// One game at the person's table, played by the referee in a thread of its
// own: three engines and the person, whose seat speaks the engine protocol
// on two pipes that the table's server holds the other ends of.
#pragma once
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engines/engine_settings.h"
#include "pgn/openings.h"
#include "web/snapshot.h"
#include "referee/slot.h"

namespace quarlo::play {

using web::Snapshot;

struct GameSetup {
  int number = 1;  // the table's game number
  int seat = 0;    // the person's
  std::string person_name;
  std::array<match::EngineSpec, match::SEATS> engines;  // by seat; the person's is unused
  match::GameSettings settings;
  std::optional<match::Opening> opening;  // a set-up start, or the standard one
  std::string dir;  // the engines' working directories lie below it
};

// How a game ended: its record, or why it could not be played.
struct Finished {
  int number = 0;
  bool played = false;
  std::string error;
  match::GameRecord record;
};

class Game {
 public:
  // Both called in the game's thread.
  using SnapshotFn = std::function<void(Snapshot)>;
  using DoneFn = std::function<void(Finished)>;

  Game() = default;
  ~Game();
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  // Starts the game's thread. False with a message when its pipes cannot
  // be made.
  bool start(const GameSetup& setup, SnapshotFn on_snapshot, DoneFn on_done, std::string& error);
  // The person's side of the protocol: what the referee says to it comes
  // out of from_referee(); lines for the referee go into to_referee().
  int from_referee() const { return from_referee_; }
  // Writes one line to the referee; false when it no longer reads.
  bool send(const std::string& line);
  // Ends the person's side: the referee ends the game at once if it still
  // runs. The thread still has to be joined.
  void hang_up();
  // Waits for the thread (after on_done, or after hang_up).
  void join();
  // The read end is closed by its reader; called once it is done with it.
  void release_from_referee() { from_referee_ = -1; }

 private:
  void run(GameSetup setup, SnapshotFn on_snapshot, DoneFn on_done, int to_person, int from_person);
  std::thread thread_;
  int from_referee_ = -1;
  int to_referee_ = -1;
};

}  // namespace quarlo::play
