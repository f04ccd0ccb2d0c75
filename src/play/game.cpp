#include "play/game.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engines/engine.h"
#include "platform/files.h"

namespace quarlo::play {

namespace {

// The features the person's side announces: moves in coordinates, pings
// answered by the server, no signals (there is no process to signal).
match::Features person_features() {
  match::Features f;
  f.ping = true;
  f.san = false;
  f.usermove = false;
  f.time = true;
  f.sigint = false;
  f.sigterm = false;
  f.reuse = true;
  f.setboard = true;
  f.done = true;
  f.variants_given = true;
  f.variants = "bughouse";
  return f;
}

}  // namespace

Game::~Game() {
  hang_up();
  join();
  if (from_referee_ >= 0) close(from_referee_);
}

bool Game::start(const GameSetup& setup, SnapshotFn on_snapshot, DoneFn on_done, std::string& error) {
  // to_person: the referee writes, the server reads; from_person the other
  // way. Close-on-exec, so that no engine keeps an end open; the referee's
  // ends are non-blocking as an engine's pipes are.
  int to_person[2], from_person[2];
  if (pipe2(to_person, O_CLOEXEC) != 0) {
    error = std::string("pipe: ") + std::strerror(errno);
    return false;
  }
  if (pipe2(from_person, O_CLOEXEC) != 0) {
    error = std::string("pipe: ") + std::strerror(errno);
    close(to_person[0]);
    close(to_person[1]);
    return false;
  }
  fcntl(to_person[1], F_SETFL, fcntl(to_person[1], F_GETFL) | O_NONBLOCK);
  fcntl(from_person[0], F_SETFL, fcntl(from_person[0], F_GETFL) | O_NONBLOCK);
  from_referee_ = to_person[0];
  to_referee_ = from_person[1];
  thread_ = std::thread(&Game::run, this, setup, std::move(on_snapshot), std::move(on_done), to_person[1],
                        from_person[0]);
  return true;
}

bool Game::send(const std::string& line) {
  if (to_referee_ < 0) return false;
  return write_all(to_referee_, line + "\n");
}

void Game::hang_up() {
  if (to_referee_ >= 0) close(to_referee_);
  to_referee_ = -1;
}

void Game::join() {
  if (thread_.joinable()) thread_.join();
}

void Game::run(GameSetup setup, SnapshotFn on_snapshot, DoneFn on_done, int to_person, int from_person) {
  std::vector<match::EngineSpec> specs(setup.engines.begin(), setup.engines.end());
  match::Slot slot(0, setup.settings, specs, setup.dir, nullptr);
  slot.attach(setup.seat, to_person, from_person, person_features(), setup.person_name);
  std::array<web::BoardView, 2> last;
  slot.live = [&](const match::LiveGame& g) { on_snapshot(web::take_snapshot(g, setup.number, setup.seat, last)); };
  // The slot's engine i plays seat i: the referee seats the game's engines
  // 1 to 4 at WhiteA, BlackB, BlackA, WhiteB in its first game of a pair.
  match::GameJob job;
  job.game = 1;
  job.roles = {0, 3, 1, 2};
  if (setup.opening) job.opening = &*setup.opening;
  Finished done;
  done.number = setup.number;
  done.played = slot.play(job, done.record, done.error);
  slot.shutdown();
  on_done(std::move(done));
}

}  // namespace quarlo::play
