/*
 * Turns game results into Elo figures and a sequential test. The spread is measured over pairs of
 * games, in five buckets by pair score; summarize derives mean, variance and interval from them,
 * and sprt_state builds on its result.
 */
#include "match/stats.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace quarlo::match {

namespace {
constexpr double Z95 = 1.96;
constexpr double INF = std::numeric_limits<double>::infinity();
}  // namespace

void Counts::add(const Counts& o) {
  wins += o.wins;
  draws += o.draws;
  losses += o.losses;
  for (int i = 0; i < 5; ++i) penta[i] += o.penta[i];
}

// Counts both games singly and the pair once: a win and a draw give 2 * 1.5 = bucket 3. The clamp
// keeps the index inside penta.
void add_pair(Counts& c, double first, double second) {
  for (double s : {first, second}) {
    if (s >= 1) ++c.wins;
    else if (s > 0) ++c.draws;
    else ++c.losses;
  }
  // Quarters of a point: 0 (LL) to 4 (WW).
  const int q = static_cast<int>(std::lround(2 * (first + second)));
  ++c.penta[q < 0 ? 0 : q > 4 ? 4 : q];
}

// A score of 0.75 gives about +191. The ends have no finite Elo and are answered first.
double elo_of_score(double x) {
  if (x <= 0) return -INF;
  if (x >= 1) return INF;
  return -400.0 * std::log10(1.0 / x - 1.0);
}

double normal_cdf(double z) { return 0.5 * std::erfc(-z / std::sqrt(2.0)); }

Summary summarize(const Counts& c) {
  Summary s;
  s.pairs = c.pairs();
  if (s.pairs == 0) return s;
  const double n = static_cast<double>(s.pairs);
  double mean = 0;
  for (int i = 0; i < 5; ++i) mean += (static_cast<double>(c.penta[i]) / n) * (i / 4.0);
  double var = 0;
  for (int i = 0; i < 5; ++i) {
    const double d = i / 4.0 - mean;
    var += (static_cast<double>(c.penta[i]) / n) * d * d;
  }
  // Rounding can leave a hair of variance where every pair scored alike.
  if (var < 1e-15) var = 0;
  s.mean = mean;
  s.variance = var;
  s.elo = elo_of_score(mean);
  // Without spread there is no standard error to divide by, so no interval is set.
  if (var == 0) {
    s.los = mean > 0.5 ? 1.0 : mean < 0.5 ? 0.0 : 0.5;
    return s;
  }
  const double se = std::sqrt(var) / std::sqrt(n);
  s.has_interval = true;
  // The limits are taken on the score and then converted, so they need not lie evenly around elo
  // and can be infinite.
  s.elo_low = elo_of_score(mean - Z95 * se);
  s.elo_high = elo_of_score(mean + Z95 * se);
  s.los = normal_cdf((mean - 0.5) / se);
  return s;
}

SprtState sprt_state(const Sprt& test, const Counts& c) {
  SprtState st;
  // With alpha and beta both 0.05 the bounds are about -2.94 and +2.94.
  st.lower = std::log(test.beta / (1 - test.alpha));
  st.upper = std::log((1 - test.beta) / test.alpha);
  const Summary s = summarize(c);
  if (s.variance <= 0) return st;
  const double s0 = 1.0 / (1.0 + std::pow(10.0, -test.elo0 / 400.0));
  const double s1 = 1.0 / (1.0 + std::pow(10.0, -test.elo1 / 400.0));
  // Zero when the mean lies midway between s0 and s1.
  st.llr = static_cast<double>(s.pairs) * (s1 - s0) * (2 * s.mean - s0 - s1) / (2 * s.variance);
  if (st.llr >= st.upper) st.result = SprtResult::accept_h1;
  else if (st.llr <= st.lower) st.result = SprtResult::accept_h0;
  return st;
}

std::string elo_text(double elo) {
  if (std::isinf(elo)) return elo > 0 ? "+inf" : "-inf";
  char buf[32];
  // "-0.0" reads as a loss that is not there.
  if (std::fabs(elo) < 0.05) return "0.0";
  std::snprintf(buf, sizeof buf, "%+.1f", elo);
  return buf;
}

}  // namespace quarlo::match
