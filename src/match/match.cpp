/*
 * Turns the command line into a match, plays its games on one or more slots, and reports each game
 * to the PGN file, the score and the screen. With one worker the games run in this process. With
 * more, forked workers send each record as text through a pipe, and the parent alone writes the
 * PGN and keeps the tally. The signal handlers set one flag, g_stop, which the slots, the round
 * loop and the parent's poll loop watch. A separate path reads a PGN file back and replays its
 * games.
 */
#include "match/match.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

#include "match/pgn.h"
#include "match/process.h"

namespace quarlo::match {

namespace {

// The handler does nothing but store this flag, which is allowed at any point of the program.
// Forked workers have their own copy, so the parent must signal them for theirs to change.
volatile std::sig_atomic_t g_stop = 0;
void on_stop_signal(int) { g_stop = 1; }

// No SA_RESTART is set, so a signal makes a blocked poll return with EINTR and the loops get to
// see g_stop. With SIGPIPE ignored, a write to a process that has gone fails with an error instead
// of ending the runner. Workers inherit both through fork.
void install_signals() {
  struct sigaction sa {};
  sa.sa_handler = on_stop_signal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

// Accepts the text only if the number runs to its end and lies in lo to hi, both included: "12x"
// fails because end stops at the x. errno must be cleared first, as strtoll reports overflow
// through it. On failure out is left unchanged.
bool read_int(const char* text, long long lo, long long hi, long long& out) {
  if (!text || !*text) return false;
  char* end = nullptr;
  errno = 0;
  long long v = std::strtoll(text, &end, 10);
  if (errno || *end || v < lo || v > hi) return false;
  out = v;
  return true;
}

bool read_seconds(const char* text, double lo, double hi, double& out) {
  if (!text || !*text) return false;
  char* end = nullptr;
  errno = 0;
  double v = std::strtod(text, &end);
  // The comparisons are negated because strtod also reads "nan", for which v < lo and v > hi would
  // both be false and let it pass.
  if (errno || *end || !(v >= lo) || !(v <= hi)) return false;
  out = v;
  return true;
}

// "2" (minutes), "2+12", "0:30+0", "1:30+2".
bool read_tc(const std::string& text, int64_t& base_ms, int64_t& inc_ms) {
  // Without a plus sign the increment stays "0", so "2" reads like "2+0".
  std::string base = text, inc = "0";
  size_t plus = text.find('+');
  if (plus != std::string::npos) {
    base = text.substr(0, plus);
    inc = text.substr(plus + 1);
  }
  long long minutes = 0, seconds = 0, increment = 0;
  size_t colon = base.find(':');
  if (colon != std::string::npos) {
    if (!read_int(base.substr(0, colon).c_str(), 0, 600, minutes)) return false;
    const std::string sec = base.substr(colon + 1);
    // Exactly two characters are wanted after the colon, so "1:5" is refused rather than taken as
    // 5 or 50 seconds.
    if (sec.size() != 2 || !read_int(sec.c_str(), 0, 59, seconds)) return false;
  } else if (!read_int(base.c_str(), 0, 600, minutes)) {
    return false;
  }
  if (!read_int(inc.c_str(), 0, 600, increment)) return false;
  // "1:30+2" gives (1 * 60 + 30) * 1000 = 90000 ms and an increment of 2000 ms.
  base_ms = (minutes * 60 + seconds) * 1000;
  inc_ms = increment * 1000;
  // A base of zero is refused even with an increment, though both outputs have been written by
  // then.
  return base_ms > 0;
}

// f must hold exactly one conversion for a double. Results beyond 63 characters are cut.
std::string fmt(const char* f, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, f, v);
  return buf;
}

// Output of the runner (never a format made of outside text).
void say(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// Owns the log's descriptor. An empty path opens nothing and still succeeds; line() then returns
// at once. Workers inherit the open descriptor and start_ through fork, so their times count from
// the same moment.
class LogFile {
 public:
  bool open(const std::string& path, std::string& error) {
    if (path.empty()) return true;
    // O_APPEND puts each write at the current end of the file, which several processes share.
    // O_CLOEXEC keeps the descriptor out of the engine programs.
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd_ < 0) {
      error = "cannot open the log " + path + ": " + std::strerror(errno);
      return false;
    }
    start_ = now_ms();
    return true;
  }
  ~LogFile() {
    if (fd_ >= 0) close(fd_);
  }
  bool on() const { return fd_ >= 0; }
  void line(int slot, int engine, char dir, const std::string& text) {
    if (fd_ < 0) return;
    char head[64];
    std::snprintf(head, sizeof head, "%10.3f s%d e%d %c ", (now_ms() - start_) / 1000.0, slot, engine, dir);
    std::string l = head + text + "\n";
    ssize_t ignored = write(fd_, l.data(), l.size());  // one write: lines of workers do not mix
    (void)ignored;
  }

 private:
  int fd_ = -1;
  int64_t start_ = 0;
};

// Score kept by engine pair: pair 0 is engines 1 and 2, pair 1 engines 3 and 4.
struct Tally {
  int games = 0;
  double points[2] = {0, 0};
  int wins[2][ENDINGS] = {};
  int draws[ENDINGS] = {};
  int aborted = 0;
  long long moves = 0;
  long long runner_cpu_us = 0;

  // Looks at seat 0 alone, which belongs to team 1. This holds as long as engines 1 and 2 share a
  // team, and 3 and 4 the other.
  static int pair_of_team1(const GameRecord& r) { return r.engine_of_seat[0] <= 2 ? 0 : 1; }
  // Credits the engine pair, not the team, since the pairs change teams between games. With engine
  // 3 on seat 0, p1 is 1, so a win of team 2 adds a point to pair 1 - 1 = 0, engines 1 and 2. An
  // aborted game counts in games and moves but gives no points.
  void add(const GameRecord& r) {
    ++games;
    moves += static_cast<long long>(r.moves.size());
    runner_cpu_us += r.runner_cpu_us;
    const int e = static_cast<int>(r.ending);
    const int p1 = pair_of_team1(r);
    switch (r.outcome) {
      case Outcome::team1: points[p1] += 1; ++wins[p1][e]; break;
      case Outcome::team2: points[1 - p1] += 1; ++wins[1 - p1][e]; break;
      case Outcome::draw: points[0] += 0.5; points[1] += 0.5; ++draws[e]; break;
      case Outcome::aborted: ++aborted; break;
    }
  }
};

std::string outcome_text(const GameRecord& r) {
  switch (r.outcome) {
    case Outcome::team1: return "team 1 (WhiteA+BlackB) wins";
    case Outcome::team2: return "team 2 (BlackA+WhiteB) wins";
    case Outcome::draw: return "draw";
    case Outcome::aborted: return "aborted";
  }
  return "?";
}

// The result shown is that of board A; the outcome text after it names the winning team. Plies of
// 40 and 38 in 61500 ms end the line with "[40+38 plies, 61.5 s]".
std::string game_line(const GameRecord& r) {
  std::string s = "Game " + std::to_string(r.round) + " (A: " + std::to_string(r.engine_of_seat[0]) + "-" +
                  std::to_string(r.engine_of_seat[1]) + ", B: " + std::to_string(r.engine_of_seat[2]) + "-" +
                  std::to_string(r.engine_of_seat[3]) + "): " + board_result(r.outcome, BOARD_A) + ", " +
                  outcome_text(r) + ": " + r.reason + " [" + std::to_string(r.plies[0]) + "+" +
                  std::to_string(r.plies[1]) + " plies, " + fmt("%.1f s]", r.duration_ms / 1000.0);
  return s;
}

// t.games includes aborted games, so the two scores can add up to less than the number of games
// played.
std::string score_line(const Tally& t, int total) {
  std::string s = "Score after " + std::to_string(t.games) + " of " + std::to_string(total) +
                  " games: engines 1+2 " + fmt("%.1f", t.points[0]) + " - " + fmt("%.1f", t.points[1]) +
                  " engines 3+4";
  int draws = 0;
  for (int d : t.draws) draws += d;
  s += " (" + std::to_string(draws) + " drawn, " + std::to_string(t.aborted) + " aborted)";
  return s;
}

// Endings that decided no game are left out. Aborted games need a row of their own because
// Tally::add does not count them under an ending.
void print_table(const Tally& t) {
  say("Result table:");
  char head[128];
  std::snprintf(head, sizeof head, "  %-14s  %11s  %11s  %5s", "ending", "engines 1+2", "engines 3+4", "draws");
  say(head);
  for (int e = 0; e < ENDINGS; ++e) {
    const int total = t.wins[0][e] + t.wins[1][e] + t.draws[e];
    if (total == 0) continue;
    char row[128];
    std::snprintf(row, sizeof row, "  %-14s  %11d  %11d  %5d", ending_name(static_cast<Ending>(e)), t.wins[0][e],
                  t.wins[1][e], t.draws[e]);
    say(row);
  }
  char row[128];
  std::snprintf(row, sizeof row, "  %-14s  %11s  %11s  %5d", "aborted", "", "", t.aborted);
  if (t.aborted) say(row);
}

// In a record a tab separates fields and a newline ends a line, so neither may appear raw inside
// free text. The backslash is doubled to keep the change reversible.
void escape_into(std::string& out, const std::string& s) {
  for (char c : s) {
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\t') out += "\\t";
    else out += c;
  }
}

// After a backslash, n and t become newline and tab, and another character stands for itself,
// which undoes the doubled backslash. A single backslash at the very end is kept.
std::string unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      const char c = s[++i];
      out += c == 'n' ? '\n' : c == 't' ? '\t' : c;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Splits at the raw tabs first and unescapes each field afterwards; the other order would turn an
// escaped tab into a separator. Empty fields are kept, so the field counts are exact, and even an
// empty line yields one field, which makes f[0] valid for callers.
std::vector<std::string> split_tabs(const std::string& line) {
  std::vector<std::string> f;
  size_t start = 0;
  for (;;) {
    size_t tab = line.find('\t', start);
    f.push_back(unescape(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start)));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  return f;
}

// What a finished game does in the main process.
struct Reporter {
  // opt and pgn are borrowed: both must outlive the reporter, and run_match closes the file.
  const Options& opt;
  FILE* pgn;
  Tally tally;
  bool progress_shown = false;

  // The progress text goes first, since the lines that follow may land on the same terminal line.
  // The PGN is flushed after each game, so a later crash of the runner does not take finished
  // games with it. The score line needs the game in the tally already.
  void game(const GameRecord& r) {
    clear_progress();
    const std::string text = game_pgn(r, opt.event);
    std::fputs(text.c_str(), pgn);
    std::fflush(pgn);
    tally.add(r);
    say(game_line(r));
    say(score_line(tally, opt.games));
  }
  void progress(const std::string& text) {
    // The carriage return writes over the previous text, and the three blanks cover what a
    // slightly longer one left behind.
    std::fprintf(stderr, "\r%s   ", text.c_str());
    progress_shown = true;
  }
  void clear_progress() {
    if (!progress_shown) return;
    std::fputs("\r\033[K", stderr);
    progress_shown = false;
  }
};

// Plays rounds first, first + step, ... on one slot; reports each game.
bool play_rounds(const Options& opt, int slot_index, int first, int step, LogFile& log,
                 const std::function<void(const GameRecord&)>& done,
                 const std::function<void(const std::string&)>& progress, std::string& error) {
  const std::string dir = opt.dir + "/slot" + std::to_string(slot_index + 1);
  // The log callback holds a reference to log, so the log must outlive the slot. With logging off
  // the slot gets an empty function.
  Slot slot(slot_index, opt.settings, opt.engines, dir,
            log.on() ? LogFn([&log, slot_index](int e, char d, const std::string& t) { log.line(slot_index + 1, e, d, t); })
                     : LogFn());
  slot.stop_flag = &g_stop;
  slot.progress = progress;
  // The step shares out the rounds without any talk between workers: with three of them, the first
  // plays 1, 4, 7 and the second 2, 5, 8.
  for (int round = first; round <= opt.games; round += step) {
    GameRecord rec;
    if (!slot.play(round, rec, error)) {
      slot.shutdown();
      return false;
    }
    done(rec);  // an interrupted game too, recorded as aborted
    // Tested after done(), so the game that was cut short is still reported before the slot's
    // engines are ended.
    if (g_stop) {
      error = "interrupted";
      slot.shutdown();
      return false;
    }
  }
  slot.shutdown();
  return true;
}

// Returns the exit status: 0 when every worker ended well, 130 after a stop signal, otherwise 1.
// Each child plays its share of the rounds and never returns from here; the parent collects
// records from all pipes until each is closed, then reaps the children.
int run_workers(const Options& opt, int workers, LogFile& log, Reporter& rep) {
  struct Worker {
    pid_t pid;
    int fd;
    std::string buf;
    bool open;
  };
  std::vector<Worker> ws;
  std::string fatal;
  for (int k = 0; k < workers; ++k) {
    int p[2];
    // Close-on-exec matters here: an engine holding a copy of the write end would keep the pipe
    // open after its worker died, and the parent would wait for an end of file that does not come.
    if (pipe2(p, O_CLOEXEC) != 0) {
      fatal = std::string("pipe: ") + std::strerror(errno);
      break;
    }
    // Text still in the buffers at the fork would be copied into the child and could be printed
    // twice.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid < 0) {
      fatal = std::string("fork: ") + std::strerror(errno);
      close(p[0]);
      close(p[1]);
      break;
    }
    if (pid == 0) {
      close(p[0]);
      for (const Worker& w : ws) close(w.fd);
      // A pipe may take only part of a long record, so the rest is sent in further rounds. EINTR
      // is retried, as a stop signal can arrive in the middle of a write.
      auto send = [&](const std::string& s) {
        size_t off = 0;
        while (off < s.size()) {
          ssize_t n = write(p[1], s.data() + off, s.size() - off);
          if (n < 0 && errno == EINTR) continue;
          if (n <= 0) return;
          off += static_cast<size_t>(n);
        }
      };
      std::string error;
      const bool ok = play_rounds(opt, k, k + 1, workers, log,
                                  [&](const GameRecord& r) { send(serialize_record(r)); }, nullptr, error);
      if (!ok) {
        // The message is escaped to stay on one line, since the parent reads it up to the first
        // newline.
        std::string msg = "fatal\t";
        escape_into(msg, error);
        send(msg + "\n");
      }
      close(p[1]);
      // _exit skips the destructors and stdio buffers copied from the parent, which remain the
      // parent's to handle.
      _exit(ok ? 0 : 1);
    }
    // The parent must drop its write end, or the read end would never report end of file. Doing it
    // before the next fork also keeps it out of later workers.
    close(p[1]);
    ws.push_back({pid, p[0], "", true});
  }
  bool stopping = !fatal.empty();
  for (;;) {
    if ((g_stop || !fatal.empty()) && !stopping) {
      stopping = true;
      // SIGTERM runs the handler the worker inherited: it sets the worker's own g_stop, so the
      // current game comes back as aborted and the engines are shut down. No child has been reaped
      // yet, so the pids are still theirs.
      for (const Worker& w : ws) kill(w.pid, SIGTERM);
    }
    std::vector<pollfd> fds;
    // Closed workers are left out of fds, so idx leads back to ws: with workers 0 and 2 open,
    // fds[1] belongs to ws[2].
    std::vector<size_t> idx;
    for (size_t i = 0; i < ws.size(); ++i)
      if (ws[i].open) {
        fds.push_back({ws[i].fd, POLLIN, 0});
        idx.push_back(i);
      }
    if (fds.empty()) break;
    // Covers both a timeout and an interrupted call. The one-second limit bounds how late a signal
    // is noticed that arrives just before poll starts.
    if (poll(fds.data(), fds.size(), 1000) <= 0) continue;
    for (size_t j = 0; j < fds.size(); ++j) {
      if (!fds[j].revents) continue;
      Worker& w = ws[idx[j]];
      char buf[65536];
      // A hang-up also sets revents, and read then returns what is left in the pipe before it
      // returns 0. A worker's last record is therefore not lost when it exits.
      ssize_t n = read(w.fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        w.open = false;
        close(w.fd);
        continue;
      }
      w.buf.append(buf, static_cast<size_t>(n));
      // One read can bring part of a record or several at once, so complete messages are taken
      // from the front of the buffer and the remainder waits for more data.
      for (;;) {
        if (w.buf.rfind("fatal\t", 0) == 0) {
          size_t nl = w.buf.find('\n');
          if (nl == std::string::npos) break;
          // The first failure is the one kept. 6 is the length of "fatal" and its tab, so a
          // newline at position 17 leaves 11 characters of text.
          if (fatal.empty()) fatal = unescape(w.buf.substr(6, nl - 6));
          w.buf.erase(0, nl + 1);
          continue;
        }
        // Escaping leaves no raw newline inside a field, so this pattern matches nothing but the
        // closing line. The 5 added below is its length, which keeps "end" in the text handed to
        // deserialize_record.
        size_t end = w.buf.find("\nend\n");
        if (end == std::string::npos) break;
        GameRecord rec;
        if (deserialize_record(w.buf.substr(0, end + 5), rec))
          rep.game(rec);
        else if (fatal.empty())
          fatal = "a worker sent a game record that cannot be read";
        // Done for an unreadable record too, or the loop would meet the same text again.
        w.buf.erase(0, end + 5);
      }
    }
  }
  bool all_ok = true;
  for (const Worker& w : ws) {
    int status = 0;
    while (waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A worker ended by a signal has no exit status and counts as failed, even if it sent no fatal
    // line.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) all_ok = false;
  }
  if (!fatal.empty() || g_stop || !all_ok) {
    std::fprintf(stderr, "bughouse-match: %s\n", fatal.empty() ? (g_stop ? "interrupted" : "a worker failed") : fatal.c_str());
    // 130 follows the shell's habit of 128 plus the number of SIGINT, and is used for each of the
    // stop signals. It takes precedence even when a fatal message was printed.
    return g_stop ? 130 : 1;
  }
  return 0;
}

}  // namespace

const char* usage_text() {
  return "usage: bughouse-match [options]\n"
         "  --engine CMD [SETTING ...]\n"
         "                       an engine's command line (up to four times, engines 1 to 4;\n"
         "                       1 and 2 are partners, 3 and 4 are partners); default: the\n"
         "                       quarlo program beside bughouse-match. Settings after it:\n"
         "                       name=TEXT, option.NAME=VALUE (an option the engine\n"
         "                       announces; quote a NAME with blanks), file=PATH (copied\n"
         "                       into its working directory before every start)\n"
         "  --games N            games to play (default 2); colours change every game\n"
         "  --tc BASE[+INC]      base time in minutes or M:SS, increment in seconds (default 2+0)\n"
         "  --seed N             seed of the runner's random choices (default: the time)\n"
         "  --random-plies N     quiet random opening plies on each board (default 0)\n"
         "  --concurrency N      games played at the same time (default 1)\n"
         "  --ponder             let the engines ponder (default: \"easy\" is sent)\n"
         "  --mate-rule RULE     engine: mate when the side in check has no legal move with\n"
         "                       its hand (default); server: a check that a drop could block\n"
         "                       is no mate\n"
         "  --max-moves N        moves per board before a draw is adjudicated (default 200)\n"
         "  --timeout S          seconds an engine on move may stay silent (default 30 plus\n"
         "                       a tenth of the base time plus twice the increment)\n"
         "  --feature-timeout S  seconds to wait for an engine's features (default 5)\n"
         "  --dir DIR            engines' working directories: DIR/slotK/engineN\n"
         "                       (default bughouse-match.d)\n"
         "  --pgn FILE           bughouse PGN of the games, appended (default match.pgn)\n"
         "  --log FILE           every line to and from the engines\n"
         "  --event TEXT         Event tag of the PGN\n"
         "  --check-pgn FILE     read a bughouse PGN file back and replay its games\n"
         "  --help               this text\n";
}

// Fills opt from left to right, so a repeated option overrides the earlier one, except --engine,
// which takes the next place. Defaults that depend on other options are set after the loop. On
// false, error says why and opt may be half filled.
bool parse_options(int argc, char** argv, Options& opt, std::string& error) {
  int engines = 0;
  opt.settings.seed = static_cast<uint64_t>(std::time(nullptr));
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Moves i on, so the loop does not read the value as an option. Whatever follows is taken,
    // even if it begins with dashes.
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) {
        error = a + " needs a value";
        return nullptr;
      }
      return argv[++i];
    };
    long long n = 0;
    double secs = 0;
    auto bad = [&](const char* what) {
      error = what;
      return false;
    };
    if (a == "--help" || a == "-h") {
      opt.help = true;
    } else if (a == "--ponder") {
      opt.settings.ponder = true;
    } else if (a == "--engine") {
      const char* v = value();
      if (!v) return false;
      // Must come before the indexing below, as opt.engines has a place for each seat and no more.
      if (engines >= SEATS) {
        error = "at most four engines";
        return false;
      }
      EngineSpec& spec = opt.engines[engines];
      spec.command = v;
      if (!split_command(v, spec.argv, error)) return false;
      // The key=value words after the command are its settings.
      while (i + 1 < argc && looks_like_setting(argv[i + 1]))
        if (!add_engine_setting(argv[++i], spec, error)) return false;
      ++engines;
    } else if (a == "--games") {
      const char* v = value();
      if (!v) return false;
      if (!read_int(v, 1, 1000000, n)) return bad("--games needs a number from 1");
      opt.games = static_cast<int>(n);
    } else if (a == "--tc") {
      const char* v = value();
      if (!v) return false;
      if (!read_tc(v, opt.settings.base_ms, opt.settings.inc_ms)) {
        error = std::string("bad time control ") + v + " (minutes or M:SS, then +increment in seconds)";
        return false;
      }
    } else if (a == "--seed") {
      const char* v = value();
      if (!v) return false;
      if (!read_int(v, 0, (1LL << 62), n)) return bad("--seed needs a number");
      opt.settings.seed = static_cast<uint64_t>(n);
      opt.seed_given = true;
    } else if (a == "--random-plies") {
      const char* v = value();
      if (!v) return false;
      if (!read_int(v, 0, 40, n)) return bad("--random-plies needs 0 to 40");
      opt.settings.random_plies = static_cast<int>(n);
    } else if (a == "--concurrency") {
      const char* v = value();
      if (!v) return false;
      if (!read_int(v, 1, 64, n)) return bad("--concurrency needs 1 to 64");
      opt.concurrency = static_cast<int>(n);
    } else if (a == "--mate-rule") {
      const char* v = value();
      if (!v) return false;
      if (std::strcmp(v, "engine") == 0) opt.settings.mate_rule = MateRule::engine;
      else if (std::strcmp(v, "server") == 0) opt.settings.mate_rule = MateRule::server;
      else {
        error = "--mate-rule is engine or server";
        return false;
      }
    } else if (a == "--max-moves") {
      const char* v = value();
      if (!v) return false;
      if (!read_int(v, 1, 100000, n)) return bad("--max-moves needs a number from 1");
      opt.settings.max_moves = static_cast<int>(n);
    } else if (a == "--timeout") {
      const char* v = value();
      if (!v) return false;
      if (!read_seconds(v, 0.1, 86400, secs)) return bad("--timeout needs seconds");
      opt.settings.timeout_ms = static_cast<int64_t>(secs * 1000);
      opt.timeout_given = true;
    } else if (a == "--feature-timeout") {
      const char* v = value();
      if (!v) return false;
      if (!read_seconds(v, 0, 3600, secs)) return bad("--feature-timeout needs seconds");
      opt.settings.feature_timeout_ms = static_cast<int64_t>(secs * 1000);
    } else if (a == "--dir" || a == "--pgn" || a == "--log" || a == "--check-pgn" || a == "--event") {
      const char* v = value();
      if (!v) return false;
      // Elsewhere an empty text means "not given": LogFile::open then logs nothing and main skips
      // the PGN check. An empty argument is refused so that it does not silently switch the option
      // off.
      if (!*v) {
        error = a + " needs a value";
        return false;
      }
      if (a == "--dir") opt.dir = v;
      else if (a == "--pgn") opt.pgn = v;
      else if (a == "--log") opt.log = v;
      else if (a == "--check-pgn") opt.check_pgn = v;
      else opt.event = v;
    } else {
      error = "unknown option " + a;
      return false;
    }
  }
  // Has to wait until all options are read, because --tc may follow. For 2+12 this is 30000 +
  // 12000 + 24000 = 66000 ms.
  if (!opt.timeout_given)
    opt.settings.timeout_ms = 30000 + opt.settings.base_ms / 10 + 2 * opt.settings.inc_ms;
  // Engines not given are Quarlo, from beside this program.
  const std::string quarlo = program_directory() + "/quarlo";
  for (int i = engines; i < SEATS; ++i) {
    opt.engines[i] = EngineSpec{};
    opt.engines[i].argv = {quarlo};
    opt.engines[i].command = quarlo;
  }
  // Engines have working directories of their own, where a relative path would lead elsewhere. A
  // bare name without a slash is left as it is. Every engine needs at least one word in argv by
  // now.
  for (auto& e : opt.engines)
    if (e.argv[0].find('/') != std::string::npos) e.argv[0] = absolute_path(e.argv[0]);
  return true;
}

// Writes a head line, one line per seat in seat order, one per move in game order, and "end".
// deserialize_record reads fields by position and checks their number, so a new field means
// changing both functions and the count there.
std::string serialize_record(const GameRecord& r) {
  std::string s = "game\t" + std::to_string(r.round) + "\t";
  escape_into(s, r.date);
  s += "\t";
  escape_into(s, r.time);
  s += "\t" + std::to_string(static_cast<int>(r.outcome)) + "\t" + std::to_string(static_cast<int>(r.ending)) + "\t";
  escape_into(s, r.reason);
  s += "\t" + std::to_string(r.plies[0]) + "\t" + std::to_string(r.plies[1]) + "\t" + std::to_string(r.base_ms) +
       "\t" + std::to_string(r.inc_ms) + "\t" + std::to_string(r.duration_ms) + "\t" +
       std::to_string(r.runner_cpu_us) + "\n";
  for (int seat = 0; seat < SEATS; ++seat) {
    s += "seat\t" + std::to_string(r.engine_of_seat[seat]) + "\t";
    escape_into(s, r.names[seat]);
    s += "\n";
  }
  for (const MoveRecord& m : r.moves) {
    s += "move\t" + std::to_string(m.board) + "\t" + std::to_string(m.side) + "\t" + std::to_string(m.number) + "\t" +
         std::to_string(m.clock_ms) + "\t" + std::to_string(m.at_ms) + "\t";
    escape_into(s, m.san);
    s += "\n";
  }
  return s + "end\n";
}

// The reverse of serialize_record. A line of unknown kind or with a wrong field count fails the
// whole record, and r may be partly filled by then, so the caller must drop it on false.
bool deserialize_record(const std::string& text, GameRecord& r) {
  std::istringstream in(text);
  std::string line;
  int seat = 0;
  bool head = false, end = false;
  auto num = [](const std::string& t, long long& v) { return read_int(t.c_str(), -(1LL << 62), 1LL << 62, v); };
  while (std::getline(in, line)) {
    const std::vector<std::string> f = split_tabs(line);
    long long v[8];
    if (f[0] == "game" && f.size() == 13) {
      if (!num(f[1], v[0]) || !num(f[4], v[1]) || !num(f[5], v[2]) || !num(f[7], v[3]) || !num(f[8], v[4]))
        return false;
      // The ranges are checked before the casts because Tally::add uses the ending as an array
      // index. 3 is Outcome::aborted, the last one.
      if (v[1] < 0 || v[1] > 3 || v[2] < 0 || v[2] >= ENDINGS) return false;
      r.round = static_cast<int>(v[0]);
      r.date = f[2];
      r.time = f[3];
      r.outcome = static_cast<Outcome>(v[1]);
      r.ending = static_cast<Ending>(v[2]);
      r.reason = f[6];
      r.plies = {static_cast<int>(v[3]), static_cast<int>(v[4])};
      if (!num(f[9], v[5]) || !num(f[10], v[6]) || !num(f[11], v[7])) return false;
      r.base_ms = v[5];
      r.inc_ms = v[6];
      r.duration_ms = v[7];
      // v has eight places, all used by now, so the first is taken again; its round number has
      // already been stored.
      if (!num(f[12], v[0])) return false;
      r.runner_cpu_us = v[0];
      head = true;
    } else if (f[0] == "seat" && f.size() == 3 && seat < SEATS) {
      if (!num(f[1], v[0])) return false;
      r.engine_of_seat[seat] = static_cast<int>(v[0]);
      // The seat lines carry no seat number: their order decides. A fifth one fails the condition
      // above and ends in the refusing branch.
      r.names[seat++] = f[2];
    } else if (f[0] == "move" && f.size() == 7) {
      MoveRecord m;
      for (int k = 0; k < 5; ++k)
        if (!num(f[1 + k], v[k])) return false;
      if (v[0] < 0 || v[0] > 1 || v[1] < 0 || v[1] > 1) return false;
      m.board = static_cast<int>(v[0]);
      m.side = static_cast<int>(v[1]);
      m.number = static_cast<int>(v[2]);
      m.clock_ms = v[3];
      m.at_ms = v[4];
      m.san = f[6];
      r.moves.push_back(m);
    } else if (f[0] == "end") {
      end = true;
    } else {
      return false;
    }
  }
  // Moves are not required, as a game can be aborted before the first one.
  return head && end && seat == SEATS;
}

// Checks what can fail cheaply (programs, directory, PGN file, log) before an engine starts.
// Signal handlers and position_code_init come first, so forked workers inherit both. Returns 0, 1
// on failure or 130 when interrupted.
int run_match(const Options& opt) {
  install_signals();
  position_code_init();
  std::string error;
  for (const auto& e : opt.engines) {
    // A name without a slash is not tested, since access would look for it in the current
    // directory.
    if (e.argv[0].find('/') != std::string::npos && access(e.argv[0].c_str(), X_OK) != 0) {
      std::fprintf(stderr, "bughouse-match: cannot run %s: %s\n", e.argv[0].c_str(), std::strerror(errno));
      return 1;
    }
  }
  if (!make_directories(opt.dir, error)) {
    std::fprintf(stderr, "bughouse-match: %s\n", error.c_str());
    return 1;
  }
  FILE* pgn = std::fopen(opt.pgn.c_str(), "a");
  if (!pgn) {
    std::fprintf(stderr, "bughouse-match: cannot write %s: %s\n", opt.pgn.c_str(), std::strerror(errno));
    return 1;
  }
  LogFile log;
  if (!log.open(opt.log, error)) {
    std::fprintf(stderr, "bughouse-match: %s\n", error.c_str());
    std::fclose(pgn);
    return 1;
  }
  // A worker beyond the number of games would have nothing to play: concurrency 4 with 2 games
  // gives 2.
  const int workers = std::min(opt.concurrency, opt.games);
  say("bughouse-match: " + std::to_string(opt.games) + (opt.games == 1 ? " game" : " games") + " at " +
      level_command(opt.settings.base_ms, opt.settings.inc_ms).substr(6) + " (level), seed " +
      std::to_string(opt.settings.seed) + ", concurrency " + std::to_string(workers));
  for (int i = 0; i < SEATS; ++i) {
    say("Engine " + std::to_string(i + 1) + ": " + opt.engines[i].text());
  }
  Reporter rep{opt, pgn, {}, false};
  const int64_t start = now_ms();
  int status = 0;
  if (workers <= 1) {
    // Progress goes to stderr, so that is the stream tested; redirected to a file it would fill it
    // with carriage returns.
    const bool tty = isatty(2);
    const bool ok = play_rounds(
        opt, 0, 1, 1, log, [&](const GameRecord& r) { rep.game(r); },
        tty ? std::function<void(const std::string&)>([&](const std::string& t) { rep.progress(t); }) : nullptr,
        error);
    rep.clear_progress();
    if (!ok) {
      std::fprintf(stderr, "bughouse-match: %s\n", error.c_str());
      status = g_stop ? 130 : 1;
    }
  } else {
    status = run_workers(opt, workers, log, rep);
  }
  std::fclose(pgn);
  const Tally& t = rep.tally;
  // The summary also appears after an interrupted match, for the games reported until then.
  if (t.games > 0) {
    say("Match: " + std::to_string(t.games) + (t.games == 1 ? " game" : " games") + ", engines 1+2 " + fmt("%.1f", t.points[0]) + " - " +
        fmt("%.1f", t.points[1]) + " engines 3+4");
    print_table(t);
    // Ten games in 150000 ms are 2.5 minutes and give 4.00 games per minute. The tiny substitute
    // below avoids a division by zero.
    const double minutes = (now_ms() - start) / 60000.0;
    say("Speed: " + fmt("%.2f", t.games / (minutes > 0 ? minutes : 1e-9)) + " games per minute; runner " +
        fmt("%.1f", t.moves ? static_cast<double>(t.runner_cpu_us) / static_cast<double>(t.moves) : 0.0) +
        " us of processor time per move over " + std::to_string(t.moves) + " moves");
  }
  return status;
}

// Errors of reading and of replaying go into one list, so a bad game does not keep the later ones
// from being checked. replay_game returns an empty text for a game without errors. The result is 0
// only when the list stays empty.
int check_pgn_file(const std::string& path) {
  position_code_init();
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "bughouse-match: cannot read %s\n", path.c_str());
    return 1;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  std::vector<std::string> errors;
  const std::vector<PgnGame> games = read_pgn(ss.str(), errors);
  long long moves = 0;
  for (size_t g = 0; g < games.size(); ++g) {
    moves += static_cast<long long>(games[g].moves.size());
    const std::string e = replay_game(games[g]);
    if (!e.empty()) errors.push_back("game " + std::to_string(g + 1) + ": " + e);
  }
  for (const std::string& e : errors) std::fprintf(stderr, "%s: %s\n", path.c_str(), e.c_str());
  say(path + ": " + std::to_string(games.size()) + " games, " + std::to_string(moves) + " moves, " +
      (errors.empty() ? std::string("all legal") : std::to_string(errors.size()) + " errors"));
  return errors.empty() ? 0 : 1;
}

}  // namespace quarlo::match
