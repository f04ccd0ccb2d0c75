// The logistic fit of the strong evaluation's weights on a corpus of
// labelled positions (the lines bughouse-corpus writes): the error of a
// weight table is the mean of (target - 1 / (1 + 10^(-K score / 400)))^2
// over the positions, score the strong mode's quiescence score for White.
// The target is the result, or with an eval weight L a blend of the result
// and the score the game's engine gave the position:
// (1 - L) result + L / (1 + 10^(-K eval / 400)). In bughouse a board's
// result is often decided on the other board; the players' own scores say
// more of the board itself.
//
// The engine's position and search are one global state, so the positions
// are shared out among forked worker processes, each evaluating its own
// slice. The quiescence search is run once per pass to find each position's
// quiet leaf; in between, the error is counted on the leaves' evaluations,
// which is what the quiescence score is as long as the leaf stays the same.
#pragma once
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "eval/strong_eval.h"
#include "position/position.h"

namespace quarlo::tune {

constexpr int32_t NO_EVAL = INT32_MIN;

struct FitPosition {
  std::string fen;
  float result = 0;      // for White: 0 to 1
  int32_t eval = NO_EVAL;  // the corpus's score, turned to White's view
  bool held_out = false;
  std::vector<Move> leaf;  // the quiescence line to the quiet leaf, as last found
};

// Reads a corpus file: FEN, result, round, eval separated by tabs (the last
// two may be missing). Positions of one round in ten (by a hash of the
// Round) are held out from the fit. A line that cannot be read is an error
// naming it; positions the engine cannot set up are errors too. At most
// max_positions are kept (0: all).
bool load_corpus(const std::string& path, std::vector<FitPosition>& out, std::string& error,
                 size_t max_positions = 0);

// Sets the global position to a corpus FEN (hands in brackets, no ghost
// pieces, nothing sent yet). False when the engine cannot play it.
bool set_fit_position(const std::string& fen);

// Once per process, before anything is evaluated.
void fit_engine_init();

// The quiescence score for White of the position set, with the line to its
// leaf; mate: the score is a mate score.
int32_t quiescence_white(std::vector<Move>* leaf, bool* mate);

struct ErrorSums {
  double fitted = 0, held = 0;      // sums of squared errors
  double fitted_n = 0, held_n = 0;  // positions counted
  // No positions counted (a worker failed): no error is good enough.
  double fitted_error() const { return fitted_n > 0 ? fitted / fitted_n : HUGE_VAL; }
  double held_error() const { return held_n > 0 ? held / held_n : HUGE_VAL; }
};

double expected_score(double k, int32_t score);

// The positions shared out among worker processes (or evaluated in this
// process with one worker). The weights are those of strong_weights when a
// call is made; every call gives them to the workers first.
class FitWorkers {
 public:
  // eval_weight: L of the target, from 0 (the result alone) to 1.
  FitWorkers(std::vector<FitPosition>& positions, int workers, double eval_weight = 0);
  ~FitWorkers();
  FitWorkers(const FitWorkers&) = delete;
  FitWorkers& operator=(const FitWorkers&) = delete;

  // Runs the quiescence search on every position, keeps each leaf and
  // score, and counts the error at k. Positions whose score is a mate are
  // left out of every count from then on.
  ErrorSums search(double k);
  // The error at k of the scores the last search found.
  ErrorSums scored(double k);
  // The error at k of the leaves' evaluations with the weights in use.
  ErrorSums leaves(double k);
  // False (with the reason) once a worker has failed.
  bool ok(std::string& error) const;
  // The K of the target's sigmoid of the corpus's scores (1 at first).
  void set_eval_k(double k) { eval_k_ = k; }
  // While on, the target is the result alone, whatever the eval weight.
  void results_only(bool on) { results_only_ = on; }

 private:
  struct Worker;
  ErrorSums ask(int command, double k);
  std::vector<FitPosition>& positions_;
  std::vector<Worker> workers_;
  std::string error_;
  double eval_weight_ = 0, eval_k_ = 1;
  bool results_only_ = false;
};

// The K that makes the error of the last search's scores least.
double fit_k(FitWorkers& workers);

struct FitOptions {
  double k = 0;                      // 0: fitted
  std::vector<int> params;           // indices into strong_eval_params(); empty: all
  int passes = 20;
  double minutes = 0;                // 0: no limit
  bool verbose = true;
  bool early_stop = true;            // keep the pass with the least held-out error
};
struct FitReport {
  double k = 0;
  ErrorSums before, after;  // quiescence scores at the start and at the end
  int passes = 0;
  int kept_pass = 0;  // the pass whose table was kept (0: the start)
  int changes = 0;
};
// Coordinate descent over the chosen weights: each weight is moved by its
// step up or down while that lowers the error of the fitted positions; a
// pass that changes nothing halves the steps. Leaves strong_weights at the
// table kept (with early stopping, that of the least held-out error).
FitReport fit_weights(FitWorkers& workers, const FitOptions& options);

// The table in the form the source keeps STRONG_DEFAULT_WEIGHTS.
std::string weights_table(const StrongWeights& w);

}  // namespace quarlo::tune
