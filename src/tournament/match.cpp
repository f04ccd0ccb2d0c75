#include "tournament/match.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "pgn/openings.h"
#include "pgn/pgn.h"
#include "engines/process.h"
#include "game/record_text.h"
#include "tournament/results.h"

namespace quarlo::match {

namespace {

volatile std::sig_atomic_t g_stop = 0;
void on_stop_signal(int) { g_stop = 1; }

void install_signals() {
  struct sigaction sa {};
  sa.sa_handler = on_stop_signal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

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

class LogFile {
 public:
  bool open(const std::string& path, std::string& error) {
    if (path.empty()) return true;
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

std::string outcome_text(const GameRecord& r) {
  switch (r.outcome) {
    case Outcome::team1: return "team 1 (WhiteA+BlackB) wins";
    case Outcome::team2: return "team 2 (BlackA+WhiteB) wins";
    case Outcome::draw: return "draw";
    case Outcome::aborted: return "aborted";
  }
  return "?";
}

// The teams of a match or a tournament and the pairings in which they meet.
struct Teams {
  std::vector<std::string> names;
  std::vector<Pairing> pairings;
  bool tournament = false;

  explicit Teams(const Options& opt)
      : names(team_names(opt)), pairings(make_pairings(static_cast<int>(opt.teams.size()), opt.kind)),
        tournament(opt.tournament) {}
  // From a saved state's settings.
  explicit Teams(const MatchState& st) {
    for (int t = 1; const std::string* name = st.setting("team" + std::to_string(t)); ++t) names.push_back(*name);
    const std::string* kind = st.setting("tournament");
    tournament = kind != nullptr;
    if (!tournament) names = {"engines 1+2", "engines 3+4"};
    pairings = make_pairings(static_cast<int>(names.size()),
                             kind && *kind == "gauntlet" ? TournamentKind::gauntlet : TournamentKind::round_robin);
  }
  int count() const { return static_cast<int>(pairings.size()); }
  const std::string& first(int k) const { return names[static_cast<size_t>(pairings[static_cast<size_t>(k)].first)]; }
  const std::string& second(int k) const {
    return names[static_cast<size_t>(pairings[static_cast<size_t>(k)].second)];
  }
  // "2: Quarlo vs Fairy-Stockfish"; empty in a match of four --engines.
  std::string label(int k) const {
    return tournament ? std::to_string(k + 1) + ": " + first(k) + " vs " + second(k) : std::string();
  }
  // The number (from 1) of engine 1 to 4 of a game of pairing k.
  int engine_number(int k, int role) const {
    const Pairing& p = pairings[static_cast<size_t>(k)];
    return role <= 2 ? 2 * p.first + role : 2 * p.second + role - 2;
  }
  std::array<int, SEATS> roles(int k) const {
    return {engine_number(k, 1) - 1, engine_number(k, 2) - 1, engine_number(k, 3) - 1, engine_number(k, 4) - 1};
  }
};

std::string game_line(const GameRecord& r, const Teams& teams) {
  auto e = [&](int seat) { return std::to_string(teams.engine_number(r.pairing, r.engine_of_seat[seat])); };
  std::string s = "Game " + r.round_text() + (teams.tournament ? " [" + r.pairing_label + "]" : std::string()) +
                  " (A: " + e(0) + "-" + e(1) + ", B: " + e(2) + "-" + e(3) + "): " + board_result(r.outcome, BOARD_A) + ", " +
                  outcome_text(r) + ": " + r.reason + " [" + std::to_string(r.plies[0]) + "+" +
                  std::to_string(r.plies[1]) + " plies, " + fmt("%.1f s]", r.duration_ms / 1000.0);
  if (!r.opening.empty()) s += " " + r.opening;
  return s;
}

std::string score_line(const Tally& t, long long total, const std::string& first, const std::string& second) {
  std::string s = "Score after " + std::to_string(t.games) + " of " + std::to_string(total) + " games: " + first + " " +
                  fmt("%.1f", t.points[0]) + " - " + fmt("%.1f", t.points[1]) + " " + second;
  long long draws = 0;
  for (long long d : t.draws) draws += d;
  s += " (" + std::to_string(draws) + " drawn, " + std::to_string(t.aborted) + " aborted)";
  return s;
}

// Partner messages by the seat that sent them: relayed to the partner /
// kept in the PGN.
void print_ptell_table(const Tally& t, const std::string& first, const std::string& second) {
  long long any = 0;
  for (int p = 0; p < 2; ++p)
    for (int seat = 0; seat < SEATS; ++seat) any += t.ptells_relayed[p][seat];
  if (!any) return;
  say("Partner messages (relayed / recorded):");
  char row[128];
  std::snprintf(row, sizeof row, "  %-14s  %15s  %15s", "seat", first.c_str(), second.c_str());
  say(row);
  for (int seat = 0; seat < SEATS; ++seat) {
    std::string cell[2];
    for (int p = 0; p < 2; ++p)
      cell[p] = std::to_string(t.ptells_relayed[p][seat]) + " / " + std::to_string(t.ptells_recorded[p][seat]);
    std::snprintf(row, sizeof row, "  %-14s  %15s  %15s", SEAT_NAME[seat], cell[0].c_str(), cell[1].c_str());
    say(row);
  }
}

void print_table(const Tally& t, const std::string& first = "engines 1+2", const std::string& second = "engines 3+4") {
  say("Result table:");
  char head[256];
  std::snprintf(head, sizeof head, "  %-14s  %11s  %11s  %5s", "ending", first.c_str(), second.c_str(), "draws");
  say(head);
  for (int e = 0; e < ENDINGS; ++e) {
    const long long total = t.wins[0][e] + t.wins[1][e] + t.draws[e];
    if (total == 0) continue;
    char row[128];
    std::snprintf(row, sizeof row, "  %-14s  %11lld  %11lld  %5lld", ending_name(static_cast<Ending>(e)),
                  t.wins[0][e], t.wins[1][e], t.draws[e]);
    say(row);
    if (static_cast<Ending>(e) != Ending::time) continue;
    // A flag that fell while the engine waited for pieces is another fault
    // than one that fell while it thought.
    std::snprintf(row, sizeof row, "    %-12s  %11lld  %11lld", "sitting", t.flags_sitting[0], t.flags_sitting[1]);
    say(row);
    std::snprintf(row, sizeof row, "    %-12s  %11lld  %11lld", "thinking", t.wins[0][e] - t.flags_sitting[0],
                  t.wins[1][e] - t.flags_sitting[1]);
    say(row);
  }
  char row[128];
  std::snprintf(row, sizeof row, "  %-14s  %11s  %11s  %5lld", "aborted", "", "", t.aborted);
  if (t.aborted) say(row);
  print_ptell_table(t, first, second);
}

std::string stats_line(const Counts& c, long long planned) { return pairs_line("engines 1+2", c, planned); }

// A tournament's standings: every pairing's statistics, the cross table
// and the ranking.
void print_standings(const Teams& teams, const std::vector<Counts>& counts, const std::vector<long long>& planned) {
  for (int k = 0; k < teams.count(); ++k)
    say("Pairing " + std::to_string(k + 1) + " (" + teams.first(k) + " vs " + teams.second(k) + "): " +
        pairs_line(teams.first(k), counts[static_cast<size_t>(k)], planned.empty() ? 0 : planned[static_cast<size_t>(k)]));
  say("Cross table (points of the row team against the column team):");
  for (const std::string& l : cross_table_lines(teams.names, teams.pairings, counts)) say(l);
  say("Ranking (Elo against the field):");
  for (const std::string& l : ranking_lines(teams.names, teams.pairings, counts)) say(l);
}

// The match as the main process keeps it: which games to hand out, what
// came back, the PGN and the state beside it.
class Match {
 public:
  Match(const Options& opt, const OpeningFile& openings, const OpeningPlan& plan, FILE* pgn)
      : opt_(opt),
        openings_(openings),
        plan_(plan),
        pgn_(pgn),
        teams_(opt),
        schedule_(static_cast<long long>(opt.games / 2) * teams_.count(), opt.shard, MAX_ATTEMPTS),
        state_path_(state_path_for(opt.pgn)),
        counts_(static_cast<size_t>(teams_.count())),
        tally_(static_cast<size_t>(teams_.count())),
        planned_(static_cast<size_t>(teams_.count())) {
    state_ = settings_state(opt, openings.hash);
    const long long all = static_cast<long long>(opt.games / 2) * teams_.count();
    for (long long g = opt.shard.on ? opt.shard.index : 0; g < all; g += opt.shard.on ? opt.shard.count : 1)
      ++planned_[static_cast<size_t>(pairing_of_pair(g, teams_.count()))];
  }

  // From a saved state: what has been counted, the PGN's length. False
  // when its pairings are not this run's.
  bool restore(const MatchState& saved) {
    if (saved.counts.size() != counts_.size()) return false;
    for (long long p : saved.done) schedule_.mark_done(p);
    for (long long p : saved.dropped) schedule_.mark_dropped(p);
    for (const PairSchedule::Half& h : saved.halves) schedule_.mark_half(h.pair, h.game, h.attempt, h.score);
    counts_ = saved.counts;
    tally_ = saved.tallies;
    decision_ = saved.decision;
    if (!decision_.empty()) schedule_.stop();
    return true;
  }

  PairSchedule& schedule() { return schedule_; }
  const Teams& teams() const { return teams_; }
  const std::vector<Counts>& counts() const { return counts_; }
  const std::vector<Tally>& tallies() const { return tally_; }
  const std::vector<long long>& planned() const { return planned_; }
  const std::string& decision() const { return decision_; }
  const std::vector<int32_t>& relay_us() const { return relay_us_; }

  bool save(std::string& error) {
    state_.pgn_length = pgn_length_;
    state_.counts = counts_;
    state_.tallies = tally_;
    state_.done = schedule_.done_pairs();
    state_.dropped = schedule_.dropped_pairs();
    state_.halves = schedule_.halves();
    state_.decision = decision_;
    return write_state(state_path_, state_, error);
  }
  void set_pgn_length(long long n) { pgn_length_ = n; }
  // The match report, rewritten after every game.
  void set_report(GameWatcher* html) { html_ = html; }

  // A game has come back from a slot.
  bool game_done(const GameRecord& r, std::string& error) {
    clear_progress();
    const std::string text = game_pgn(r, opt_.event);
    if (std::fputs(text.c_str(), pgn_) < 0 || std::fflush(pgn_) != 0) {
      error = "cannot write " + opt_.pgn + ": " + std::strerror(errno);
      return false;
    }
    pgn_length_ += static_cast<long long>(text.size());
    if (r.pairing < 0 || r.pairing >= teams_.count()) {
      error = "a game record names pairing " + std::to_string(r.pairing + 1) + " of " + std::to_string(teams_.count());
      return false;
    }
    const size_t k = static_cast<size_t>(r.pairing);
    tally_[k].add(r);
    relay_us_.insert(relay_us_.end(), r.relay_us.begin(), r.relay_us.end());
    say(game_line(r, teams_));
    say(score_line(tally_[k], 2 * planned_[k], teams_.first(r.pairing), teams_.second(r.pairing)));
    if (results_) results_->game(r, teams_.first(r.pairing), teams_.second(r.pairing));
    double scores[2] = {0, 0};
    const Job job{r.pair, r.game, r.attempt};
    switch (schedule_.finish(job, r.outcome == Outcome::aborted, score_of_engines_12(r), scores)) {
      case PairEvent::completed:
        add_pair(counts_[k], scores[0], scores[1]);
        if (results_) results_->pair(r, teams_.first(r.pairing), teams_.second(r.pairing), counts_[k], opt_.sprt);
        if (teams_.tournament)
          print_standings(teams_, counts_, planned_);
        else
          say(stats_line(counts_[0], schedule_.planned()));
        if (opt_.sprt.on) {
          say(sprt_line(opt_.sprt, counts_[0]));
          const SprtState st = sprt_state(opt_.sprt, counts_[0]);
          // A shard sees only part of the evidence: it reports, never stops.
          if (st.result != SprtResult::go_on && !opt_.shard.on && decision_.empty()) {
            decision_ = st.result == SprtResult::accept_h1 ? "H1" : "H0";
            schedule_.stop();
            say("SPRT: " + decision_ + " accepted; the match stops when the games still running have ended");
          }
        }
        break;
      case PairEvent::replayed:
        say("Pair " + std::to_string(r.pair + 1) + " had an aborted game: it is played again from its opening");
        break;
      case PairEvent::dropped:
        say("Pair " + std::to_string(r.pair + 1) + " was aborted " + std::to_string(MAX_ATTEMPTS) +
            " times: it is left out");
        break;
      case PairEvent::none:
        break;
    }
    if (html_) {
      std::string e;
      report_standings();
      if (!html_->game(r, text, e)) std::fprintf(stderr, "bughouse-match: %s\n", e.c_str());
    }
    return save(error);
  }

  // What a slot needs to play a game of the schedule. Every pairing plays
  // the same openings and random plies, pair for pair.
  GameJob job_for(const Job& j) const {
    GameJob g;
    g.pair = j.pair;
    g.game = j.game;
    g.attempt = j.attempt;
    g.pairing = pairing_of_pair(j.pair, teams_.count());
    const long long own = pair_in_pairing(j.pair, teams_.count());
    const int o = plan_.opening_of_pair(own);
    g.opening = o < 0 ? nullptr : &openings_.openings[static_cast<size_t>(o)];
    g.seed = pair_seed(opt_.settings.seed, own);
    g.roles = teams_.roles(g.pairing);
    g.pairing_label = teams_.label(g.pairing);
    return g;
  }

  // The report's statistics: the runner's counts of a match, or a
  // tournament's standings.
  void report_standings() {
    if (!html_) return;
    if (!teams_.tournament) {
      html_->set_counts(counts_[0]);
      return;
    }
    std::vector<std::pair<std::string, std::string>> lines;
    for (int k = 0; k < teams_.count(); ++k)
      lines.push_back({"Pairing " + std::to_string(k + 1) + ": " + teams_.first(k) + " vs " + teams_.second(k),
                       pairs_line(teams_.first(k), counts_[static_cast<size_t>(k)], planned_[static_cast<size_t>(k)])});
    const std::vector<std::string> cross = cross_table_lines(teams_.names, teams_.pairings, counts_);
    for (size_t i = 0; i < cross.size(); ++i) lines.push_back({i == 0 ? "Cross table" : "", cross[i]});
    const std::vector<std::string> rank = ranking_lines(teams_.names, teams_.pairings, counts_);
    for (size_t i = 0; i < rank.size(); ++i) lines.push_back({i == 0 ? "Ranking (Elo against the field)" : "", rank[i]});
    html_->set_stats(lines);
  }
  void set_results(ResultsFile* results) { results_ = results; }

  void progress(const std::string& text) {
    std::fprintf(stderr, "\r%s   ", text.c_str());
    progress_shown_ = true;
  }
  void clear_progress() {
    if (!progress_shown_) return;
    std::fputs("\r\033[K", stderr);
    progress_shown_ = false;
  }

  // A pair aborted this often is left out rather than tried for ever.
  static constexpr int MAX_ATTEMPTS = 3;

 private:
  const Options& opt_;
  const OpeningFile& openings_;
  const OpeningPlan& plan_;
  FILE* pgn_;
  Teams teams_;
  PairSchedule schedule_;
  std::string state_path_;
  MatchState state_;
  std::vector<Counts> counts_;  // by pairing
  std::vector<Tally> tally_;
  std::vector<long long> planned_;  // pairs of each pairing played here
  ResultsFile* results_ = nullptr;
  std::string decision_;
  long long pgn_length_ = 0;
  bool progress_shown_ = false;
  GameWatcher* html_ = nullptr;
  std::vector<int32_t> relay_us_;  // of this run's games
};

LogFn log_fn(LogFile& log, int slot_index) {
  if (!log.on()) return LogFn();
  return [&log, slot_index](int e, char d, const std::string& t) { log.line(slot_index + 1, e, d, t); };
}

// Every game in this process, one after another.
int run_in_process(const Options& opt, Match& match, LogFile& log) {
  std::string error;
  Slot slot(0, opt.settings, all_engines(opt), opt.dir + "/slot1", log_fn(log, 0));
  slot.stop_flag = &g_stop;
  if (isatty(2)) slot.progress = [&](const std::string& t) { match.progress(t); };
  int status = 0;
  Job job;
  while (!g_stop && match.schedule().next(job)) {
    GameRecord rec;
    if (!slot.play(match.job_for(job), rec, error)) {
      status = 1;
      break;
    }
    if (!match.game_done(rec, error)) {  // an interrupted game too, recorded as aborted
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

bool write_all(int fd, const std::string& s) {
  size_t off = 0;
  while (off < s.size()) {
    ssize_t n = write(fd, s.data() + off, s.size() - off);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    off += static_cast<size_t>(n);
  }
  return true;
}

// A worker: plays the games it is sent ("job PAIR GAME ATTEMPT" lines)
// until its input ends, and reports each one.
[[noreturn]] void worker_main(const Options& opt, const Match& match, int slot_index, int jobs_fd, int report_fd,
                              LogFile& log) {
  Slot slot(slot_index, opt.settings, all_engines(opt), opt.dir + "/slot" + std::to_string(slot_index + 1),
            log_fn(log, slot_index));
  slot.stop_flag = &g_stop;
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
    if (!write_all(report_fd, serialize_record(rec))) break;
  }
  if (!ok) {
    std::string msg = "fatal\t";
    escape_into(msg, error);
    write_all(report_fd, msg + "\n");
  }
  slot.shutdown();
  _exit(ok ? 0 : 1);
}

int run_workers(const Options& opt, Match& match, int workers, LogFile& log) {
  struct Worker {
    pid_t pid;
    int jobs;    // to the worker, -1 once closed
    int report;  // from the worker, -1 at its end
    std::string buf;
    bool busy;
  };
  std::vector<Worker> ws;
  std::string fatal;
  for (int k = 0; k < workers; ++k) {
    int to[2], from[2];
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
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid < 0) {
      fatal = std::string("fork: ") + std::strerror(errno);
      for (int fd : {to[0], to[1], from[0], from[1]}) close(fd);
      break;
    }
    if (pid == 0) {
      close(to[1]);
      close(from[0]);
      for (const Worker& w : ws) {
        if (w.jobs >= 0) close(w.jobs);
        if (w.report >= 0) close(w.report);
      }
      worker_main(opt, match, k, to[0], from[1], log);
    }
    close(to[0]);
    close(from[1]);
    ws.push_back({pid, to[1], from[0], "", false});
  }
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
        if (write_all(w.jobs, line)) {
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
    if (poll(fds.data(), fds.size(), 1000) <= 0) continue;
    for (size_t j = 0; j < fds.size(); ++j) {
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

// "median 120 us, maximum 2.3 ms over 5300 moves"
std::string relay_text(std::vector<int32_t> us) {
  if (us.empty()) return "no moves";
  std::sort(us.begin(), us.end());
  auto t = [](int32_t v) { return v < 10000 ? std::to_string(v) + " us" : fmt("%.1f ms", v / 1000.0); };
  return "median " + t(us[us.size() / 2]) + ", maximum " + t(us.back()) + " over " + std::to_string(us.size()) +
         " moves";
}

void print_summary(const Options& opt, const Teams& teams, const std::vector<Tally>& tallies,
                   const std::vector<Counts>& counts, const std::vector<long long>& planned, double minutes,
                   const std::vector<int32_t>& relay_us = {}) {
  Tally t;
  long long pairs = 0;
  for (const Tally& x : tallies) t.add(x);
  for (const Counts& c : counts) pairs += c.pairs();
  if (t.games == 0 && pairs == 0) return;
  if (!teams.tournament) {
    say("Match: " + std::to_string(t.games) + (t.games == 1 ? " game" : " games") + ", engines 1+2 " +
        fmt("%.1f", t.points[0]) + " - " + fmt("%.1f", t.points[1]) + " engines 3+4");
    print_table(t);
    say(stats_line(counts[0], planned.empty() ? 0 : planned[0]));
  } else {
    say("Tournament: " + std::to_string(t.games) + (t.games == 1 ? " game" : " games") + " of " +
        std::to_string(teams.names.size()) + " teams in " + std::to_string(teams.count()) + " pairings");
    for (int k = 0; k < teams.count(); ++k) {
      const Tally& x = tallies[static_cast<size_t>(k)];
      say("Pairing " + std::to_string(k + 1) + ": " + teams.first(k) + " " + fmt("%.1f", x.points[0]) + " - " +
          fmt("%.1f", x.points[1]) + " " + teams.second(k) + " in " + std::to_string(x.games) + " games");
      print_table(x, teams.first(k), teams.second(k));
    }
    print_standings(teams, counts, planned);
  }
  if (opt.sprt.on) say(sprt_line(opt.sprt, counts[0]));
  if (minutes >= 0)
    say("Speed: " + fmt("%.2f", t.games / (minutes > 0 ? minutes : 1e-9)) + " games per minute; runner " +
        fmt("%.1f", t.moves ? static_cast<double>(t.runner_cpu_us) / static_cast<double>(t.moves) : 0.0) +
        " us of processor time per move over " + std::to_string(t.moves) + " moves");
  if (!relay_us.empty()) say("Relay: from reading a move to writing it to the opponent, " + relay_text(relay_us));
}

}  // namespace

int run_match(const Options& opt_in, GameWatcher* html) {
  install_signals();
  position_code_init();
  Options opt = opt_in;
  std::string error;
  auto fail = [](const std::string& what) {
    std::fprintf(stderr, "bughouse-match: %s\n", what.c_str());
    return 1;
  };
  OpeningFile openings;
  if (!opt.openings.empty()) {
    if (!load_openings(opt.openings, opt.opening_plies, openings, error)) return fail(error);
    if (opt.opening_start > static_cast<int>(openings.openings.size()))
      return fail("--opening-start " + std::to_string(opt.opening_start) + ": " + opt.openings + " holds " +
                  std::to_string(openings.openings.size()) + " openings");
    opt.settings.needs_setboard = openings.setup;
  } else if (opt.opening_start != 1) {
    return fail("--opening-start needs --openings");
  }
  const std::vector<EngineSpec> engines = all_engines(opt);
  for (const auto& e : engines) {
    if (e.argv[0].find('/') != std::string::npos && access(e.argv[0].c_str(), X_OK) != 0)
      return fail("cannot run " + e.argv[0] + ": " + std::strerror(errno));
  }
  const std::string state_path = state_path_for(opt.pgn);
  if (!opt.resume) {
    // A second run of the same command must not append a new match to the
    // old one's games and lose its state.
    struct stat st;
    const bool has_pgn = stat(opt.pgn.c_str(), &st) == 0 && st.st_size > 0;
    const bool has_state = stat(state_path.c_str(), &st) == 0;
    if (has_pgn || has_state)
      return fail((has_pgn ? opt.pgn : state_path) + " already holds a match: add --resume to go on with it (with a "
                  "larger --games to extend it), or give --pgn a new file for a new match");
    if (!opt.results.empty() && stat(opt.results.c_str(), &st) == 0 && st.st_size > 0)
      return fail(opt.results + " already holds results: add --resume to go on with its match, or give --results a "
                  "new file");
  }
  MatchState saved;
  if (opt.resume) {
    if (!read_state(state_path, saved, error)) return fail("--resume: " + error);
    // A seed that was not given is the saved one.
    if (!opt.seed_given)
      if (const std::string* s = saved.setting("seed")) opt.settings.seed = std::strtoull(s->c_str(), nullptr, 10);
    // --games may grow: the pairs played keep their numbers and counts.
    const std::string differs = compare_settings(saved, settings_state(opt, openings.hash), {"games"});
    if (!differs.empty()) return fail("--resume: " + state_path + ": " + differs);
    const std::string* saved_games = saved.setting("games");
    if (saved_games && std::atoll(saved_games->c_str()) > opt.games)
      return fail("--resume: " + state_path + ": the match has --games " + *saved_games +
                  "; it can be extended, not cut short");
    struct stat st;
    if (stat(opt.pgn.c_str(), &st) != 0 || st.st_size < saved.pgn_length)
      return fail("--resume: " + opt.pgn + " is shorter than its state says (" + std::to_string(saved.pgn_length) +
                  " bytes)");
    // Whatever was written after the last recorded game is cut away.
    if (truncate(opt.pgn.c_str(), saved.pgn_length) != 0)
      return fail("--resume: cannot cut " + opt.pgn + ": " + std::strerror(errno));
  }
  OpeningPlan plan(static_cast<int>(openings.openings.size()), opt.opening_random, opt.opening_start,
                   opt.settings.seed);
  if (!make_directories(opt.dir, error)) return fail(error);
  FILE* pgn = std::fopen(opt.pgn.c_str(), "a");
  if (!pgn) return fail("cannot write " + opt.pgn + ": " + std::strerror(errno));
  std::fseek(pgn, 0, SEEK_END);
  LogFile log;
  if (!log.open(opt.log, error)) {
    std::fclose(pgn);
    return fail(error);
  }
  ResultsFile results;
  if (!opt.results.empty() && !results.open(opt.results, error)) {
    std::fclose(pgn);
    return fail(error);
  }
  Match match(opt, openings, plan, pgn);
  match.set_pgn_length(std::ftell(pgn));
  if (opt.resume && !match.restore(saved)) {
    std::fclose(pgn);
    return fail("--resume: " + state_path + ": its counts are not those of this match's pairings");
  }
  if (!match.save(error)) {
    std::fclose(pgn);
    return fail(error);
  }
  if (results.on()) match.set_results(&results);
  if (html) {
    match.set_report(html);
    match.report_standings();
    // A resumed match's report begins with the games played before.
    if (!html->start(opt.resume ? opt.pgn : std::string(), error)) {
      std::fclose(pgn);
      return fail(error);
    }
  }

  const long long planned = match.schedule().planned();
  const int workers = static_cast<int>(std::min<long long>(opt.concurrency, std::max<long long>(1, 2 * planned)));
  say("bughouse-match: " + std::to_string(opt.games) + " games (" + std::to_string(opt.games / 2) + " pairs" +
      (opt.games_rounded ? ", rounded up to whole pairs" : "") + ")" +
      (opt.tournament ? " per pairing, " + std::string(opt.kind == TournamentKind::gauntlet ? "gauntlet" : "round robin") +
                            " of " + std::to_string(opt.teams.size()) + " teams in " +
                            std::to_string(match.teams().count()) + " pairings,"
                      : std::string()) +
      " at " +
      level_command(opt.settings.base_ms, opt.settings.inc_ms).substr(6) + " (level), seed " +
      std::to_string(opt.settings.seed) + ", concurrency " + std::to_string(workers));
  if (opt.shard.on)
    say("Shard " + std::to_string(opt.shard.index) + "/" + std::to_string(opt.shard.count) + ": " +
        std::to_string(planned) + " pairs (numbers " + std::to_string(opt.shard.index) + ", " +
        std::to_string(opt.shard.index + opt.shard.count) + ", ...)");
  if (!opt.openings.empty())
    say("Openings: " + opt.openings + ", " + std::to_string(openings.openings.size()) +
        (openings.setup ? " positions" : " games, " + std::to_string(opt.opening_plies) + " plies per board") +
        ", " + (opt.opening_random ? "random" : "sequential") + " order from " + std::to_string(opt.opening_start));
  for (size_t i = 0; i < engines.size(); ++i)
    say("Engine " + std::to_string(i + 1) + (opt.tournament ? " (" + opt.teams[i / 2].name + ")" : std::string()) +
        ": " + engines[i].text());
  if (opt.resume)
    say("Resuming: " + std::to_string(match.schedule().completed()) + " pairs counted, " +
        std::to_string(match.schedule().halves().size()) + " half played" +
        (match.decision().empty() ? std::string() : ", the test had accepted " + match.decision()));

  const int64_t start = now_ms();
  const int status = workers <= 1 ? run_in_process(opt, match, log) : run_workers(opt, match, workers, log);
  std::fclose(pgn);
  if (html && !html->finish(error)) std::fprintf(stderr, "bughouse-match: %s\n", error.c_str());
  print_summary(opt, match.teams(), match.tallies(), match.counts(), match.planned(), (now_ms() - start) / 60000.0,
                match.relay_us());
  return status;
}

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
  errors.clear();  // each game's first fault, in the order of the games
  for (size_t g = 0; g < games.size(); ++g) {
    moves += static_cast<long long>(games[g].moves.size());
    TextPlace at;
    const std::string e = games[g].error.empty() ? replay_game(games[g], &at) : std::string();
    if (!games[g].error.empty()) errors.push_back(games[g].error);
    else if (!e.empty()) errors.push_back("game " + std::to_string(g + 1) + ", " + place_text(at) + ": " + e);
  }
  for (const std::string& e : errors) std::fprintf(stderr, "%s: %s\n", path.c_str(), e.c_str());
  say(path + ": " + std::to_string(games.size()) + " games, " + std::to_string(moves) + " moves, " +
      (errors.empty() ? std::string("all legal") : std::to_string(errors.size()) + " errors"));
  return errors.empty() ? 0 : 1;
}

int merge_states(const Options& opt) {
  std::vector<MatchState> states(opt.merge.size());
  std::string error;
  for (size_t i = 0; i < opt.merge.size(); ++i) {
    if (!read_state(opt.merge[i], states[i], error)) {
      std::fprintf(stderr, "bughouse-match: --merge: %s\n", error.c_str());
      return 1;
    }
    const std::string differs = compare_settings(states[0], states[i], {"shard"});
    if (!differs.empty()) {
      std::fprintf(stderr, "bughouse-match: --merge: %s and %s differ: %s\n", opt.merge[0].c_str(),
                   opt.merge[i].c_str(), differs.c_str());
      return 1;
    }
    for (size_t j = 0; j < i; ++j)
      if (*states[j].setting("shard") == *states[i].setting("shard")) {
        std::fprintf(stderr, "bughouse-match: --merge: %s and %s are the same shard (%s)\n", opt.merge[j].c_str(),
                     opt.merge[i].c_str(), states[i].setting("shard")->c_str());
        return 1;
      }
  }
  const Teams teams(states[0]);
  std::vector<Counts> counts(static_cast<size_t>(teams.count()));
  std::vector<Tally> tallies(counts.size());
  long long pairs_done = 0;
  for (size_t i = 0; i < states.size(); ++i) {
    if (states[i].counts.size() != counts.size()) {
      std::fprintf(stderr, "bughouse-match: --merge: %s: its counts are not those of its pairings\n",
                   opt.merge[i].c_str());
      return 1;
    }
    for (size_t k = 0; k < counts.size(); ++k) {
      counts[k].add(states[i].counts[k]);
      tallies[k].add(states[i].tallies[k]);
    }
    pairs_done += static_cast<long long>(states[i].done.size());
  }
  Options shown = opt;
  if (const std::string* sprt = states[0].setting("sprt"); sprt && !sprt->empty()) {
    shown.sprt.on = true;
    std::sscanf(sprt->c_str(), "elo0=%lf elo1=%lf alpha=%lf beta=%lf", &shown.sprt.elo0, &shown.sprt.elo1,
                &shown.sprt.alpha, &shown.sprt.beta);
  }
  const std::string* games = states[0].setting("games");
  const long long per_pairing = games ? std::atoll(games->c_str()) / 2 : 0;
  say("Merged " + std::to_string(states.size()) + (states.size() == 1 ? " state: " : " states: ") +
      std::to_string(pairs_done) + " pairs counted of " +
      (games ? std::to_string(per_pairing * teams.count()) : std::string("?")));
  print_summary(shown, teams, tallies, counts, std::vector<long long>(counts.size(), per_pairing), -1);
  return 0;
}

int print_stats(const Options& opt) {
  // The games behind the counts are not known: no W-D-L.
  say(pairs_line("engines 1+2", opt.stats_counts, 0, false));
  if (opt.sprt.on) say(sprt_line(opt.sprt, opt.stats_counts));
  return 0;
}

}  // namespace quarlo::match
