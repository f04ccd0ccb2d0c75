// The statistics of a match played in pairs: pure functions over counts,
// with no input or output. A pair is one opening played twice with the
// teams' seats swapped; seen from engines 1 and 2 it scores 0, 1/4, 1/2,
// 3/4 or 1, and the pentanomial counts how many pairs scored each.
#pragma once
#include <array>
#include <string>

namespace quarlo::match {

struct Counts {
  long long wins = 0, draws = 0, losses = 0;  // games of engines 1 and 2
  std::array<long long, 5> penta{};           // pairs: LL, LD, DD+WL, WD, WW
  long long pairs() const { return penta[0] + penta[1] + penta[2] + penta[3] + penta[4]; }
  void add(const Counts& o);
  bool operator==(const Counts&) const = default;
};

// Game scores 0, 0.5 or 1 of one pair into the counts.
void add_pair(Counts& c, double first, double second);

struct EloSummary {
  long long pairs = 0;
  double mean = 0;       // mean pair score
  double variance = 0;   // per pair
  double elo = 0;        // may be +inf or -inf
  bool has_interval = false;
  double elo_low = 0, elo_high = 0;  // 95%, ends may be infinite
  double los = 0.5;      // likelihood of superiority
};

// Elo difference of a score: -400 log10(1/x - 1); -inf at or below 0, +inf
// at or above 1.
double elo_of_score(double x);
// Standard normal distribution function.
double normal_cdf(double z);
// The summary of the counts; with no pair everything is 0 and LOS 0.5.
EloSummary summarize(const Counts& c);

struct Sprt {
  double elo0 = 0, elo1 = 5, alpha = 0.05, beta = 0.05;
  bool on = false;
};

enum class SprtResult { go_on, accept_h0, accept_h1 };

struct SprtState {
  double llr = 0;
  double lower = 0, upper = 0;  // ln(beta/(1-alpha)), ln((1-beta)/alpha)
  SprtResult result = SprtResult::go_on;
};

// The log-likelihood ratio of the pentanomial counts (the generalized
// test: every empty count taken as 0.001, the variances about the scores
// expected under elo0 and elo1), with its bounds; 0 before the first pair.
SprtState sprt_state(const Sprt& test, const Counts& c);

// Text of a number of Elo: "+88.7", "-8.3", "0.0", "+inf", "-inf".
std::string elo_text(double elo);

// The line printed after every pair: "Pairs 16 of 100: engines 1+2 W-D-L
// 15-8-9, pentanomial 1 2 4 6 3, Elo +88.7 (-8.3 to +202.1), LOS 96.3%".
// who names the side the numbers are for; planned 0 leaves out "of N",
// with_wdl false the W-D-L (unknown when only the pairs are given).
std::string pairs_line(const std::string& who, const Counts& c, long long planned, bool with_wdl = true);
// "SPRT elo0=0 elo1=5 alpha=0.05 beta=0.05: LLR 0.151, bounds -2.944 and
// 2.944", with ": H1 accepted (elo1)" or ": H0 accepted (elo0)" once decided.
std::string sprt_line(const Sprt& test, const Counts& c);

}  // namespace quarlo::match
