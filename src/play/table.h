// The person's table: the seats, the game being played (in its thread),
// the latest moment of it, and the actions a seat's token allows: a move,
// a partner message, a new game (another seat, another control), resign.
// Everything here runs in the server's one thread.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/io_context.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>

#include "play/game.h"
#include "play/options.h"
#include "web/server.h"
#include "web/snapshot.h"

namespace quarlo::play {

using web::Answer;
using web::Snapshot;

// The site its server serves: the page, the state, the PGN, the actions.
class Table : public web::Site {
 public:
  Table(boost::asio::io_context& ioc, const PlayOptions& opt, std::string token, std::string dir);
  ~Table() override;
  // Starts the first game.
  void open();
  // Ends the game being played and waits for its thread.
  void close();

  const char* name() const override { return "bughouse-play"; }
  // The state as JSON, clocks as they are now.
  std::string state() const override;
  // The page, its script and styles, and /api/pgn.
  bool resource(const std::string& path, web::Resource& out) const override;
  // The current (or last) game as PGN, in the runner's format.
  std::string pgn() const;
  int game_number() const { return number_; }
  bool token_ok(const std::string& given) const override;
  bool is_action(const std::string& name) const override;

  // One action from a page or a script: fields of its JSON object, "type"
  // naming it (move, tell, new, resign). seated: the sender showed the
  // token.
  Answer act(const web::Fields& fields, bool seated) override;

  // Called with the state after every change.
  std::function<void(const std::string&)> changed;
  // Called (for the benchmark's figures) when a line goes to the referee.
  std::function<void(const std::string&)> sent_line;

 private:
  void start_game();
  void read_referee();
  void on_snapshot(Snapshot s);
  void on_done(Finished f);
  void end_game_for_new();
  // Waits for the game's thread and lets go of its seat's pipes.
  void let_go();
  int person_moves(const Snapshot& s) const;
  void send(const std::string& line);

  boost::asio::io_context& ioc_;
  PlayOptions opt_;
  std::string token_;
  std::string dir_;
  int seat_;
  int64_t base_ms_, inc_ms_;
  int number_ = 0;
  std::unique_ptr<Game> game_;
  std::optional<boost::asio::posix::stream_descriptor> from_referee_;
  std::string referee_buffer_;
  Snapshot snap_;
  bool have_snap_ = false;
  bool running_ = false;       // a game's thread runs
  bool new_wanted_ = false;    // start another game once this one has ended
  bool abort_sent_ = false;
  int pending_ = -1;           // the person's moves counted when its move went out; -1: none on its way
  std::string error_;          // why the last game could not be played
  bool first_ = true;          // the first game may start from --fen
  bool closing_ = false;
};

}  // namespace quarlo::play
