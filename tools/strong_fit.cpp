/*
 * Tunes the strong evaluation's weights on labelled positions by moving one weight at a time and
 * measuring the squared error. load_corpus checks the lines and splits them into fitted and held
 * out; FitWorkers deals the positions to Slices, in this process or in forked ones that answer
 * Requests over pipes; fit_weights edits the global strong_weights and asks for the error after
 * each move. Evaluations use the engine's global position, so they overwrite whatever was set up
 * before. A search has to come before scored or leaves, which reuse the scores and lines it
 * stored.
 */
#include "strong_fit.h"

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "eval/ecache.h"
#include "eval/eval.h"
#include "platform/output.h"
#include "position/attack.h"
#include "position/fen.h"
#include "position/makemove.h"
#include "position/material.h"
#include "position/movegen.h"
#include "search/search.h"
#include "search/strong_search.h"
#include "search/strong_tt.h"
#include "search/tt.h"

namespace quarlo::tune {

namespace {

// FNV-1a: a hash that is the same on every machine, for the held-out games.
uint32_t text_hash(const std::string& s) {
  // Unsigned arithmetic wraps modulo 2^32, which the hash relies on. Changing either constant
  // would move rounds between the fitted and the held-out set.
  uint32_t h = 2166136261u;
  for (unsigned char c : s) h = (h ^ c) * 16777619u;
  return h;
}

// The whole text has to be a number: "0.5" passes, "0.5x" stops at the x and fails. The range test
// is written as a negation so that NaN, for which every comparison is false, is refused too. Empty
// text needs its own test because strtod then leaves end on the terminator.
bool read_result(const std::string& text, float& result) {
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || !(v >= 0 && v <= 1)) return false;
  result = static_cast<float>(v);
  return true;
}

}  // namespace

void fit_engine_init() {
  // load_corpus and FitWorkers both call this, so every call after the first has to do nothing.
  static bool done = false;
  if (done) return;
  done = true;
  // The tables' sizes the engine announces are no part of a fit's output.
  output_capture_begin();
  init_zobrist();
  load_material_values();
  reset_piece_values();
  TTSize = DEFAULT_TT_SIZE;
  allocate_tt();
  ecache_allocate(DEFAULT_ECACHE_SIZE);
  output_capture_end();
  comp_color = 0;
  strong_eval_params_changed();
}

// Starts from init_game so that nothing of the previous position is carried over. On false the
// global position is not fit for use. Slice::run ignores the result because load_corpus has
// already refused FENs that fail here.
bool set_fit_position(const std::string& fen) {
  init_game();
  if (!set_board(fen.c_str())) return false;
  // The position alone: no ghost pieces, nothing sent to the partner yet.
  std::memset(pos.ghost_holding, 0, sizeof pos.ghost_holding);
  pos.Material_outgoing = 0;
  ply = 0;
  return true;
}

bool load_corpus(const std::string& path, std::vector<FitPosition>& out, std::string& error, size_t max_positions) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  // The engine has to be initialised before the first set_fit_position below.
  fit_engine_init();
  std::string line;
  long long number = 0;
  while (std::getline(in, line)) {
    ++number;
    // A corpus with CRLF line ends would otherwise keep the carriage return in its last field and
    // fail the number checks.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    std::vector<std::string> fields;
    // Splits on each tab and keeps empty fields, so two tabs in a row give an empty field between
    // them and the later fields keep their index.
    for (size_t start = 0;;) {
      const size_t tab = line.find('\t', start);
      fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    const std::string where = path + ":" + std::to_string(number) + ": ";
    FitPosition p;
    if (fields.size() < 2 || fields.size() > 4) {
      error = where + "a line holds FEN, result, round and score separated by tabs";
      return false;
    }
    if (!read_result(fields[1], p.result)) {
      error = where + "the result must be a number from 0 to 1, not \"" + fields[1] + "\"";
      return false;
    }
    // Besides checking the FEN, this leaves the position set up, and the score's sign below is
    // taken from its side to move.
    if (!set_fit_position(fields[0])) {
      error = where + "the engine cannot set up " + fields[0];
      return false;
    }
    // A missing score or "-" leaves eval at NO_EVAL, and the target of that position is then its
    // result alone.
    if (fields.size() > 3 && fields[3] != "-") {
      char* end = nullptr;
      const long v = std::strtol(fields[3].c_str(), &end, 10);
      // The range keeps the value inside int32_t and away from NO_EVAL. A number too large for
      // long comes back from strtol as its limit and is refused here as well.
      if (fields[3].empty() || *end != '\0' || v < -1000000 || v > 1000000) {
        error = where + "the score must be centipawns or -, not \"" + fields[3] + "\"";
        return false;
      }
      // The corpus gives the score from the side to move's view: -35 with Black to move is stored
      // as +35 for White.
      p.eval = static_cast<int32_t>(pos.white_to_move ? v : -v);
    }
    p.fen = fields[0];
    // Hashing the round puts all positions of one round on the same side of the split; spread over
    // both, near-identical positions would make the held-out error look too good. Without a round
    // the FEN is hashed, so only equal FENs stay together.
    p.held_out = text_hash(fields.size() > 2 ? fields[2] : fields[0]) % 10 == 0;
    out.push_back(std::move(p));
    if (max_positions && out.size() >= max_positions) break;
  }
  // getline ends the loop both at the end of the file and on a read error; only the second sets
  // bad. Lines read before a failure remain in out.
  if (in.bad()) {
    error = "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

// Either pointer may be null. The line buffer is static and overwritten by the next call, so a
// caller that needs the moves must pass leaf. The sign is turned by the side to move after the
// search, which relies on the search leaving the position as it found it.
int32_t quiescence_white(std::vector<Move>* leaf, bool* mate) {
  static Move line[MAX_PLY];
  int length = 0;
  const int32_t score = strong_quiescence(line, &length);
  if (leaf) leaf->assign(line, line + length);
  if (mate) *mate = score > STRONG_MATE_LIMIT || score < -STRONG_MATE_LIMIT;
  return pos.white_to_move ? score : -score;
}

// The chance of a White win on the logistic scale: with k = 1 a score of 0 gives 0.5, 400 gives 1
// / 1.1 = 0.909 and -400 gives 0.091. A larger k makes the curve steeper.
double expected_score(double k, int32_t score) { return 1.0 / (1.0 + std::pow(10.0, -k * score / 400.0)); }

namespace {

// SEARCH refreshes lines and scores, SCORED only recounts the stored scores, and LEAVES replays
// the stored lines and evaluates their ends without storing the result.
enum Command : int32_t { SEARCH = 1, SCORED = 2, LEAVES = 3 };

// Travels through a pipe as raw bytes, so it must hold plain values only, no pointers or strings.
// The weights go along because a forked worker has its own copy of strong_weights and does not see
// the parent's changes.
struct Request {
  int32_t command;
  double k;
  double eval_weight;  // L of the target
  double eval_k;       // the K of its sigmoid of the corpus's score
  StrongWeights weights;
};

// A pipe may deliver fewer bytes than asked, so it reads on until size is reached, and tries again
// after a signal. End of file counts as false: for a worker that is the sign to quit, for the
// parent that the worker is gone.
bool read_all(int fd, void* data, size_t size) {
  char* p = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t n = ::read(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// The counterpart of read_all: a short write goes on from where it stopped.
bool write_all_bytes(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// The evaluation of the position set, for White (as the quiescence search
// scores its leaf).
int32_t leaf_white() {
  // The tempo bonus belongs to the side to move at the end of the line, so it counts against White
  // when Black is to move there.
  const int32_t tempo = strong_weights.tempo;
  return strong_eval_white() + (pos.white_to_move ? tempo : -tempo);
}

// One worker's share: positions first, first + stride and so on. score and mate are indexed by the
// place within the share: with first 1 and stride 3, positions 1, 4, 7 have entries 0, 1, 2.
struct Slice {
  std::vector<FitPosition>* positions;
  std::vector<int32_t> score;
  std::vector<uint8_t> mate;
  size_t first = 0, stride = 1;

  ErrorSums run(int32_t command, double k, double eval_weight, double eval_k) {
    ErrorSums sums;
    std::vector<FitPosition>& all = *positions;
    for (size_t i = first, j = 0; i < all.size(); i += stride, ++j) {
      FitPosition& p = all[i];
      // A mate flag is not cleared again, so all later errors are counted over the same or fewer
      // positions. A search that finds new mates shrinks the count.
      if (mate[j]) continue;
      int32_t s = score[j];
      if (command == SEARCH) {
        set_fit_position(p.fen);
        bool is_mate = false;
        s = quiescence_white(&p.leaf, &is_mate);
        if (is_mate) {
          mate[j] = 1;
          continue;
        }
        score[j] = s;
      } else if (command == LEAVES) {
        set_fit_position(p.fen);
        // Plays the stored line from the corpus position, each move at its own index. An empty
        // line evaluates the position itself.
        for (size_t m = 0; m < p.leaf.size(); ++m) make(p.leaf.data(), static_cast<int>(m));
        s = leaf_white();
      }
      double target = p.result;
      // With result 1, weight 0.25 and a score whose sigmoid is 0.5, the target is 0.75 + 0.125 =
      // 0.875.
      if (eval_weight > 0 && p.eval != NO_EVAL)
        target = (1 - eval_weight) * p.result + eval_weight * expected_score(eval_k, p.eval);
      const double e = target - expected_score(k, s);
      (p.held_out ? sums.held : sums.fitted) += e * e;
      (p.held_out ? sums.held_n : sums.fitted_n) += 1;
    }
    return sums;
  }
};

}  // namespace

// pid stays -1 for the in-process worker and for those not started, which is how the destructor
// knows to skip them. The parent writes requests to "to" and reads sums from "from".
struct FitWorkers::Worker {
  pid_t pid = -1;
  int to = -1, from = -1;
  Slice slice;
};

FitWorkers::FitWorkers(std::vector<FitPosition>& positions, int count, double eval_weight)
    : positions_(positions), eval_weight_(eval_weight) {
  // Done before the forks, so that the workers inherit the initialised tables.
  fit_engine_init();
  count = std::max(1, count);
  workers_.resize(static_cast<size_t>(count));
  for (int w = 0; w < count; ++w) {
    Slice& s = workers_[w].slice;
    s.positions = &positions_;
    s.first = static_cast<size_t>(w);
    s.stride = static_cast<size_t>(count);
    // The share's size, rounded up: 10 positions among 3 workers give 4, 3 and 3. A worker beyond
    // the number of positions gets 0.
    const size_t n = positions.size() > s.first ? (positions.size() - s.first + s.stride - 1) / s.stride : 0;
    s.score.assign(n, 0);
    s.mate.assign(n, 0);
  }
  if (count == 1) return;  // in this process
  // Buffered output would be copied into each child by fork.
  std::fflush(nullptr);
  for (int w = 0; w < count; ++w) {
    int down[2], up[2];
    if (pipe(down) != 0 || pipe(up) != 0) {
      error_ = std::string("cannot make a pipe: ") + std::strerror(errno);
      return;
    }
    const pid_t pid = fork();
    if (pid < 0) {
      error_ = std::string("cannot start a worker: ") + std::strerror(errno);
      return;
    }
    if (pid == 0) {
      ::close(down[1]);
      ::close(up[0]);
      // Drops the pipe ends inherited from the parent for earlier workers. If a later worker kept
      // such a write end open, the earlier one would not see end of file and the destructor would
      // wait for it forever.
      for (int o = 0; o < w; ++o) {
        ::close(workers_[o].to);
        ::close(workers_[o].from);
      }
      Slice& s = workers_[w].slice;
      Request r;
      // A child stays in this loop until the parent closes its end. It works on its own copy of
      // the positions, so the leaves it finds do not reach the caller's vector.
      while (read_all(down[0], &r, sizeof r)) {
        strong_weights = r.weights;
        strong_eval_params_changed();
        const ErrorSums sums = s.run(r.command, r.k, r.eval_weight, r.eval_k);
        if (!write_all_bytes(up[1], &sums, sizeof sums)) break;
      }
      // Leaves without running the destructors and exit handlers inherited from the parent.
      _exit(0);
    }
    ::close(down[0]);
    ::close(up[1]);
    workers_[w].pid = pid;
    workers_[w].to = down[1];
    workers_[w].from = up[0];
  }
}

// Closing the request pipe ends the worker's read loop, so it must come before waitpid.
FitWorkers::~FitWorkers() {
  for (Worker& w : workers_) {
    if (w.pid <= 0) continue;
    ::close(w.to);
    ::close(w.from);
    int status = 0;
    waitpid(w.pid, &status, 0);
  }
}

bool FitWorkers::ok(std::string& error) const {
  error = error_;
  return error_.empty();
}

// Sends the request to all workers before reading a reply, so that they compute at the same time.
// Once error_ is set, calls return empty sums, whose error is HUGE_VAL, so no weight change looks
// like a gain after a failure.
ErrorSums FitWorkers::ask(int command, double k) {
  ErrorSums total;
  if (!error_.empty()) return total;
  strong_eval_params_changed();
  const double weight = results_only_ ? 0 : eval_weight_;
  if (workers_.size() == 1) return workers_[0].slice.run(command, k, weight, eval_k_);
  const Request r{command, k, weight, eval_k_, strong_weights};
  for (Worker& w : workers_)
    if (!write_all_bytes(w.to, &r, sizeof r)) error_ = "a worker stopped";
  for (Worker& w : workers_) {
    ErrorSums s;
    if (!read_all(w.from, &s, sizeof s)) {
      error_ = "a worker stopped";
      continue;
    }
    total.fitted += s.fitted;
    total.held += s.held;
    total.fitted_n += s.fitted_n;
    total.held_n += s.held_n;
  }
  return total;
}

ErrorSums FitWorkers::search(double k) { return ask(SEARCH, k); }
ErrorSums FitWorkers::scored(double k) { return ask(SCORED, k); }
ErrorSums FitWorkers::leaves(double k) { return ask(LEAVES, k); }

double fit_k(FitWorkers& workers) {
  // On the results alone: a blend with the scores' sigmoid at the same K
  // would be matched best by no scale at all.
  workers.results_only(true);
  // Golden-section search on log K: the error is smooth and has one least
  // value in K for any sensible set of scores.
  const double ratio = (std::sqrt(5.0) - 1) / 2;
  // The bracket in log K is 6.9 wide. Each round keeps 0.618 of it and reuses one of the two inner
  // points, so it costs one new evaluation; 40 rounds leave a width of about 3e-8.
  double lo = std::log(0.01), hi = std::log(10.0);
  auto error = [&](double log_k) { return workers.scored(std::exp(log_k)).fitted_error(); };
  double a = hi - ratio * (hi - lo), b = lo + ratio * (hi - lo);
  double fa = error(a), fb = error(b);
  for (int i = 0; i < 40; ++i) {
    if (fa < fb) {
      hi = b;
      b = a;
      fb = fa;
      a = hi - ratio * (hi - lo);
      fa = error(a);
    } else {
      lo = a;
      a = b;
      fa = fb;
      b = lo + ratio * (hi - lo);
      fb = error(b);
    }
  }
  workers.results_only(false);
  return std::exp((lo + hi) / 2);
}

namespace {

constexpr int MAX_STEPS_PER_PASS = 32;
constexpr int EARLY_STOP_PASSES = 2;

// A tenth of the default, at least 1: 45 starts with step 4 and 7 with step 1. A default of 0
// gives no scale, so the step is then a 200th of the range.
int32_t first_step(const StrongParam& p) {
  const int32_t v = std::abs(p.default_value);
  return v > 0 ? std::max(1, v / 10) : std::max(1, (p.max - p.min) / 200);
}

}  // namespace

// Works on strong_weights itself. "best" is the table with the least fitted error, from which the
// descent goes on; "kept" is the one handed back. The two differ when a pass helps the fitted
// positions but not the held-out ones.
FitReport fit_weights(FitWorkers& workers, const FitOptions& options) {
  int count = 0;
  const StrongParam* params = strong_eval_params(&count);
  std::vector<int> chosen = options.params;
  if (chosen.empty())
    for (int i = 0; i < count; ++i) chosen.push_back(i);
  std::vector<int32_t> step;
  for (int i : chosen) step.push_back(first_step(params[i]));

  const auto start = std::chrono::steady_clock::now();
  // Asked between weights and between passes only, so a weight in progress is finished and the
  // pass is still searched and judged.
  auto out_of_time = [&]() {
    if (options.minutes <= 0) return false;
    const double minutes = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / 60;
    return minutes >= options.minutes;
  };
  FitReport report;
  // Only the scores and lines are wanted here, so the K passed does not matter. fit_k needs these
  // scores.
  workers.search(1.0);
  report.k = options.k > 0 ? options.k : fit_k(workers);
  const double k = report.k;
  // Must precede the first count that is compared with later ones, because it changes the target
  // wherever an eval weight is used.
  workers.set_eval_k(k);
  report.before = workers.scored(k);
  if (options.verbose)
    std::fprintf(stderr, "K %.4f: error %.6f on %.0f fitted positions, %.6f on %.0f held out\n", k,
                 report.before.fitted_error(), report.before.fitted_n, report.before.held_error(),
                 report.before.held_n);
  StrongWeights best = strong_weights;
  double best_error = report.before.fitted_error();
  report.after = report.before;
  // With early stopping the table given back is that of the pass with the
  // least held-out error, and the fit ends when that has not fallen for
  // EARLY_STOP_PASSES passes: what the fitted positions alone would still
  // gain is their noise.
  StrongWeights kept = strong_weights;
  double kept_held = report.before.held_error();
  int since_kept = 0;
  std::string failed;
  for (int pass = 1; pass <= options.passes && !out_of_time() && workers.ok(failed); ++pass) {
    // Measured on the leaves, not taken from the last search, so that the trials below are
    // compared with a number of the same kind.
    double base = workers.leaves(k).fitted_error();
    int changes = 0;
    for (size_t c = 0; c < chosen.size() && !out_of_time(); ++c) {
      const StrongParam& p = params[chosen[c]];
      // Up or down by the step, and on in that direction while it helps.
      for (int dir : {1, -1}) {
        bool moved = false;
        for (int n = 0; n < MAX_STEPS_PER_PASS; ++n) {
          const int32_t was = *p.value;
          const int32_t v = std::clamp(was + dir * step[c], p.min, p.max);
          // The weight already stands at its limit in this direction.
          if (v == was) break;
          *p.value = v;
          const double e = workers.leaves(k).fitted_error();
          // Written as a negation so that an equal error, or NaN, also ends the walk and puts the
          // old value back.
          if (!(e < base)) {
            *p.value = was;
            break;
          }
          base = e;
          moved = true;
        }
        if (moved) {
          ++changes;
          // A weight that gained by going up is not tried downwards in the same pass.
          break;
        }
      }
    }
    // The leaves move with the weights: the pass counts once the quiescence
    // search has been run again.
    const ErrorSums now = workers.search(k);
    report.passes = pass;
    const bool better = now.fitted_error() < best_error;
    if (better) {
      best = strong_weights;
      best_error = now.fitted_error();
      // Counts weights moved in each pass that lowered the fitted error, so one weight may count
      // several times.
      report.changes += changes;
      if (!options.early_stop || now.held_error() < kept_held) {
        kept = strong_weights;
        kept_held = now.held_error();
        report.after = now;
        report.kept_pass = pass;
        since_kept = 0;
      }
    } else {
      strong_weights = best;
    }
    if (options.verbose)
      std::fprintf(stderr, "pass %d: %d changes, error %.6f fitted, %.6f held out%s\n", pass, changes,
                   now.fitted_error(), now.held_error(), better ? "" : " (not kept)");
    // A kept pass set the counter to 0 and leaves here with 1, so the fit ends after the second
    // pass in a row that was not kept.
    if (options.early_stop && ++since_kept > EARLY_STOP_PASSES) break;
    if (!better || changes == 0) {
      // Looks at the steps before halving them: a largest step of 4 goes to 2, then 1, and the
      // next pass without gain ends the fit.
      bool smallest = true;
      for (int32_t& s : step) {
        if (s > 1) smallest = false;
        s = std::max(1, s / 2);
      }
      if (smallest) break;
    }
  }
  strong_weights = kept;
  strong_eval_params_changed();
  return report;
}

// The parameters' pointers lead into strong_weights, so their distance from its start gives the
// same field in w. This needs StrongWeights to be laid out as plain int32_t values.
std::string weights_table(const StrongWeights& w) {
  int count = 0;
  const StrongParam* params = strong_eval_params(&count);
  const int32_t* base = reinterpret_cast<const int32_t*>(&strong_weights);
  const int32_t* values = reinterpret_cast<const int32_t*>(&w);
  static const char* const KINDS[] = {"_pawn", "_knight", "_bishop", "_rook", "_queen"};
  auto field = [](const std::string& name) { return name.rfind("eval_", 0) == 0 ? name.substr(5) : name; };
  std::string out = "const StrongWeights STRONG_DEFAULT_WEIGHTS = {\n";
  for (int i = 0; i < count;) {
    const std::string name = params[i].name;
    const std::string pawn = KINDS[0];
    if (name.size() > pawn.size() && name.compare(name.size() - pawn.size(), pawn.size(), pawn) == 0 && i + 5 <= count) {
      const std::string stem = name.substr(0, name.size() - pawn.size());
      out += "    /*" + field(stem) + "*/ {";
      for (int k = 0; k < 5; ++k) {
        out += std::to_string(values[params[i + k].value - base]);
        out += k < 4 ? ", " : "},\n";
      }
      i += 5;
    } else {
      out += "    /*" + field(name) + "*/ " + std::to_string(values[params[i].value - base]) + ",\n";
      ++i;
    }
  }
  return out + "};\n";
}

}  // namespace quarlo::tune
