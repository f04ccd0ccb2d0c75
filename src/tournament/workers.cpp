#include "tournament/workers.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engines/process.h"
#include "game/record_text.h"
#include "util/files.h"

namespace quarlo::match {

// Of a type that a signal handler may write. Each forked worker has its own copy, so a signal that
// reaches the parent alone has to be passed on.
volatile std::sig_atomic_t g_stop = 0;

namespace {

constexpr int64_t ORPHAN_GRACE_MS = 300;
// The live feed's pipe holds many moments, so that a main process busy
// writing a report does not make the feed drop one; a line longer than
// this is no moment of ours.
constexpr int LIVE_PIPE_BYTES = 1 << 20;
constexpr size_t LIVE_LINE_LIMIT = 16 << 20;

void on_stop_signal(int) { g_stop = 1; }

// The returned function keeps a reference to the log, which must outlive the slot using it. Slots
// count from 0 here and from 1 in the log.
LogFn log_fn(LogFile& log, int slot_index) {
  if (!log.on()) return LogFn();
  return [&log, slot_index](int e, char d, const std::string& t) { log.line(slot_index + 1, e, d, t); };
}

// A worker: plays the games it is sent ("job PAIR GAME ATTEMPT" lines)
// until its input ends, and reports each one; with live_fd, every moment
// of its games goes there as a line of JSON.
[[noreturn]] void worker_main(const Options& opt, const MatchRun& match, int slot_index, int jobs_fd, int report_fd,
                              int live_fd, LogFile& log, pid_t runner) {
  // The runner's end, however it comes, is this worker's stop: a signal
  // when it dies, and its closed pipe.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != runner) g_stop = 1;
  Slot slot(slot_index, opt.settings, all_engines(opt), opt.dir + "/slot" + std::to_string(slot_index + 1),
            log_fn(log, slot_index));
  slot.stop_flag = &g_stop;
  slot.hangup_fd = report_fd;
  LivePipe live(live_fd);
  if (live_fd >= 0) slot.live = LiveFeed(slot_index, [&live](std::string line) { live.push(std::move(line)); });
  FILE* jobs = fdopen(jobs_fd, "r");
  char line[256];
  bool ok = true;
  std::string error;
  while (!g_stop && jobs && std::fgets(line, sizeof line, jobs)) {
    long long pair = 0;
    int game = 0, attempt = 0;
    if (std::sscanf(line, "job %lld %d %d", &pair, &game, &attempt) != 3) continue;
    GameRecord rec;
    if (!slot.play(match.job_for({pair, game, attempt}), rec, error)) {
      ok = false;
      break;
    }
    if (!util::write_all(report_fd, serialize_record(rec))) break;
    if (!log.check(error)) {
      ok = false;
      break;
    }
  }
  if (!ok) {
    std::string msg = "fatal\t";
    escape_into(msg, error);
    util::write_all(report_fd, msg + "\n");
  }
  // Nobody waits for an orphan's engines to save anything: they get a
  // moment, not the full grace.
  if (getppid() != runner) slot.shutdown(ORPHAN_GRACE_MS);
  else slot.shutdown();
  _exit(ok ? 0 : 1);
}

}  // namespace

int run_in_process(const Options& opt, MatchRun& match, LogFile& log) {
  std::string error;
  Slot slot(0, opt.settings, all_engines(opt), opt.dir + "/slot1", log_fn(log, 0));
  slot.stop_flag = &g_stop;
  if (Watch* w = match.watch()) {
    slot.live = LiveFeed(0, [w](std::string game) { w->moment(0, std::move(game)); });
    w->start();
  }
  if (isatty(2)) slot.progress = [&](const std::string& t) { match.progress(t); };
  int status = 0;
  Job job;
  while (!g_stop && match.schedule().next(job)) {
    GameRecord rec;
    if (!slot.play(match.job_for(job), rec, error)) {
      status = 1;
      break;
    }
    if (!match.game_done(rec, error) || !log.check(error)) {  // an interrupted game too, recorded as aborted
      status = 1;
      break;
    }
  }
  match.clear_progress();
  slot.shutdown();
  if (status == 0 && g_stop) {
    error = "interrupted";
    status = 130;
  }
  if (status) std::fprintf(stderr, "bughouse-match: %s\n", error.c_str());
  return status;
}

int run_workers(const Options& opt, MatchRun& match, int workers, LogFile& log) {
  struct Worker {
    pid_t pid;
    int jobs;    // to the worker, -1 once closed
    int report;  // from the worker, -1 at its end
    std::string buf;
    bool busy;
    int live;    // its moments (--serve), or -1
    std::string live_buf;
    bool live_skip;  // the rest of an overlong line goes unread
  };
  Watch* const watch = match.watch();
  std::vector<Worker> ws;
  std::string fatal;
  const pid_t runner = getpid();
  for (int k = 0; k < workers; ++k) {
    int to[2], from[2], live[2] = {-1, -1};
    if (pipe2(to, O_CLOEXEC) != 0) {
      fatal = std::string("pipe: ") + std::strerror(errno);
      break;
    }
    if (pipe2(from, O_CLOEXEC) != 0) {
      fatal = std::string("pipe: ") + std::strerror(errno);
      close(to[0]);
      close(to[1]);
      break;
    }
    if (watch && pipe2(live, O_CLOEXEC) != 0) {
      fatal = std::string("pipe: ") + std::strerror(errno);
      for (int fd : {to[0], to[1], from[0], from[1]}) close(fd);
      break;
    }
    if (watch) {
      // The worker never waits on the feed: what cannot go now gives way.
      fcntl(live[1], F_SETFL, fcntl(live[1], F_GETFL) | O_NONBLOCK);
      fcntl(live[1], F_SETPIPE_SZ, LIVE_PIPE_BYTES);  // as large as the system allows, else as it is
    }
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid < 0) {
      fatal = std::string("fork: ") + std::strerror(errno);
      for (int fd : {to[0], to[1], from[0], from[1], live[0], live[1]})
        if (fd >= 0) close(fd);
      break;
    }
    if (pid == 0) {
      close(to[1]);
      close(from[0]);
      if (live[0] >= 0) close(live[0]);
      for (const Worker& w : ws) {
        if (w.jobs >= 0) close(w.jobs);
        if (w.report >= 0) close(w.report);
        if (w.live >= 0) close(w.live);
      }
      if (watch) close(watch->listen_fd());
      worker_main(opt, match, k, to[0], from[1], live[1], log, runner);
    }
    close(to[0]);
    close(from[1]);
    if (live[1] >= 0) close(live[1]);
    ws.push_back({pid, to[1], from[0], "", false, live[0], "", false});
  }
  // Every worker is forked: the server's thread may start.
  if (watch) watch->start();
  bool stopping = !fatal.empty();
  for (;;) {
    if ((g_stop || !fatal.empty()) && !stopping) {
      stopping = true;
      match.schedule().stop();
      for (const Worker& w : ws) kill(w.pid, SIGTERM);
    }
    // Hand out games; a worker with nothing more to come is let go.
    for (Worker& w : ws) {
      if (w.busy || w.jobs < 0) continue;
      Job job;
      if (!stopping && match.schedule().next(job)) {
        const std::string line = "job " + std::to_string(job.pair) + " " + std::to_string(job.game) + " " +
                                 std::to_string(job.attempt) + "\n";
        if (util::write_all(w.jobs, line)) {
          w.busy = true;
          continue;
        }
      }
      if (stopping || match.schedule().finished() || match.schedule().stopped()) {
        close(w.jobs);
        w.jobs = -1;
      }
    }
    std::vector<pollfd> fds;
    std::vector<size_t> idx;
    for (size_t i = 0; i < ws.size(); ++i)
      if (ws[i].report >= 0) {
        fds.push_back({ws[i].report, POLLIN, 0});
        idx.push_back(i);
      }
    if (fds.empty()) break;
    const size_t reports = fds.size();
    for (size_t i = 0; i < ws.size(); ++i)
      if (ws[i].live >= 0) {
        fds.push_back({ws[i].live, POLLIN, 0});
        idx.push_back(i);
      }
    if (poll(fds.data(), fds.size(), 1000) <= 0) continue;
    for (size_t j = reports; j < fds.size(); ++j) {
      if (!fds[j].revents) continue;
      Worker& w = ws[idx[j]];
      char buf[65536];
      const ssize_t n = read(w.live, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        close(w.live);
        w.live = -1;
        continue;
      }
      w.live_buf.append(buf, static_cast<size_t>(n));
      size_t at = 0, nl;
      while ((nl = w.live_buf.find('\n', at)) != std::string::npos) {
        if (!w.live_skip) watch->moment(static_cast<int>(idx[j]), w.live_buf.substr(at, nl - at));
        w.live_skip = false;
        at = nl + 1;
      }
      w.live_buf.erase(0, at);
      if (w.live_buf.size() > LIVE_LINE_LIMIT) {
        w.live_buf.clear();
        w.live_skip = true;
      }
    }
    for (size_t j = 0; j < reports; ++j) {
      if (!fds[j].revents) continue;
      Worker& w = ws[idx[j]];
      char buf[65536];
      ssize_t n = read(w.report, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        close(w.report);
        w.report = -1;
        if (w.jobs >= 0) close(w.jobs);
        w.jobs = -1;
        // Its game would never come back: the match cannot end well.
        if (w.busy && fatal.empty() && !g_stop) fatal = "a worker ended during a game";
        continue;
      }
      w.buf.append(buf, static_cast<size_t>(n));
      for (;;) {
        if (w.buf.rfind("fatal\t", 0) == 0) {
          size_t nl = w.buf.find('\n');
          if (nl == std::string::npos) break;
          if (fatal.empty()) fatal = unescape(w.buf.substr(6, nl - 6));
          w.buf.erase(0, nl + 1);
          continue;
        }
        size_t end = w.buf.find("\nend\n");
        if (end == std::string::npos) break;
        GameRecord rec;
        std::string error;
        if (!deserialize_record(w.buf.substr(0, end + 5), rec)) {
          if (fatal.empty()) fatal = "a worker sent a game record that cannot be read";
        } else if (!match.game_done(rec, error) && fatal.empty()) {
          fatal = error;
        }
        w.busy = false;
        w.buf.erase(0, end + 5);
      }
    }
  }
  bool all_ok = true;
  for (Worker& w : ws)
    if (w.live >= 0) close(w.live);
  for (const Worker& w : ws) {
    int status = 0;
    while (waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) all_ok = false;
  }
  if (!fatal.empty() || g_stop || !all_ok) {
    std::fprintf(stderr, "bughouse-match: %s\n",
                 fatal.empty() ? (g_stop ? "interrupted" : "a worker failed") : fatal.c_str());
    return fatal.empty() && g_stop ? 130 : 1;
  }
  return 0;
}

void install_signals() {
  // With no SA_RESTART flag, a blocked read or poll returns when a signal comes, so the loops get
  // to see g_stop.
  struct sigaction sa {};
  sa.sa_handler = on_stop_signal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);
  // Writing to a pipe whose reader has gone then fails with an error instead of killing the
  // process.
  signal(SIGPIPE, SIG_IGN);
}

}  // namespace quarlo::match
