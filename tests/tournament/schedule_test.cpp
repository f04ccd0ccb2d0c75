// The schedule of pairs: shards, openings per pair, games played again
// after an abort, and a schedule taken up again from a saved state.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "tournament/schedule.h"

using namespace quarlo::match;

namespace {

// Takes jobs until next() refuses and reports none of them, so each returned job still counts as
// running. The vector keeps the order of handing out, and the tests index into it.
std::vector<Job> drain(PairSchedule& s) {
  std::vector<Job> out;
  Job j;
  while (s.next(j)) out.push_back(j);
  return out;
}

TEST(Schedule, ShardsTogetherPlayEveryPairOnce) {
  std::multiset<long long> seen;
  // Pair p belongs to the shard with index p % 3: shard 0 gets pairs 0, 3, 6 and 9, shard 1 gets
  // 1, 4 and 7, shard 2 gets 2, 5 and 8.
  for (int k = 0; k < 3; ++k) {
    ShardSpec shard{true, k, 3};
    PairSchedule s(10, shard, 3);
    for (const Job& j : drain(s)) {
      EXPECT_EQ(j.pair % 3, k);
      // A pair yields two jobs, so counting game 1 alone gives one entry per pair. The multiset
      // keeps duplicates, which a set would hide.
      if (j.game == 1) seen.insert(j.pair);
    }
  }
  EXPECT_EQ(seen.size(), 10u);
  for (long long p = 0; p < 10; ++p) EXPECT_EQ(seen.count(p), 1u) << p;
  // More shards than pairs: the last ones have nothing to do.
  PairSchedule empty(2, ShardSpec{true, 4, 5}, 3);
  // Pairs 0 and 1 leave remainders 0 and 1 by 5, so index 4 gets nothing and is finished before
  // any call to next().
  EXPECT_EQ(empty.planned(), 0);
  EXPECT_TRUE(empty.finished());
}

TEST(Schedule, GamesOfAPairAndItsCompletion) {
  PairSchedule s(2, ShardSpec{}, 3);
  const std::vector<Job> jobs = drain(s);
  ASSERT_EQ(jobs.size(), 4u);
  EXPECT_EQ(jobs[0].pair, 0);
  EXPECT_EQ(jobs[0].game, 1);
  EXPECT_EQ(jobs[1].game, 2);
  EXPECT_EQ(s.running(), 4);
  // Filled when a pair completes, and indexed by game number rather than by order of arrival: game
  // 2 reports 0.5 first, yet its score lands in scores[1].
  double scores[2];
  EXPECT_EQ(s.finish(jobs[1], false, 0.5, scores), PairEvent::none);
  EXPECT_EQ(s.finish(jobs[0], false, 1, scores), PairEvent::completed);
  EXPECT_EQ(scores[0], 1);
  EXPECT_EQ(scores[1], 0.5);
  // A report that does not belong to a running game changes nothing.
  EXPECT_EQ(s.finish(jobs[0], false, 1, scores), PairEvent::none);
  EXPECT_FALSE(s.finished());
  EXPECT_EQ(s.finish(jobs[2], false, 0, scores), PairEvent::none);
  // Pair 1 has one result in and one game running, which makes it a half. Pair 0 is complete and
  // no longer listed.
  ASSERT_EQ(s.halves().size(), 1u);
  EXPECT_EQ(s.halves()[0].pair, 1);
  EXPECT_EQ(s.halves()[0].game, 1);
  EXPECT_EQ(s.finish(jobs[3], false, 0, scores), PairEvent::completed);
  EXPECT_TRUE(s.finished());
  EXPECT_EQ(s.done_pairs(), (std::vector<long long>{0, 1}));
}

// The last constructor argument is the number of attempts a pair may have, here two.
TEST(Schedule, AnAbortedGamePlaysThePairAgainOnceItsOtherGameIsIn) {
  PairSchedule s(1, ShardSpec{}, 2);
  Job g1, g2, j;
  ASSERT_TRUE(s.next(g1));
  ASSERT_TRUE(s.next(g2));
  double scores[2];
  // Game 1 aborted while game 2 still runs: nothing new yet.
  EXPECT_EQ(s.finish(g1, true, 0, scores), PairEvent::none);
  // The new attempt must wait for game 2, or two attempts of the same pair would run at once.
  EXPECT_FALSE(s.next(j));
  // The last report of the attempt triggers the replay. The valid score of game 2 is thrown away,
  // as both games come out again below.
  EXPECT_EQ(s.finish(g2, false, 1, scores), PairEvent::replayed);
  const std::vector<Job> again = drain(s);
  ASSERT_EQ(again.size(), 2u);
  EXPECT_EQ(again[0].attempt, 2);
  EXPECT_EQ(again[1].attempt, 2);
  // The second attempt is aborted too: with two attempts allowed, the pair
  // is left out.
  EXPECT_EQ(s.finish(again[1], false, 1, scores), PairEvent::none);
  // The reports arrive in the other order this time, good game first, and the outcome is again
  // decided by the last one.
  EXPECT_EQ(s.finish(again[0], true, 0, scores), PairEvent::dropped);
  // A dropped pair counts as settled, so it does not keep the schedule open.
  EXPECT_TRUE(s.finished());
  EXPECT_EQ(s.dropped_pairs(), (std::vector<long long>{0}));
  // The score reported for game 2 of the dropped attempt must not linger as a half.
  EXPECT_TRUE(s.halves().empty());

  // An abort before the pair's other game was handed out takes that game
  // back: the new attempt plays both.
  PairSchedule t(1, ShardSpec{}, 3);
  ASSERT_TRUE(t.next(g1));
  // No other game of the pair is running, so the replay comes at once instead of after a second
  // report.
  EXPECT_EQ(t.finish(g1, true, 0, scores), PairEvent::replayed);
  const std::vector<Job> both = drain(t);
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[0].game, 1);
  EXPECT_EQ(both[1].game, 2);
  EXPECT_EQ(both[0].attempt, 2);
}

TEST(Schedule, TakesUpASavedState) {
  PairSchedule s(4, ShardSpec{}, 3);
  // The saved state is put in before the first next(), so that settled games are not handed out.
  s.mark_done(0);
  s.mark_half(1, 2, 1, 0.5);
  s.mark_dropped(3);
  const std::vector<Job> jobs = drain(s);
  // Pairs 0 and 3 are settled, pair 1 lacks only game 1, and pair 2 needs both games: 0 + 1 + 2 +
  // 0 = 3 jobs.
  ASSERT_EQ(jobs.size(), 3u);
  EXPECT_EQ(jobs[0].pair, 1);
  EXPECT_EQ(jobs[0].game, 1);
  EXPECT_EQ(jobs[1].pair, 2);
  EXPECT_EQ(jobs[2].pair, 2);
  double scores[2];
  EXPECT_EQ(s.finish(jobs[0], false, 1, scores), PairEvent::completed);
  EXPECT_EQ(scores[0], 1);
  // This score was never reported here: it comes from mark_half() and is joined with the fresh
  // result of game 1.
  EXPECT_EQ(scores[1], 0.5);
  // Pair 0, marked as done, counts along with pair 1.
  EXPECT_EQ(s.completed(), 2);
  s.stop();
  Job j;
  EXPECT_FALSE(s.next(j));
  EXPECT_FALSE(s.finished());  // games still running
  s.finish(jobs[1], false, 0, scores);
  s.finish(jobs[2], false, 0, scores);
  EXPECT_TRUE(s.finished());
}

TEST(Schedule, OpeningsAndSeedsOfPairs) {
  const OpeningPlan sequential(5, false, 4, 7);
  std::vector<int> got;
  for (long long p = 0; p < 7; ++p) got.push_back(sequential.opening_of_pair(p));
  // The start is given from 1 and the result counts from 0: start 4 maps pair 0 to opening 3, and
  // (3 + p) % 5 wraps pair 2 to opening 0.
  EXPECT_EQ(got, (std::vector<int>{3, 4, 0, 1, 2, 3, 4}));
  // A shuffle that depends on the seed alone, each opening once a round.
  const OpeningPlan random(6, true, 1, 42), same(6, true, 1, 42), other(6, true, 1, 43);
  std::set<int> round;
  bool differs = false;
  for (long long p = 0; p < 6; ++p) {
    round.insert(random.opening_of_pair(p));
    EXPECT_EQ(random.opening_of_pair(p), same.opening_of_pair(p));
    // The second round repeats the order of the first instead of shuffling anew.
    EXPECT_EQ(random.opening_of_pair(p), random.opening_of_pair(p + 6));
    // One differing pair is enough, since two shuffles may agree in some places.
    differs = differs || random.opening_of_pair(p) != other.opening_of_pair(p);
  }
  EXPECT_EQ(round.size(), 6u);
  EXPECT_TRUE(differs);
  // A plan built without openings answers -1, which is no valid index.
  EXPECT_EQ(OpeningPlan().opening_of_pair(3), -1);
  EXPECT_EQ(pair_seed(5, 3), pair_seed(5, 3));
  EXPECT_NE(pair_seed(5, 3), pair_seed(5, 4));
  EXPECT_NE(pair_seed(5, 3), pair_seed(6, 3));
}

TEST(Schedule, ShardsFromTheCommandLineAndBatchSystems) {
  // K counts from 0, so 0/1 is accepted and 4/4 refused. For auto, the array minimum is subtracted
  // when it is set: task 7 with minimum 1 gives index 6, and without it 7. The error field is a
  // fragment of the expected message and is null in accepted rows.
  const struct {
    const char* text;
    std::map<std::string, std::string> env;
    int index, count;  // -1: refused
    const char* error;
  } cases[] = {
      {"2/4", {}, 2, 4, nullptr},
      {"0/1", {}, 0, 1, nullptr},
      {"4/4", {}, -1, 0, "is not below 4"},
      {"1/0", {}, -1, 0, "N a number from 1"},
      {"x/3", {}, -1, 0, "K must be a number"},
      {"3", {}, -1, 0, "give K/N"},
      {"auto/16", {{"SLURM_ARRAY_TASK_ID", "7"}, {"SLURM_ARRAY_TASK_MIN", "1"}}, 6, 16, nullptr},
      {"auto/16", {{"SLURM_ARRAY_TASK_ID", "7"}}, 7, 16, nullptr},
      {"auto/8", {{"JOB_COMPLETION_INDEX", "5"}}, 5, 8, nullptr},
      {"auto/8", {{"JOB_COMPLETION_INDEX", "8"}}, -1, 0, "is not below 8"},
      {"auto/8", {{"JOB_COMPLETION_INDEX", "five"}}, -1, 0, "is no number"},
      {"auto/8", {}, -1, 0, "neither SLURM_ARRAY_TASK_ID nor JOB_COMPLETION_INDEX"},
  };
  for (const auto& c : cases) {
    ShardSpec shard;
    std::string error;
    // The lookup reads the row's own map instead of the process environment, so the outcome does
    // not depend on where the test runs. The returned pointer belongs to a string in the table,
    // which outlives the call.
    const bool ok = parse_shard(c.text, shard, error, [&](const char* name) -> const char* {
      const auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    });
    if (c.index >= 0) {
      EXPECT_TRUE(ok) << c.text << ": " << error;
      EXPECT_TRUE(shard.on);
      EXPECT_EQ(shard.index, c.index) << c.text;
      EXPECT_EQ(shard.count, c.count) << c.text;
    } else {
      EXPECT_FALSE(ok) << c.text;
      EXPECT_NE(error.find(c.error), std::string::npos) << c.text << ": " << error;
    }
  }
}

}  // namespace
