/*
 * Runs one game after another and holds what the page is shown. Actions enter through act and
 * leave as protocol lines to the referee; snapshots and the end of a game come back from the
 * game's thread and are posted to ioc_, so the table's members are changed by handlers there and
 * not by that thread. Each game has a number, and callbacks that carry another one are dropped.
 * After a change the table hands its state as JSON to changed, if that is set.
 */
#include "play/table.h"

#include <unistd.h>

#include <boost/asio/post.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/streambuf.hpp>
#include <cstdio>

#include "engines/process.h"
#include "pgn/pgn.h"
#include "play/messages.h"
#include "play/play_assets.h"
#include "util/json.h"
#include "util/text.h"

namespace quarlo::play {

namespace asio = boost::asio;

namespace {

// "3+0", "0:30+2": as --tc takes it.
std::string control_text(int64_t base_ms, int64_t inc_ms) {
  // 90000 and 2000 give s = 90 and so "1:30+2"; whole minutes lose the seconds part, so 180000 and
  // 0 give "3+0".
  const int64_t s = base_ms / 1000;
  std::string t = std::to_string(s / 60);
  if (s % 60) {
    char sec[8];
    std::snprintf(sec, sizeof sec, ":%02d", static_cast<int>(s % 60));
    t += sec;
  }
  return t + "+" + std::to_string(inc_ms / 1000);
}

Answer refuse(int status, const std::string& reason) { return Answer{status, reason}; }

}  // namespace

// Seat and control are kept apart from opt_ because act may change them for a later game.
Table::Table(asio::io_context& ioc, const PlayOptions& opt, std::string token, std::string dir)
    : ioc_(ioc), opt_(opt), token_(std::move(token)), dir_(std::move(dir)), seat_(opt.seat),
      base_ms_(opt.settings.base_ms), inc_ms_(opt.settings.inc_ms) {}

Table::~Table() { close(); }

void Table::open() { start_game(); }

void Table::close() {
  // Set first, so that callbacks already posted do nothing. Hanging up comes before the join in
  // let_go, which would otherwise wait until the game ended by itself.
  closing_ = true;
  if (game_) game_->hang_up();
  let_go();
}

void Table::let_go() {
  // The thread is joined before the pipe it writes to loses its reader. From on_done the wait is
  // short, as reporting the end is the last thing the thread does.
  if (game_) game_->join();
  if (from_referee_) {
    boost::system::error_code ignored;
    from_referee_->close(ignored);
    from_referee_.reset();
  }
  game_.reset();
  running_ = false;
  pending_ = -1;
}

bool Table::token_ok(const std::string& given) const { return web::same_token(given, token_); }

bool Table::is_action(const std::string& name) const {
  // The same four names as in act; a new action has to be added to both.
  return name == "move" || name == "tell" || name == "new" || name == "resign";
}

// The PGN is built from the latest snapshot at each request, so during a game it holds the moves
// so far.
bool Table::resource(const std::string& path, web::Resource& out) const {
  if (path == "/") out = {"text/html; charset=utf-8", play_html, "", true};
  else if (path == "/play.js") out = {"text/javascript; charset=utf-8", play_js, "", false};
  else if (path == "/play.css") out = {"text/css; charset=utf-8", play_css, "", false};
  else if (path == "/api/pgn")
    out = {"application/x-chess-pgn", pgn(), "bughouse-play-" + std::to_string(number_) + ".pgn", false};
  else
    return false;
  return true;
}

void Table::start_game() {
  ++number_;
  GameSetup setup;
  setup.number = number_;
  setup.seat = seat_;
  setup.person_name = opt_.name;
  setup.settings = opt_.settings;
  setup.settings.base_ms = base_ms_;
  setup.settings.inc_ms = inc_ms_;
  setup.dir = dir_;
  // s walks the seats and k the engines: with the person in seat 1, engines 0, 1 and 2 go to seats
  // 0, 2 and 3. A change of seat thus moves the engines along.
  for (int s = 0, k = 0; s < match::SEATS; ++s)
    if (s != seat_) setup.engines[s] = opt_.engines[static_cast<size_t>(k++)];
  if (first_ && !opt_.fen.empty()) {
    match::Opening o;
    o.setup = true;
    util::split_board_fens(opt_.fen, o.fen[0], o.fen[1]);  // checked when the options were read
    setup.opening = o;
    setup.settings.needs_setboard = true;
  }
  first_ = false;
  // Until the first snapshot arrives act takes no move or resignation; number and seat are filled
  // in so that state() already fits the new game.
  have_snap_ = false;
  snap_ = Snapshot{};
  snap_.game = number_;
  snap_.seat = seat_;
  error_.clear();
  pending_ = -1;
  abort_sent_ = false;
  new_wanted_ = false;
  referee_buffer_.clear();
  game_ = std::make_unique<Game>();
  std::string error;
  // Both callbacks run in the game's thread and only pass their data on to ioc_.
  auto post_snapshot = [this](Snapshot s) {
    asio::post(ioc_, [this, s = std::move(s)]() mutable { on_snapshot(std::move(s)); });
  };
  auto post_done = [this](Finished f) {
    asio::post(ioc_, [this, f = std::move(f)]() mutable { on_done(std::move(f)); });
  };
  if (!game_->start(setup, post_snapshot, post_done, error)) {
    error_ = error;
    game_.reset();
    if (changed) changed(state());
    return;
  }
  running_ = true;
  from_referee_.emplace(ioc_, game_->from_referee());
  // The stream now owns the descriptor; without this ~Game would close it a second time.
  game_->release_from_referee();
  read_referee();
  if (changed) changed(state());
}

// What the referee tells the person's seat: pings are answered at once
// (the person is there while the page is); moves, hands and partner
// messages reach the page through the snapshots instead.
void Table::read_referee() {
  asio::async_read_until(*from_referee_, asio::dynamic_buffer(referee_buffer_), '\n',
                         [this](const boost::system::error_code& ec, size_t n) {
                           if (ec) return;  // the referee has let go of the seat
                           // n counts up to and including the line end, so the line has n - 1
                           // characters. Bytes read beyond it stay in the buffer for the next
                           // round.
                           std::string line = referee_buffer_.substr(0, n - 1);
                           referee_buffer_.erase(0, n);
                           if (line.rfind("ping ", 0) == 0) send("pong " + line.substr(5));
                           read_referee();
                         });
}

void Table::send(const std::string& line) {
  if (!game_) return;
  if (game_->send(line) && sent_line) sent_line(line);
}

int Table::person_moves(const Snapshot& s) const {
  int n = 0;
  // Both boards have a White and a Black, so board and side must both match; each match adds 1.
  for (const match::MoveRecord& m : s.record.moves)
    n += m.board == match::board_of_seat(s.seat) && m.side == match::side_of_seat(s.seat);
  return n;
}

void Table::on_snapshot(Snapshot s) {
  if (closing_ || s.game != number_) return;
  snap_ = std::move(s);
  have_snap_ = true;
  // pending_ is the person's move count when the move was sent: sent at 5, it stays pending while
  // snapshots show 5 and is cleared at 6, or when the game ends.
  if (pending_ >= 0 && (snap_.ended || person_moves(snap_) > pending_)) pending_ = -1;
  // A new game was asked for before the clocks ran: this one is given up
  // as soon as it can be.
  if (new_wanted_ && snap_.started && !snap_.ended && !abort_sent_) {
    send("tellics abort");
    abort_sent_ = true;
  }
  if (changed) changed(state());
}

void Table::on_done(Finished f) {
  if (closing_ || f.number != number_) return;
  // Clears away the finished game before start_game may build the next one, and resets running_
  // and pending_.
  let_go();
  if (!f.played) {
    error_ = f.error;
    std::fprintf(stderr, "bughouse-play: game %d: %s\n", f.number, f.error.c_str());
  }
  // The final record and clocks replace those of the last snapshot, and no legal moves are left to
  // offer.
  if (f.played) {
    snap_.record = f.record;
    snap_.ended = true;
    snap_.legal.clear();
    for (int seat = 0; seat < match::SEATS; ++seat) snap_.clocks[seat] = f.record.final_clock_ms[seat];
  }
  if (new_wanted_) {
    start_game();
    return;
  }
  if (changed) changed(state());
}

std::string Table::state() const {
  // The engines' scores stay off the person's page.
  std::string s = "{\"type\":\"state\",\"game\":" + std::to_string(snap_.game) +
                  ",\"seat\":" + util::json_string(match::SEAT_NAME[snap_.seat >= 0 ? snap_.seat : seat_]) +
                  ",\"control\":" + util::json_string(control_text(base_ms_, inc_ms_)) +
                  ",\"pending\":" + (pending_ >= 0 ? "true" : "false") + "," +
                  web::game_fields(snap_, snap_.record, match::now_ms(), false) + ",\"legal\":[";
  for (size_t k = 0; k < snap_.legal.size(); ++k) s += (k ? "," : "") + util::json_string(snap_.legal[k]);
  s += "]";
  s += std::string(",\"playing\":") + (running_ ? "true" : "false");
  if (!error_.empty()) s += ",\"error\":" + util::json_string(error_);
  s += "}";
  return s;
}

std::string Table::pgn() const { return match::game_pgn(snap_.record, "bughouse-play"); }

void Table::end_game_for_new() {
  // on_done sees this and starts the next game. The abort is sent here or from on_snapshot, and
  // abort_sent_ keeps it to one per game.
  new_wanted_ = true;
  if (!snap_.started) {
    // Not begun yet: the abort goes out when the clocks start.
    return;
  }
  if (!snap_.ended && !abort_sent_) {
    send("tellics abort");
    abort_sent_ = true;
  }
}

// Answers 400 for a malformed message, 403 without the seat's token and 409 when the game's state
// does not allow the action; an empty Answer means it was taken. The type is checked before the
// token, the other fields after it.
Answer Table::act(const web::Fields& fields, bool seated) {
  const auto field = [&](const char* key) -> const std::string* {
    const auto it = fields.find(key);
    return it == fields.end() ? nullptr : &it->second;
  };
  const std::string* type = field("type");
  if (!type) return refuse(400, "the message has no \"type\"");
  const bool known = *type == "move" || *type == "tell" || *type == "new" || *type == "resign";
  if (!known) return refuse(400, "unknown message type \"" + *type + "\"");
  if (!seated) return refuse(403, "a seat is played only with its token; without it you watch");
  for (const auto& [key, value] : fields)
    if (key != "type" && key != "token" && key != "move" && key != "text" && key != "seat" && key != "tc")
      return refuse(400, "unknown field \"" + key + "\"");

  const bool live = running_ && have_snap_ && snap_.started && !snap_.ended;
  if (*type == "move") {
    const std::string* move = field("move");
    if (!move) return refuse(400, "a move message needs \"move\"");
    if (!move_shape(*move)) return refuse(400, "unreadable move \"" + *move + "\" (e2e4, e7e8q or N@f3)");
    if (!live) return refuse(409, "no game is being played");
    if (pending_ >= 0) return refuse(409, "your last move is still on its way");
    if (snap_.legal.empty()) return refuse(409, "it is not your move");
    bool legal = false;
    for (const std::string& m : snap_.legal) legal = legal || m == *move;
    if (!legal) return refuse(409, "illegal move " + *move + ": not a legal move on board " +
                                       (match::board_of_seat(seat_) ? "B" : "A") + " now");
    // Noted before sending, so a second move is refused until a snapshot shows this one.
    pending_ = person_moves(snap_);
    send("move " + *move);
    if (changed) changed(state());
    return {};
  }
  if (*type == "tell") {
    const std::string* text = field("text");
    if (!text) return refuse(400, "a tell message needs \"text\"");
    std::string why;
    if (!tell_text(*text, why)) return refuse(400, why);
    // Does not ask for live: a partner message may go out before the clocks run.
    if (!running_ || snap_.ended) return refuse(409, "no game is being played");
    send("tellics ptell " + *text);
    return {};
  }
  if (*type == "resign") {
    if (!live) return refuse(409, "no game is being played");
    send("resign");
    return {};
  }
  // A new game: another seat or control when given.
  int seat = seat_;
  if (const std::string* s = field("seat")) {
    seat = seat_number(*s);
    if (seat < 0) return refuse(400, "no seat \"" + *s + "\" (WhiteA, BlackA, WhiteB or BlackB)");
  }
  // Read into locals and stored only once everything is valid, so a refused request leaves seat
  // and control as they were.
  int64_t base = base_ms_, inc = inc_ms_;
  if (const std::string* tc = field("tc")) {
    if (!match::read_time_control(*tc, base, inc))
      return refuse(400, "the control \"" + *tc + "\" is no BASE[+INC] (minutes or M:SS, seconds)");
  }
  seat_ = seat;
  base_ms_ = base;
  inc_ms_ = inc;
  // A running game has to end first; the new one then starts from on_done.
  if (running_) {
    end_game_for_new();
    if (changed) changed(state());
    return {};
  }
  start_game();
  return {};
}

}  // namespace quarlo::play
