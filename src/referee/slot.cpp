/*
 * Starts one slot's engines, brings them through the xboard handshake and plays a game per call of
 * play. play names the engines it needs; start_engines launches those not yet running, reads and
 * checks their features, and a Referee made for that one game then runs it. The running flag ties
 * the methods together: start_engines passes over an engine that has it, attach sets it for a
 * player without a process, and shutdown stops the engines that have it. After a failed start,
 * engines already launched may still run until shutdown or the destructor.
 */
#include "referee/slot.h"

#include <poll.h>

#include <algorithm>
#include <cstdio>

#include "referee/referee.h"

namespace quarlo::match {

// Keeps only ASCII letters and digits, at most 16, and appends the number, so two copies of one
// program get different handles. "My-Engine" as number 3 becomes "MyEngine3"; a name with nothing
// to keep becomes "engine3".
std::string make_handle(const std::string& name, int number) {
  std::string h;
  for (char c : first_word(name)) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) h += c;
    if (h.size() >= 16) break;
  }
  if (h.empty()) h = "engine";
  return h + std::to_string(number);
}

std::string resign_text(const ResignRule& r) {
  return "movecount=" + std::to_string(r.movecount) + " score=" + std::to_string(r.score_cp) +
         (r.twosided ? " twosided" : "");
}

Slot::Slot(int index, const GameSettings& settings, const std::vector<EngineSpec>& engines, const std::string& dir,
           LogFn log)
    : index_(index), settings_(settings), engines_(engines.size()), log_(std::move(log)) {
  for (size_t i = 0; i < engines.size(); ++i) {
    engines_[i].number = i + 1;
    engines_[i].spec = engines[i];
    engines_[i].argv = engines[i].argv;
    // Absolute, since the engine's own paths are taken inside it.
    // An engine's own dir= wins over the slot's (shared, then, by the slots).
    if (!engines[i].dir.empty()) engines_[i].dir = engines[i].dir;
    else engines_[i].dir = dir.empty() ? std::string() : absolute_path(dir) + "/engine" + std::to_string(i + 1);
    engines_[i].log = log_;
  }
}

Slot::~Slot() { shutdown(); }

// Must come before the play that uses the engine: running is set here, so start_engines sends it
// no handshake and applies no settings to it.
void Slot::attach(int i, int to_player, int from_player, const Features& features, const std::string& name) {
  Engine& e = engines_[static_cast<size_t>(i)];
  e.child = Child{};
  e.child.to_child = to_player;
  e.child.from_child = from_player;
  e.features = features;
  e.name = name;
  e.handle = make_handle(name, e.number);
  e.running = true;
  e.closed = false;
  e.last_output_ms = now_ms();
}

bool Slot::start_engines(const std::vector<int>& roles, std::string& error) {
  std::vector<bool> fresh(engines_.size());
  for (int i : roles) {
    Engine& e = engines_[static_cast<size_t>(i)];
    if (e.running) continue;
    if (!e.dir.empty() && !make_directories(e.dir, error)) return false;
    if (!e.start(error)) {
      error = "engine " + std::to_string(i + 1) + ": " + error;
      return false;
    }
    fresh[i] = true;
    e.send("xboard");
    e.send("protover 2");
  }
  std::vector<int64_t> deadline(engines_.size());
  const int64_t now = now_ms();
  for (int64_t& d : deadline) d = now + settings_.feature_timeout_ms;
  for (;;) {
    if (stop_flag && *stop_flag) {
      error = "interrupted";
      return false;
    }
    bool waiting = false;
    // A wait lasts at most about a second, so stop_flag is looked at again even when the engines
    // are silent.
    int64_t next = now_ms() + 1000;
    const int64_t t = now_ms();
    for (size_t i = 0; i < engines_.size(); ++i) {
      Engine& e = engines_[i];
      if (!fresh[i]) continue;
      // While waiting is set without done, the deadline moves with the engine's last output, by
      // the longer of the two timeouts. At the defaults, output at 2000 ms allows it until 62000
      // ms; the outer max keeps the deadline from moving back.
      if (e.features.waiting && !e.features.done)
        deadline[i] = std::max(deadline[i], e.last_output_ms + std::max(settings_.timeout_ms, settings_.feature_timeout_ms));
      // A passed deadline is no error: the engine goes on with the features it has announced by
      // then.
      if (e.features.done || t >= deadline[i]) continue;
      waiting = true;
      next = std::min(next, deadline[i]);
    }
    if (!waiting) break;
    std::vector<pollfd> fds;
    std::vector<int> owner;
    // Engines that are done stay in the poll too, so one that ends while others are waited for is
    // still noticed.
    for (size_t i = 0; i < engines_.size(); ++i)
      if (fresh[i] && !engines_[i].closed) {
        fds.push_back({engines_[i].child.from_child, POLLIN, 0});
        owner.push_back(static_cast<int>(i));
      }
    const int n = static_cast<int>(fds.size());
    // When a signal interrupts poll, revents are still the zeros set above; nothing is read and
    // the loop comes back to stop_flag.
    poll(fds.data(), static_cast<nfds_t>(n), static_cast<int>(std::max<int64_t>(0, next - now_ms())));
    for (int k = 0; k < n; ++k) {
      if (!fds[k].revents) continue;
      Engine& e = engines_[static_cast<size_t>(owner[k])];
      std::vector<std::string> lines;
      e.read_lines(lines);
      for (const std::string& line : lines)
        if (starts_with(line, "feature ")) e.take_features(line.substr(8));
      if (e.closed) {
        reap_child_within(e.child, EXIT_WAIT_MS);
        error = "engine " + std::to_string(e.number) + " (" + e.argv[0] + ") ended during start-up (" +
                (e.child.reaped ? describe_status(e.child.status) : std::string("closed its output")) + ")";
        e.kill_now();
        return false;
      }
    }
  }
  for (size_t i = 0; i < engines_.size(); ++i) {
    Engine& e = engines_[i];
    if (!fresh[i]) continue;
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
    if (!e.features.myname.empty()) e.name = e.features.myname;
    if (!e.apply_settings(error)) return false;
    e.handle = make_handle(e.name, e.number);
  }
  return true;
}

bool Slot::play(const GameJob& job, GameRecord& record, std::string& error) {
  // Every engine of a tournament is started (and its settings checked)
  // before the first game; later only those of the game that are not
  // running.
  std::vector<int> which(job.roles.begin(), job.roles.end());
  if (first_game_)
    for (size_t i = 0; i < engines_.size(); ++i) which.push_back(static_cast<int>(i));
  first_game_ = false;
  if (!start_engines(which, error)) return false;
  // Cleared only once the engines run, so a failed start leaves the caller's record untouched.
  record = GameRecord{};
  Referee ref(*this, job, record);
  ref.run();
  return true;
}

void Slot::shutdown() { shutdown(QUIT_GRACE_MS); }

void Slot::shutdown(int64_t grace_ms) {
  std::vector<Finishing> ending;
  for (Engine& e : engines_)
    if (e.running) ending.push_back(e.start_stop());
  finish_children(ending, grace_ms);
}

}  // namespace quarlo::match
