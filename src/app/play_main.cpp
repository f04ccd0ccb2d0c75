// bughouse-play: a person in one seat, engines in the other three, on a
// page in the browser.
#include <signal.h>
#include <stdlib.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <cstdio>
#include <filesystem>

#include "engines/process.h"
#include "game/bughouse.h"
#include "pgn/openings.h"
#include "platform/version.h"
#include "play/options.h"
#include "play/table.h"
#include "web/messages.h"
#include "web/server.h"

// Checks the options and the optional starting position, then prepares a token and a working
// directory before it builds the table and the web server on one io_context. The table hands each
// new state to the server through its changed callback, and the event loop runs until a signal
// stops it or no work is left. A directory made here is temporary and is removed after the table
// closes; one named by the user stays.
int main(int argc, char** argv) {
  using namespace quarlo::play;
  namespace match = quarlo::match;
  PlayOptions opt;
  std::string error;
  if (!parse_play_options(argc, argv, opt, error)) {
    std::fprintf(stderr, "bughouse-play: %s\n%s", error.c_str(), play_usage_text());
    return 2;
  }
  if (opt.version) {
    std::printf("bughouse-play (Quarlo) %s\n", QUARLO_VERSION);
    return 0;
  }
  if (opt.help) {
    std::fputs(play_usage_text(), stdout);
    return 0;
  }
  // A page that went away must not end the server with its write.
  signal(SIGPIPE, SIG_IGN);
  match::position_code_init();
  if (!opt.fen.empty()) {
    match::Bughouse bh;
    std::array<std::string, 2> fens;
    int board = -1;
    std::string why;
    // The boards set up here are thrown away: the call only finds a bad position early, while it
    // can still be reported as a usage error. A negative board means that the fault belongs to
    // neither board; 1 would print as "board B: ".
    if (!match::setup_boards(opt.fen, bh, fens, board, why)) {
      std::fprintf(stderr, "bughouse-play: --fen: %s%s\n",
                   board < 0 ? "" : (std::string("board ") + "AB"[board] + ": ").c_str(), why.c_str());
      return 2;
    }
  }
  std::string token;
  if (!quarlo::web::random_token(token)) {
    std::fprintf(stderr, "bughouse-play: cannot read /dev/urandom for the seat's token\n");
    return 1;
  }
  std::string dir = opt.dir;
  bool temporary = false;
  if (dir.empty()) {
    std::error_code ec;
    std::string pattern = (std::filesystem::temp_directory_path(ec) / "bughouse-play-XXXXXX").string();
    // mkdtemp writes the name it chose over the X's in pattern, which is why the string is passed
    // as writable data and then used as the directory.
    if (!mkdtemp(pattern.data())) {
      std::fprintf(stderr, "bughouse-play: cannot make a directory for the engines: %s\n", pattern.c_str());
      return 1;
    }
    dir = pattern;
    temporary = true;
  } else if (!match::make_directories(dir, error)) {
    std::fprintf(stderr, "bughouse-play: %s\n", error.c_str());
    return 1;
  }
  dir = match::absolute_path(dir);

  boost::asio::io_context ioc;
  Table table(ioc, opt, token, dir);
  quarlo::web::Server server(ioc, table);
  // Connected before listen() and table.open(), so that no state change goes unpublished.
  table.changed = [&server](const std::string& state) { server.publish(state, "state"); };
  if (!server.listen(opt.host, opt.port, error)) {
    std::fprintf(stderr, "bughouse-play: %s\n", error.c_str());
    if (temporary) std::filesystem::remove_all(dir);
    return 1;
  }
  // A host with a colon is an IPv6 literal, which a URL needs in brackets to tell its colons from
  // the one before the port.
  const std::string host = opt.host.find(':') != std::string::npos ? "[" + opt.host + "]" : opt.host;
  const std::string base = "http://" + host + ":" + std::to_string(server.port()) + "/";
  std::printf("bughouse-play: you play %s at %s?token=%s\n", match::SEAT_NAME[opt.seat], base.c_str(), token.c_str());
  std::printf("bughouse-play: others may watch at %s\n", base.c_str());
  // Into a pipe stdout is buffered in full, and the loop below would hold these lines back until
  // exit.
  std::fflush(stdout);

  boost::asio::signal_set signals(ioc, SIGINT, SIGTERM);
  signals.async_wait([&](const boost::system::error_code& ec, int) {
    // An error code means that the wait was cancelled, not that a signal came.
    if (ec) return;
    server.stop();
    table.close();
    ioc.stop();
  });
  table.open();
  ioc.run();
  table.close();
  if (temporary) {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  return 0;
}
