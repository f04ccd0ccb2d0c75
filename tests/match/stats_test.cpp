// The match statistics on tables of counts worked out by hand.
#include <gtest/gtest.h>

#include <cmath>

#include "match/stats.h"

using namespace quarlo::match;

namespace {

// Checks the Elo summary, the pair counting, the sequential test and the Elo texts against values
// worked out by hand. Most cases start from penta, which makes a Counts from five pair counts,
// worst result first. The table SPRT_CASES is used twice, once on sprt_state directly and once
// through the match program's --stats, so that the library and the command must agree on it. Elo
// values in the tables have one decimal, and the tolerance here is half of that last digit.
constexpr double TOL = 0.05;
constexpr double INF = INFINITY;

// Fills only the pentanomial and leaves wins, draws and losses as Counts sets them. The place i
// stands for a pair worth i/4 of its two points: 1 2 4 6 3 gives (0.5 + 2 + 4.5 + 3) / 16 = 0.625.
Counts penta(long long a, long long b, long long c, long long d, long long e) {
  Counts k;
  k.penta = {a, b, c, d, e};
  return k;
}

// An infinite value needs the exact comparison: infinity minus infinity is no number, so
// EXPECT_NEAR would fail even on a match. Equality also checks the sign.
void expect_elo(double got, double want, const char* what) {
  if (std::isinf(want)) EXPECT_EQ(got, want) << what;
  else EXPECT_NEAR(got, want, TOL) << what;
}

TEST(Stats, SummariesOfWorkedTables) {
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
    const Summary s = summarize(c.counts);
    const std::string what = std::to_string(c.counts.penta[0]) + "," + std::to_string(c.counts.penta[1]) + "," +
                             std::to_string(c.counts.penta[2]) + "," + std::to_string(c.counts.penta[3]) + "," +
                             std::to_string(c.counts.penta[4]);
    EXPECT_EQ(s.pairs, c.counts.pairs()) << what;
    EXPECT_NEAR(s.mean, c.mean, 1e-9) << what;
    EXPECT_NEAR(s.variance, c.variance, 1e-9) << what;
    expect_elo(s.elo, c.elo, what.c_str());
    EXPECT_EQ(s.has_interval, c.interval) << what;
    if (c.interval) {
      expect_elo(s.elo_low, c.low, what.c_str());
      expect_elo(s.elo_high, c.high, what.c_str());
    }
    EXPECT_NEAR(s.los, c.los, 0.0005) << what;
  }
  const Summary none = summarize(Counts{});
  EXPECT_EQ(none.pairs, 0);
  EXPECT_FALSE(none.has_interval);
  EXPECT_EQ(none.los, 0.5);
}

// The place in the pentanomial is twice the sum of both scores: 0.5 and 1 go to place 3. WL and DD
// both reach place 2, which is why it ends at 2 here.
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
  EXPECT_EQ(c.penta, (std::array<long long, 5>{1, 1, 2, 1, 1}));
  Counts sum = c;
  sum.add(c);
  EXPECT_EQ(sum.penta, (std::array<long long, 5>{2, 2, 4, 2, 2}));
  // Every pair adds two games, so the two kinds of counts must stay in step through add as well:
  // 24 games for 12 pairs.
  EXPECT_EQ(sum.wins + sum.draws + sum.losses, 2 * sum.pairs());
}

TEST(Stats, SprtOnWorkedTables) {
  Sprt t;
  t.elo0 = 0;
  t.elo1 = 5;
  const SprtState a = sprt_state(t, penta(1, 2, 4, 6, 3));
  EXPECT_NEAR(a.llr, 0.179, 0.0005);
  EXPECT_NEAR(a.lower, -2.944, 0.0005);
  EXPECT_NEAR(a.upper, 2.944, 0.0005);
  EXPECT_EQ(a.result, SprtResult::go_on);
  EXPECT_NEAR(sprt_state(t, penta(0, 2, 6, 2, 0)).llr, -0.0104, 0.00005);
  // No variance: no evidence either way.
  for (const Counts& c : {penta(0, 0, 0, 0, 9), penta(0, 0, 3, 0, 0), Counts{}}) {
    const SprtState s = sprt_state(t, c);
    EXPECT_EQ(s.llr, 0);
    EXPECT_EQ(s.result, SprtResult::go_on);
  }
  // Crossing each bound; other error rates move the bounds.
  EXPECT_EQ(sprt_state(t, penta(10, 40, 100, 200, 150)).result, SprtResult::accept_h1);
  EXPECT_EQ(sprt_state(t, penta(150, 200, 100, 40, 10)).result, SprtResult::accept_h0);
  t.alpha = 0.1;
  t.beta = 0.2;
  const SprtState b = sprt_state(t, Counts{});
  EXPECT_NEAR(b.lower, std::log(0.2 / 0.9), 1e-12);
  EXPECT_NEAR(b.upper, std::log(0.8 / 0.1), 1e-12);
}

TEST(Stats, EloTexts) {
  EXPECT_EQ(elo_text(88.66), "+88.7");
  EXPECT_EQ(elo_text(-8.3), "-8.3");
  // The sign follows the rounded value, so a tiny negative number does not print as -0.0.
  EXPECT_EQ(elo_text(-0.01), "0.0");
  EXPECT_EQ(elo_text(INF), "+inf");
  EXPECT_EQ(elo_text(-INF), "-inf");
}

}  // namespace
