// The match statistics on tables of counts worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "tournament/stats.h"
#include "support/match_support.h"

using namespace quarlo::match;
using namespace quarlo::match::testing;

namespace {

// Half a unit in the last place, as the table gives Elo to one decimal.
constexpr double TOL = 0.05;
constexpr double INF = INFINITY;

// The counts run from both games lost to both won. Wins, draws and losses are not set here, so the
// expectations built on this helper rest on the pentanomial alone.
Counts penta(long long a, long long b, long long c, long long d, long long e) {
  Counts k;
  k.penta = {a, b, c, d, e};
  return k;
}

void expect_elo(double got, double want, const char* what) {
  // Infinities need an exact comparison: EXPECT_NEAR would subtract them, and inf - inf is NaN,
  // which fails even when both agree. Equality also checks the sign.
  if (std::isinf(want)) EXPECT_EQ(got, want) << what;
  else EXPECT_NEAR(got, want, TOL) << what;
}

TEST(Stats, SummariesOfWorkedTables) {
  // Worked for 1 2 4 6 3: the buckets score 0, 0.25, 0.5, 0.75 and 1, so the mean is 10 / 16 =
  // 0.625. The squared deviations sum to 1.25, and 1.25 / 16 = 0.078125, divided by n and not n -
  // 1. Elo is 400 * log10(0.625 / 0.375) = 88.7. The interval takes 1.96 standard errors of 0.0699
  // either side of the mean, 0.488 to 0.762, and converts each end to Elo.
  const struct {
    Counts counts;
    double mean, variance, elo;
    bool interval;
    double low, high, los;
  } cases[] = {
      {penta(0, 2, 6, 2, 0), 0.5, 0.025, 0, true, -69.0, 69.0, 0.5},
      {penta(1, 2, 4, 6, 3), 0.625, 0.078125, 88.7, true, -8.3, 202.1, 0.963},
      // The upper end of the score interval lies past 1.
      {penta(0, 0, 0, 1, 3), 0.9375, 0.01171875, 470.4, true, 277.2, INF, 1.0},
      // The mirror image: the lower end lies below 0.
      {penta(3, 1, 0, 0, 0), 0.0625, 0.01171875, -470.4, true, -INF, -277.2, 0.0},
      // Every pair alike: no interval, LOS by the side of 1/2.
      {penta(0, 0, 0, 5, 0), 0.75, 0, 190.8, false, 0, 0, 1.0},
      {penta(0, 1, 0, 0, 0), 0.25, 0, -190.8, false, 0, 0, 0.0},
      {penta(0, 0, 7, 0, 0), 0.5, 0, 0, false, 0, 0, 0.5},
      // All lost or all won: infinite Elo.
      {penta(4, 0, 0, 0, 0), 0, 0, -INF, false, 0, 0, 0.0},
      {penta(0, 0, 0, 0, 1), 1, 0, INF, false, 0, 0, 1.0},
      // Two pairs, all lost and all won: a mean of 1/2 with a wide interval.
      {penta(1, 0, 0, 0, 1), 0.5, 0.25, 0, true, -INF, INF, 0.5},
  };
  for (const auto& c : cases) {
    const EloSummary s = summarize(c.counts);
    // All rows share the same assertions, so the counts label a failure.
    const std::string what = std::to_string(c.counts.penta[0]) + "," + std::to_string(c.counts.penta[1]) + "," +
                             std::to_string(c.counts.penta[2]) + "," + std::to_string(c.counts.penta[3]) + "," +
                             std::to_string(c.counts.penta[4]);
    EXPECT_EQ(s.pairs, c.counts.pairs()) << what;
    EXPECT_NEAR(s.mean, c.mean, 1e-9) << what;
    EXPECT_NEAR(s.variance, c.variance, 1e-9) << what;
    expect_elo(s.elo, c.elo, what.c_str());
    EXPECT_EQ(s.has_interval, c.interval) << what;
    // Rows without an interval hold 0 as filler in low and high, which must not be compared.
    if (c.interval) {
      expect_elo(s.elo_low, c.low, what.c_str());
      expect_elo(s.elo_high, c.high, what.c_str());
    }
    EXPECT_NEAR(s.los, c.los, 0.0005) << what;
  }
  // With no pairs there is no mean to divide out. The summary must still be defined, with LOS at
  // even odds.
  const EloSummary none = summarize(Counts{});
  EXPECT_EQ(none.pairs, 0);
  EXPECT_FALSE(none.has_interval);
  EXPECT_EQ(none.los, 0.5);
}

TEST(Stats, PairsCountGamesAndPentanomial) {
  Counts c;
  add_pair(c, 0, 0);      // LL
  add_pair(c, 0.5, 0);    // LD
  add_pair(c, 1, 0);      // WL
  add_pair(c, 0.5, 0.5);  // DD
  add_pair(c, 0.5, 1);    // DW
  add_pair(c, 1, 1);      // WW
  EXPECT_EQ(c.wins, 4);
  EXPECT_EQ(c.draws, 4);
  EXPECT_EQ(c.losses, 4);
  // The bucket is twice the sum of the two scores: 0.5 + 0 goes to 1, while 1 + 0 and 0.5 + 0.5
  // both go to 2. That is why the middle count is 2 here.
  EXPECT_EQ(c.penta, (std::array<long long, 5>{1, 1, 2, 1, 1}));
  Counts sum = c;
  sum.add(c);
  EXPECT_EQ(sum.penta, (std::array<long long, 5>{2, 2, 4, 2, 2}));
  // Each pair adds two games, so the 12 pairs after doubling hold 24 games.
  EXPECT_EQ(sum.wins + sum.draws + sum.losses, 2 * sum.pairs());
}

// The generalized test on the pentanomial counts, worked by hand.
struct SprtCase {
  // Elo differences of the two hypotheses: a positive LLR speaks for elo1, a negative one for
  // elo0.
  double elo0, elo1;
  Counts counts;
  double llr;
  SprtResult result;
};
// Neighbouring rows straddle the bounds of ±2.944. Eight double wins reach 2.629 and go on, nine
// reach 2.958 and stop; nine level pairs give -2.509, ten give -3.019. A small change in the
// formula would therefore flip a decision as well as shift a number.
const SprtCase SPRT_CASES[] = {
    {0, 100, penta(0, 0, 0, 0, 1), 0.3285, SprtResult::go_on},
    {0, 100, penta(0, 0, 0, 0, 8), 2.629, SprtResult::go_on},
    // Nine double wins are enough, though every pair scored the same.
    {0, 100, penta(0, 0, 0, 0, 9), 2.958, SprtResult::accept_h1},
    {0, 100, penta(0, 0, 0, 0, 15), 4.930, SprtResult::accept_h1},
    {0, 100, penta(0, 0, 1, 0, 15), 5.178, SprtResult::accept_h1},
    {0, 100, penta(15, 0, 0, 0, 0), -3.705, SprtResult::accept_h0},
    {0, 5, penta(1, 2, 4, 6, 3), 0.1505, SprtResult::go_on},
    {0, 5, penta(0, 2, 6, 2, 0), -0.0103, SprtResult::go_on},
    {0, 5, penta(0, 0, 9, 0, 0), -2.509, SprtResult::go_on},
    {0, 5, penta(0, 0, 10, 0, 0), -3.019, SprtResult::accept_h0},
    {0, 50, penta(1, 2, 4, 6, 3), 1.170, SprtResult::go_on},
    {0, 50, penta(3, 6, 4, 2, 1), -1.753, SprtResult::go_on},
};

// Joins the five counts with single spaces. The text serves both as a failure label and as the
// argument to --stats, so the format must stay one the program can parse.
std::string counts_words(const Counts& c) {
  std::string s;
  for (long long n : c.penta) {
    if (!s.empty()) s += ' ';
    s += std::to_string(n);
  }
  return s;
}

TEST(Stats, SprtOnWorkedTables) {
  for (const SprtCase& c : SPRT_CASES) {
    const SprtState s = sprt_state(Sprt{c.elo0, c.elo1, 0.05, 0.05, true}, c.counts);
    EXPECT_NEAR(s.llr, c.llr, 0.0005) << c.elo1 << ": " << counts_words(c.counts);
    EXPECT_EQ(s.result, c.result) << c.elo1 << ": " << counts_words(c.counts);
    // With both error rates at 0.05 the bounds are log(0.05 / 0.95) and log(0.95 / 0.05), the same
    // for every row.
    EXPECT_NEAR(s.lower, -2.944, 0.0005);
    EXPECT_NEAR(s.upper, 2.944, 0.0005);
  }
  // Before the first pair there is no evidence.
  EXPECT_EQ(sprt_state(Sprt{0, 5, 0.05, 0.05, true}, Counts{}).llr, 0);
  // Other error rates move the bounds, and with them the decision.
  const Sprt loose{0, 100, 0.1, 0.2, true};
  const SprtState b = sprt_state(loose, penta(0, 0, 0, 0, 7));
  // The lower bound is log(beta / (1 - alpha)), the upper log((1 - beta) / alpha). Unequal rates
  // show a swap of the two, which equal rates would hide.
  EXPECT_NEAR(b.lower, std::log(0.2 / 0.9), 1e-12);
  EXPECT_NEAR(b.upper, std::log(0.8 / 0.1), 1e-12);
  // Seven double wins give an LLR of about 2.30, above log(8) = 2.079 but below 2.944, so the same
  // counts go on under the stricter rates.
  EXPECT_EQ(b.result, SprtResult::accept_h1);
  EXPECT_EQ(sprt_state(Sprt{0, 100, 0.05, 0.05, true}, penta(0, 0, 0, 0, 7)).result, SprtResult::go_on);
}

// bughouse-match --stats prints, for counts given by hand, the lines the
// runner prints after a pair.
TEST(Stats, StatsCommandMirrorsTheWorkedTables) {
  TempDir tmp;
  for (const SprtCase& c : SPRT_CASES) {
    char elo0[32], elo1[32];
    // %g prints 100 without decimals. The same text is passed as an argument and expected back in
    // the SPRT line, so the two must match to the letter.
    std::snprintf(elo0, sizeof elo0, "elo0=%g", c.elo0);
    std::snprintf(elo1, sizeof elo1, "elo1=%g", c.elo1);
    // The five counts go in as one argument with spaces; the call after the loop passes them as
    // five separate ones. Both forms have to work.
    const RunResult r = run_program({MATCH_BINARY, "--stats", counts_words(c.counts), "--sprt", elo0, elo1}, tmp.path());
    ASSERT_EQ(r.status, 0) << r.output;
    const std::vector<std::string> lines = lines_of(r.output);
    // An assertion that ends the test, as lines[1] is read below.
    ASSERT_EQ(lines.size(), 2u) << r.output;
    EXPECT_EQ(lines[0], pairs_line("engines 1+2", c.counts, 0, false));
    // The middle count mixes two draws with a win and a loss, so wins, draws and losses cannot be
    // derived from the five counts and must not be printed.
    EXPECT_EQ(lines[0].find("W-D-L"), std::string::npos) << lines[0];
    const std::string head = std::string("SPRT ") + elo0 + " " + elo1 + " alpha=0.05 beta=0.05: LLR ";
    // Searching backwards from position 0 can match only at the start of the line. It must hold
    // before the number is read at head.size().
    ASSERT_EQ(lines[1].rfind(head, 0), 0u) << lines[1];
    // atof stops at the first character after the number, so the rest of the line does no harm.
    EXPECT_NEAR(std::atof(lines[1].c_str() + head.size()), c.llr, 0.001) << lines[1];  // printed to 3 places
    const char* verdict = c.result == SprtResult::accept_h1   ? "bounds -2.944 and 2.944: H1 accepted (elo1)"
                          : c.result == SprtResult::accept_h0 ? "bounds -2.944 and 2.944: H0 accepted (elo0)"
                                                              : "bounds -2.944 and 2.944";
    // Compares the end of the line, so an undecided row must stop right after the bounds, with no
    // verdict behind them.
    EXPECT_EQ(lines[1].substr(lines[1].size() - std::strlen(verdict)), verdict) << lines[1];
  }
  const RunResult worked = run_program({MATCH_BINARY, "--stats", "1", "2", "4", "6", "3"}, tmp.path());
  EXPECT_EQ(worked.status, 0);
  // The whole output is compared: without --sprt there is one line and no SPRT line after it.
  EXPECT_EQ(worked.output, "Pairs 16: engines 1+2 pentanomial 1 2 4 6 3, Elo +88.7 (-8.3 to +202.1), LOS 96.3%\n");
  // Too few counts, too many, one that is no number, and a negative one; each must end with status
  // 2 and the same message.
  for (const char* bad : {"1 2 3 4", "1 2 3 4 5 6", "1 2 x 4 5", "1 -2 3 4 5"}) {
    const RunResult r = run_program({MATCH_BINARY, "--stats", bad}, tmp.path());
    EXPECT_EQ(r.status, 2) << bad;
    EXPECT_NE(r.output.find("--stats needs five counts from 0 (LL LD DD+WL WD WW)"), std::string::npos) << r.output;
  }
}

TEST(Stats, EloTexts) {
  EXPECT_EQ(elo_text(88.66), "+88.7");
  EXPECT_EQ(elo_text(-8.3), "-8.3");
  // Rounding to one decimal would give -0.0; the text drops the sign, and zero gets no plus
  // either.
  EXPECT_EQ(elo_text(-0.01), "0.0");
  EXPECT_EQ(elo_text(INF), "+inf");
  EXPECT_EQ(elo_text(-INF), "-inf");
}

}  // namespace
