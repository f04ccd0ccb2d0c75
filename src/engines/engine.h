// One xboard engine as the runner sees it: its process, its line-based
// input and output, and the features it announced after "protover 2".
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engines/engine_settings.h"
#include "engines/process.h"

namespace quarlo::match {

struct Features {
  bool ping = false;
  bool san = false;
  bool usermove = false;
  bool time = true;
  bool sigint = true;
  bool sigterm = true;
  bool reuse = true;
  bool name = false;
  bool ics = false;
  bool done = false;      // done=1 seen: the list is complete
  bool waiting = false;   // done=0 seen: the engine asks for more time
  std::string myname;
  bool variants_given = false;
  std::string variants;
  bool setboard = false;
  bool nps = false;  // it takes "nps N"
  std::vector<OptionDecl> options;  // announced with feature option=
};

// Reads the key=value pairs of a "feature" line (values may be quoted).
std::vector<std::pair<std::string, std::string>> parse_feature_line(const std::string& rest);

// Where every line to and from an engine is written (optional).
using LogFn = std::function<void(int engine, char direction, const std::string& text)>;

class Engine {
 public:
  int number = 0;  // 1 to 4
  std::vector<std::string> argv;
  EngineSpec spec;  // the user's settings: name, options, files
  std::string dir;
  Child child;
  Features features;
  std::string name;    // what it calls itself, or its program name
  std::string handle;  // one word, for "partner" and "name"
  bool running = false;
  bool closed = false;  // its output ended
  int64_t last_output_ms = 0;
  int64_t last_read_us = 0;  // when its last output was read
  LogFn log;

  // Copies the settings' files into its directory and starts the process
  // (not yet the protocol).
  bool start(std::string& error);
  // After the features: sends the settings' options, each checked against
  // what the engine announced, and takes the settings' name. False with a
  // message for an option it did not announce or a value that does not fit.
  bool apply_settings(std::string& error);
  // Queues a line (a newline is added) and writes what the pipe takes.
  void send(const std::string& line);
  // Queues a line without writing it: lines that go together (a move and
  // its clocks) leave in one write by the next send or flush.
  void queue(const std::string& line);
  // Writes queued bytes; false when the engine cannot take input any more.
  bool flush();
  bool wants_write() const { return !outbuf_.empty(); }
  // Reads what its output holds into the engine's own buffer and cuts the
  // complete lines there (each logged as it is cut). Sets closed at the end
  // of its output.
  void read_input();
  // The oldest line read and not yet taken; false when there is none. The
  // text lives in the buffer until the next read_input.
  bool next_line(std::string_view& line);
  // Forgets the lines read and not yet taken.
  void drop_lines() { ready_next_ = ready_.size(); }
  // read_input, then every line waiting appended to lines.
  void read_lines(std::vector<std::string>& lines);
  // Answers one "feature" line (accepted/rejected) and records it.
  void take_features(const std::string& rest);
  // Ends the process: "quit", a grace period, then signals.
  void stop(int64_t grace_ms);
  // The first step of stop, for ending several engines together: "quit",
  // and the process as finish_children takes it (running is cleared).
  Finishing start_stop();
  // Kills at once (an engine that stopped answering).
  void kill_now();
  // Too much input queued that it does not read.
  bool stuck() const { return outbuf_.size() > MAX_QUEUED; }

 private:
  static constexpr size_t MAX_QUEUED = 1 << 20;
  static constexpr size_t MAX_LINE = 1 << 16;
  static constexpr size_t READ_ROOM = 1 << 14;  // the least room a read is given
  // What the engine printed, read in blocks: lines are cut in place, so
  // that a line costs no allocation of its own. in_[cut_, end_) is the
  // start of a line still to come.
  std::vector<char> in_;
  size_t cut_ = 0, end_ = 0;
  struct Span {
    size_t at, size;
  };
  std::vector<Span> ready_;  // lines cut and not yet taken, from ready_next_
  size_t ready_next_ = 0;
  std::string outbuf_;
  bool skipping_ = false;  // dropping the rest of a line cut at MAX_LINE
  void clear_input();
  void make_room();
  void cut_lines();
  void take_line(size_t at, size_t size);
  // Keeps the line's first MAX_LINE bytes, with a note in the log.
  size_t cut_size();
};

// Words of a command line: blanks separate them, single or double quotes
// group, a backslash takes the next character as it is. Nothing is
// expanded; no shell ever sees the text.
bool split_command(const std::string& text, std::vector<std::string>& words, std::string& error);

}  // namespace quarlo::match
