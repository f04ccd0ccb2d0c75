/*
 * Turns each moment of a game into JSON and carries it to the server that shows the match.
 * LiveFeed builds the object and hands it to its sink, and LivePipe can take it on as a line over
 * a descriptor. In Watch, moment(), finished() and set_score() post handlers to ioc_, whose one
 * thread runs them, so games_, finished_ and score_ need no lock. The handlers store what they are
 * given and publish it, while state() gives the whole of it at once.
 */
#include "tournament/watch.h"

#include <signal.h>
#include <unistd.h>

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <cerrno>

#include "engines/process.h"
#include "tournament/watch_assets.h"
#include "util/json.h"

namespace quarlo::match {

namespace asio = boost::asio;
using util::json_string;

namespace {
constexpr int LINGER_MS = 300;
}  // namespace

void LiveFeed::operator()(const LiveGame& g) {
  const GameRecord& r = g.record;
  const std::string game = std::to_string(r.pair) + "." + std::to_string(r.game) + "." + std::to_string(r.attempt);
  // The attempt is part of the key: when game 1 of pair 3 is played again, "3.1.1" becomes
  // "3.1.2", and the new attempt starts without the views and lists kept from the former one.
  if (game != game_) {
    game_ = game;
    last_ = {};
    lists_ = {};
  }
  const web::Snapshot s = web::take_snapshot(g, 0, -1, last_, false);
  sink_("{\"slot\":" + std::to_string(slot_ + 1) + ",\"round\":" + json_string(r.round_text()) +
        ",\"attempt\":" + std::to_string(r.attempt) + ",\"pairing\":" + json_string(r.pairing_label) +
        ",\"at\":" + std::to_string(s.at_ms) + "," + web::game_fields(s, r, s.at_ms, true, &lists_) + "}");
}

void LivePipe::push(std::string line) {
  line += '\n';
  // If 40 bytes of a 100-byte line A have gone when B and then C arrive, C takes B's place in
  // next_, and the other 60 bytes of A still go first. Replacing A at that point would join its
  // beginning to another line.
  if (sent_ == 0)
    out_ = std::move(line);  // nothing of the waiting one has gone: the newer stands for it
  else
    next_ = std::move(line);
  flush();
}

void LivePipe::flush() {
  for (;;) {
    // Equality means that nothing is on its way, which also holds at the start, with out_ empty
    // and sent_ 0.
    if (sent_ == out_.size()) {
      out_.clear();
      sent_ = 0;
      if (next_.empty()) return;
      out_.swap(next_);
      next_.clear();
    }
    const ssize_t n = write(fd_, out_.data() + sent_, out_.size() - sent_);
    if (n > 0) {
      sent_ += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return;  // full (the rest goes with the next moment), or the reader is gone
    }
  }
}

std::string finished_json(const GameRecord& r) {
  std::string o = "{\"round\":" + json_string(r.round_text()) + ",\"attempt\":" + std::to_string(r.attempt) +
                  ",\"pairing\":" + json_string(r.pairing_label) + ",\"names\":[";
  for (int seat = 0; seat < SEATS; ++seat) o += (seat ? "," : "") + json_string(r.names[seat]);
  o += "],\"result\":" + json_string(board_result(r.outcome, BOARD_A)) +
       ",\"ending\":" + json_string(ending_name(r.ending)) + ",\"reason\":" + json_string(r.reason) +
       ",\"moves\":" + std::to_string(r.moves.size()) + "}";
  return o;
}

Watch::Watch(const std::string& event)
    : work_(asio::make_work_guard(ioc_)), server_(ioc_, *this), event_(event) {}

Watch::~Watch() { stop(); }

bool Watch::listen(const std::string& host, int port, std::string& error) {
  if (!server_.listen(host, port, error)) return false;
  listen_fd_ = server_.native_handle();
  const std::string h = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  address_ = "http://" + h + ":" + std::to_string(server_.port()) + "/";
  return true;
}

void Watch::start() {
  // The match's signals are the main thread's: its waits end on them.
  sigset_t block, old;
  sigemptyset(&block);
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGCHLD}) sigaddset(&block, s);
  // A new thread inherits its creator's mask, so the signals are blocked before it is made and the
  // caller's mask is put back after.
  pthread_sigmask(SIG_BLOCK, &block, &old);
  thread_ = std::thread([this] { ioc_.run(); });
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

void Watch::stop() {
  // This covers a Watch that was never started, and the destructor's call after an earlier stop().
  if (!thread_.joinable()) return;
  // The last moments and results are on their way: they get a moment to
  // reach the pages before the connections close.
  asio::steady_timer linger(ioc_, std::chrono::milliseconds(LINGER_MS));
  // The wait begins behind the handlers posted before it, since one thread runs them in order.
  // linger lives on this stack, and join() keeps it there until run() has ended.
  asio::post(ioc_, [this, &linger] {
    linger.async_wait([this](const boost::system::error_code&) {
      server_.stop();
      work_.reset();
      ioc_.stop();
    });
  });
  thread_.join();
}

void Watch::moment(int slot, std::string game) {
  asio::post(ioc_, [this, slot, game = std::move(game)]() mutable {
    if (slot < 0 || static_cast<size_t>(slot) >= games_.size()) return;
    const std::string key = "slot" + std::to_string(slot + 1);
    // Published before the move below, which takes the text out of game.
    server_.publish("{\"type\":\"game\",\"now\":" + std::to_string(now_ms()) + ",\"game\":" + game + "}", key);
    games_[static_cast<size_t>(slot)] = std::move(game);
  });
}

void Watch::finished(const GameRecord& r, std::vector<std::string> score) {
  // The JSON is made here in the caller's thread, so the handler keeps no reference to r.
  asio::post(ioc_, [this, done = finished_json(r), score = std::move(score)]() mutable {
    finished_.push_front(std::move(done));
    if (finished_.size() > FINISHED_SHOWN) finished_.pop_back();
    score_ = std::move(score);
    publish_summary();
  });
}

void Watch::set_score(std::vector<std::string> score) {
  asio::post(ioc_, [this, score = std::move(score)]() mutable {
    score_ = std::move(score);
    publish_summary();
  });
}

std::string Watch::summary_fields() const {
  // No braces, since both callers put their own type in front. Score lines are plain text and are
  // quoted here; the entries of finished_ are already JSON objects.
  std::string o = "\"event\":" + json_string(event_) + ",\"now\":" + std::to_string(now_ms()) + ",\"score\":[";
  for (size_t k = 0; k < score_.size(); ++k) {
    if (k) o += ',';
    o += json_string(score_[k]);
  }
  o += "],\"finished\":[";
  for (size_t k = 0; k < finished_.size(); ++k) {
    if (k) o += ',';
    o += finished_[k];
  }
  return o + "]";
}

void Watch::publish_summary() { server_.publish("{\"type\":\"summary\"," + summary_fields() + "}", "summary"); }

std::string Watch::state() const {
  std::string o = "{\"type\":\"match\"," + summary_fields() + ",\"games\":[";
  for (size_t k = 0; k < games_.size(); ++k) {
    if (k) o += ',';
    // A slot without a moment holds its place as null, so that the index in the array remains the
    // slot's.
    o += games_[k].empty() ? std::string("null") : games_[k];
  }
  return o + "]}";
}

bool Watch::resource(const std::string& path, web::Resource& out) const {
  if (path == "/") out = {"text/html; charset=utf-8", watch_html, "", true};
  else if (path == "/watch.js") out = {"text/javascript; charset=utf-8", watch_js, "", false};
  else if (path == "/watch.css") out = {"text/css; charset=utf-8", watch_css, "", false};
  else return false;
  return true;
}

const char* Watch::read_only() const {
  return "the match is only watched here: no moves, no messages, no seat";
}

web::Answer Watch::act(const web::Fields&, bool) { return {403, read_only()}; }

}  // namespace quarlo::match
