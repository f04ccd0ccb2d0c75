// Watching a match live (--serve): the games being played, each moment of
// them as the referee shows it, on the same page as bughouse-play's, read
// only. The slots that play the games (in this process or in workers) turn
// every moment into the game's JSON (LiveFeed); the main process hands it
// to the Watch, whose server runs in a thread of its own, so that no page
// and no slow reader ever waits on a game, nor a game on them.
#pragma once
#include <array>
#include <deque>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include "game/game_record.h"
#include "referee/slot.h"
#include "web/server.h"
#include "web/snapshot.h"

namespace quarlo::match {

// Makes each moment of a slot's games the game's JSON object (its round,
// pairing, both boards, clocks, moves with the engines' scores, talk,
// result) and hands it on. Runs where the referee runs.
class LiveFeed {
 public:
  LiveFeed(int slot, std::function<void(std::string)> sink) : slot_(slot), sink_(std::move(sink)) {}
  void operator()(const LiveGame& g);

 private:
  int slot_;
  std::function<void(std::string)> sink_;
  std::array<web::BoardView, 2> last_;
  web::ListCache lists_;
  std::string game_;  // "pair.game.attempt" of the game being followed
};

// The latest moment of a slot's game sent over a pipe whose reader may be
// slow: a line is never half written and the game never waits; a moment
// that cannot go yet gives way to the next one.
class LivePipe {
 public:
  explicit LivePipe(int fd) : fd_(fd) {}
  void push(std::string line);

 private:
  void flush();
  int fd_;
  std::string out_;  // the line on its way
  size_t sent_ = 0;  // of out_
  std::string next_;  // the newest line after it
};

class Watch : public web::Site {
 public:
  explicit Watch(const std::string& event);
  ~Watch() override;
  // In the main thread before anything else runs: binds the address.
  bool listen(const std::string& host, int port, std::string& error);
  // The slots that play the games, before start().
  void set_slots(int slots) { games_.assign(static_cast<size_t>(slots), std::string()); }
  // "http://127.0.0.1:8080/"
  std::string address() const { return address_; }
  // The socket listened on, which a forked worker closes.
  int listen_fd() { return listen_fd_; }
  // Starts the server's thread (after the workers are forked).
  void start();
  // Stops the server and waits for its thread.
  void stop();

  // From the main thread: a slot's latest moment (the game's JSON), a
  // finished game with the match's score since, the score alone.
  void moment(int slot, std::string game);
  void finished(const GameRecord& r, std::vector<std::string> score);
  void set_score(std::vector<std::string> score);

  // The site.
  const char* name() const override { return "bughouse-match"; }
  std::string state() const override;
  bool resource(const std::string& path, web::Resource& out) const override;
  const char* read_only() const override;
  bool is_action(const std::string&) const override { return false; }
  bool token_ok(const std::string&) const override { return false; }
  web::Answer act(const web::Fields&, bool) override;

  // The finished games the page lists.
  static constexpr size_t FINISHED_SHOWN = 12;

 private:
  std::string summary_fields() const;
  void publish_summary();

  boost::asio::io_context ioc_;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_;
  web::Server server_;
  std::thread thread_;
  std::string address_;
  int listen_fd_ = -1;
  // Touched only in the server's thread once it runs.
  std::string event_;
  std::vector<std::string> games_;     // by slot: the latest moment, or empty
  std::deque<std::string> finished_;   // JSON objects, the newest first
  std::vector<std::string> score_;
};

// The JSON object of a finished game for the list of results.
std::string finished_json(const GameRecord& r);

}  // namespace quarlo::match
