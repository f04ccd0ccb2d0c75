/*
 * Turns the counts of a match into Elo figures and a sequential test, and both into lines of text.
 * The estimates and the test rest on the five pair counts alone; wins, draws and losses are kept
 * for printing. pairs_line takes its numbers from summarize and sprt_line from sprt_state, and
 * nothing is stored between calls, so each result is worked out afresh from the counts.
 */
#include "tournament/stats.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace quarlo::match {

namespace {
constexpr double Z95 = 1.96;
constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double PRIOR = 0.001;  // the sequential test's count for a score no pair had

std::string fmt(const char* f, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, f, v);
  return buf;
}
}  // namespace

void Counts::add(const Counts& o) {
  wins += o.wins;
  draws += o.draws;
  losses += o.losses;
  for (int i = 0; i < 5; ++i) penta[i] += o.penta[i];
}

void add_pair(Counts& c, double first, double second) {
  for (double s : {first, second}) {
    if (s >= 1) ++c.wins;
    else if (s > 0) ++c.draws;
    else ++c.losses;
  }
  // Quarters of a point: 0 (LL) to 4 (WW).
  const int q = static_cast<int>(std::lround(2 * (first + second)));
  // Scores 1 and 0.5 give 2 * 1.5 = 3 (WD), while 1 with 0 and 0.5 with 0.5 both give 2. The clamp
  // keeps the index within the five counts when rounding or odd scores go past the ends.
  ++c.penta[q < 0 ? 0 : q > 4 ? 4 : q];
}

double elo_of_score(double x) {
  if (x <= 0) return -INF;
  if (x >= 1) return INF;
  return -400.0 * std::log10(1.0 / x - 1.0);
}

double normal_cdf(double z) { return 0.5 * std::erfc(-z / std::sqrt(2.0)); }

// Counts 1 2 4 6 3 are 16 pairs with mean 10/16 = 0.625 and variance 0.078, so se is 0.070, the
// Elo +88.7 and the LOS 96.3%.
EloSummary summarize(const Counts& c) {
  EloSummary s;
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
  // Without spread se would be 0 and the LOS a division by it, so the LOS follows from the side of
  // 0.5 the mean is on and no interval is given.
  if (var == 0) {
    s.los = mean > 0.5 ? 1.0 : mean < 0.5 ? 0.0 : 0.5;
    return s;
  }
  const double se = std::sqrt(var) / std::sqrt(n);
  s.has_interval = true;
  // The margin is taken on the score and each end converted by itself, so the Elo interval is not
  // symmetric, and an end at or past 0 or 1 becomes infinite.
  s.elo_low = elo_of_score(mean - Z95 * se);
  s.elo_high = elo_of_score(mean + Z95 * se);
  s.los = normal_cdf((mean - 0.5) / se);
  return s;
}

SprtState sprt_state(const Sprt& test, const Counts& c) {
  SprtState st;
  st.lower = std::log(test.beta / (1 - test.alpha));
  st.upper = std::log((1 - test.beta) / test.alpha);
  if (c.pairs() == 0) return st;
  const double s0 = 1.0 / (1.0 + std::pow(10.0, -test.elo0 / 400.0));
  const double s1 = 1.0 / (1.0 + std::pow(10.0, -test.elo1 / 400.0));
  // A small prior on every empty count keeps both variances above 0, so
  // that pairs which all scored the same are evidence too.
  double n[5], total = 0;
  for (int i = 0; i < 5; ++i) total += n[i] = c.penta[i] > 0 ? static_cast<double>(c.penta[i]) : PRIOR;
  double var0 = 0, var1 = 0;
  for (int i = 0; i < 5; ++i) {
    const double p = n[i] / total, score = i / 4.0;
    var0 += p * (score - s0) * (score - s0);
    var1 += p * (score - s1) * (score - s1);
  }
  // Above 0 when the scores lie closer to s1 than to s0, since var0 is then the larger; the same
  // proportions over more pairs move it further from 0.
  st.llr = 0.5 * total * std::log(var0 / var1);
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

std::string pairs_line(const std::string& who, const Counts& c, long long planned, bool with_wdl) {
  const EloSummary s = summarize(c);
  std::string line = "Pairs " + std::to_string(c.pairs());
  if (planned > 0) line += " of " + std::to_string(planned);
  line += ": " + who;
  if (with_wdl)
    line += " W-D-L " + std::to_string(c.wins) + "-" + std::to_string(c.draws) + "-" + std::to_string(c.losses) + ",";
  line += " pentanomial";
  for (long long n : c.penta) line += " " + std::to_string(n);
  // The Elo part is left out before the first pair, where there is no score to convert.
  if (c.pairs() == 0) return line;
  line += ", Elo " + elo_text(s.elo) + " (" +
          (s.has_interval ? elo_text(s.elo_low) + " to " + elo_text(s.elo_high) : std::string("no interval")) +
          "), LOS " + fmt("%.1f%%", 100 * s.los);
  return line;
}

std::string sprt_line(const Sprt& t, const Counts& c) {
  const SprtState st = sprt_state(t, c);
  char buf[256];
  std::snprintf(buf, sizeof buf, "SPRT elo0=%g elo1=%g alpha=%g beta=%g: LLR %.3f, bounds %.3f and %.3f", t.elo0,
                t.elo1, t.alpha, t.beta, st.llr, st.lower, st.upper);
  std::string s = buf;
  if (st.result == SprtResult::accept_h1) s += ": H1 accepted (elo1)";
  else if (st.result == SprtResult::accept_h0) s += ": H0 accepted (elo0)";
  return s;
}

}  // namespace quarlo::match
