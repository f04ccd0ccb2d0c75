// Matches as testing campaigns: a sequential test that stops the match, a
// match killed and resumed, shards under GNU parallel added up, and the
// saved state guarding what a resumed match may change.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <map>

#include "tournament/state.h"
#include "tournament/stats.h"
#include "support/match_support.h"

using namespace quarlo::match;
using namespace quarlo::match::testing;

namespace {

// The counts of the complete pairs of PGN games, from their Round tags and
// results (the last games of a pair count, as in the runner).
Counts counts_of(const std::vector<PgnGame>& games, std::map<std::string, int>* rounds = nullptr) {
  std::map<long long, std::array<double, 2>> pairs;
  std::map<long long, std::array<bool, 2>> have;
  for (const PgnGame& g : games) {
    const std::string& round = g.tags.at("Round");
    if (rounds) ++(*rounds)[round];
    const long long pair = std::atoll(round.c_str());
    const int game = round.back() - '1';
    if (g.result == "*") {
      have[pair] = {false, false};
      continue;
    }
    const double white_a = g.result == "1-0" ? 1 : g.result == "0-1" ? 0 : 0.5;
    pairs[pair][game] = game == 0 ? white_a : 1 - white_a;
    have[pair][game] = true;
  }
  Counts c;
  for (const auto& [pair, h] : have)
    if (h[0] && h[1]) add_pair(c, pairs[pair][0], pairs[pair][1]);
  return c;
}

std::string counts_text(const Counts& c) {
  std::string s = "engines 1+2 W-D-L " + std::to_string(c.wins) + "-" + std::to_string(c.draws) + "-" +
                  std::to_string(c.losses) + ", pentanomial";
  for (long long n : c.penta) s += " " + std::to_string(n);
  return s;
}

std::string last_line_starting(const std::string& text, const std::string& prefix) {
  std::string found;
  for (const std::string& l : lines_of(text))
    if (l.rfind(prefix, 0) == 0) found = l;
  return found;
}

// Engines 1 and 2 win every first game (WhiteB, engine 4, resigns at once)
// and every other second game (WhiteB, engine 2, resigns); otherwise
// WhiteA, engine 3, resigns a moment later: pairs of WW and WL.
TEST(LongMatch, SprtStopsTheMatchWhenABoundIsCrossed) {
  FakeMatch m({IDLE, "resign-on-go 2 0\n", "resign-on-go 1 300\n", "resign-on-go 1 0\n"});
  RunResult r = m.run({"--games", "40", "--concurrency", "2", "--tc", "1", "--sprt", "elo0=0", "elo1=200"});
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("SPRT: H1 accepted; the match stops when the games still running have ended"),
            std::string::npos)
      << r.output;
  // The pair that decided says so; a pair still running then may end as a
  // WL and pull the last LLR back under the bound, which changes nothing.
  EXPECT_NE(r.output.find("bounds -2.944 and 2.944: H1 accepted (elo1)"), std::string::npos) << r.output;
  const std::vector<PgnGame> games = m.pgn();
  // Pairs of WW and WL cross the bound at the ninth; games still running
  // then end, far from the 40 games allowed.
  EXPECT_LE(games.size(), 20u);
  const Counts c = counts_of(games);
  EXPECT_GE(c.pairs(), 4);
  EXPECT_NE(last_line_starting(r.output, "Pairs ").find(counts_text(c)), std::string::npos) << r.output;
  // The state says the test decided: resuming plays nothing more.
  RunResult again = m.run({"--games", "40", "--tc", "1", "--sprt", "elo0=0", "elo1=200", "--resume"});
  ASSERT_EQ(again.status, 0) << again.output;
  EXPECT_NE(again.output.find("the test had accepted H1"), std::string::npos) << again.output;
  EXPECT_EQ(m.pgn().size(), games.size());
}

// Engines 3 and 4 resign at every "go", engines 1 and 2 never move: every
// pair is a double win, and the test accepts H1 at the ninth pair, as its
// formula says (2.958 against 2.944; 2.629 after eight).
TEST(LongMatch, SprtStopsAtTheNinthDoubleWin) {
  FakeMatch m({IDLE, IDLE, "resign-on-go 1 0\n", "resign-on-go 1 0\n"});
  RunResult r = m.run({"--games", "40", "--tc", "1", "--sprt", "elo0=0", "elo1=100"});
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("Pairs 8 of 20: engines 1+2 W-D-L 16-0-0, pentanomial 0 0 0 0 8, Elo +inf (no interval), "
                          "LOS 100.0%\nSPRT elo0=0 elo1=100 alpha=0.05 beta=0.05: LLR 2.629, bounds -2.944 and 2.944\n"),
            std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("Pairs 9 of 20: engines 1+2 W-D-L 18-0-0, pentanomial 0 0 0 0 9, Elo +inf (no interval), "
                          "LOS 100.0%\nSPRT elo0=0 elo1=100 alpha=0.05 beta=0.05: LLR 2.958, bounds -2.944 and 2.944: "
                          "H1 accepted (elo1)\nSPRT: H1 accepted"),
            std::string::npos)
      << r.output;
  EXPECT_EQ(m.pgn().size(), 18u);
}

// Under --shard the test is reported but the shard plays all its pairs;
// the merged state says what the test would decide.
TEST(LongMatch, SprtNeverStopsAShard) {
  FakeMatch m({IDLE, "resign-on-go 2 0\n", "resign-on-go 1 100\n", "resign-on-go 1 0\n"});
  // Ten pairs, at most five of them WL: past the upper bound.
  RunResult r = m.run({"--games", "20", "--concurrency", "2", "--tc", "1", "--sprt", "elo0=0", "elo1=200", "--shard",
                       "0/1", "--seed", "1"});
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output.find("the match stops"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("H1 accepted (elo1)"), std::string::npos) << r.output;
  EXPECT_EQ(m.pgn().size(), 20u);
  RunResult merged = run_program({MATCH_BINARY, "--merge", m.tmp / "match.state"}, m.tmp.path());
  ASSERT_EQ(merged.status, 0) << merged.output;
  EXPECT_NE(merged.output.find("Merged 1 state: 10 pairs counted of 10"), std::string::npos) << merged.output;
  EXPECT_NE(last_line_starting(merged.output, "SPRT elo0=0 elo1=200").find("H1 accepted (elo1)"), std::string::npos)
      << merged.output;
}

// Killed with SIGKILL during a game and resumed: every game is in the PGN
// once, and the counts are the PGN's.
TEST(LongMatch, KilledMatchResumesWithEveryGameOnce) {
  FakeMatch m({"random 41 15\n", "random 42 15\n", "random 43 15\n", "random 44 15\n"});
  const std::vector<std::string> args = {"--games", "10", "--concurrency", "2", "--tc", "1", "--max-moves", "25",
                                         "--seed", "3", "--random-plies", "1"};
  Child runner;
  std::string error;
  ASSERT_TRUE(spawn_child(m.argv(args), m.tmp.path(), m.tmp / "stderr.txt", runner, error)) << error;
  // Once three games are recorded, kill the runner and its workers at once.
  const int64_t give_up = now_ms() + 60000;
  while (lines_starting(m.tmp / "match.pgn", "[Round ").size() < 3 && now_ms() < give_up) usleep(5000);
  kill(-runner.pid, SIGKILL);
  ASSERT_TRUE(reap_child_within(runner, 10000));
  finish_child(runner, 0);
  ASSERT_LT(lines_starting(m.tmp / "match.pgn", "[Round ").size(), 10u) << "the match ended before the kill";
  // A half-written game may follow the last recorded one.
  MatchState st;
  ASSERT_TRUE(read_state(m.tmp / "match.state", st, error)) << error;
  EXPECT_LE(st.pgn_length, static_cast<long long>(read_file(m.tmp / "match.pgn").size()));

  std::vector<std::string> resume = args;
  resume.push_back("--resume");
  RunResult r = m.run(resume);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("Resuming: "), std::string::npos) << r.output;
  std::map<std::string, int> rounds;
  const Counts c = counts_of(m.pgn(), &rounds);
  ASSERT_EQ(rounds.size(), 10u) << r.output;
  for (const auto& [round, n] : rounds) EXPECT_EQ(n, 1) << round;
  EXPECT_EQ(c.pairs(), 5);
  EXPECT_NE(last_line_starting(r.output, "Pairs ").find("Pairs 5 of 5: " + counts_text(c)), std::string::npos)
      << r.output;
  RunResult check = run_program({MATCH_BINARY, "--check-pgn", m.tmp / "match.pgn"}, m.tmp.path());
  EXPECT_EQ(check.status, 0) << check.output;
}

TEST(LongMatch, ResumeRefusesOtherSettingsAndDamagedStates) {
  FakeMatch m({"random 51 0\n", "random 52 0\n", "random 53 0\n", "random 54 0\n"});
  const std::vector<std::string> args = {"--games", "2", "--tc", "1", "--max-moves", "10", "--seed", "4"};
  ASSERT_EQ(m.run(args).status, 0);
  const std::string state = read_file(m.tmp / "match.state");
  const struct {
    std::vector<std::string> change;
    const char* error;
  } cases[] = {
      {{"--tc", "2"}, "the setting tc was 1+0, now 2+0"},
      {{"--seed", "5"}, "the setting seed was 4, now 5"},
      {{"--max-moves", "11"}, "the setting max-moves was 10, now 11"},
      {{"--mate-rule", "server"}, "the setting mate-rule was engine, now server"},
      {{"--sprt", "elo0=0", "elo1=5"}, "the setting sprt was (none), now elo0=0 elo1=5 alpha=0.05 beta=0.05"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> a = args;
    a.insert(a.end(), c.change.begin(), c.change.end());
    a.push_back("--resume");
    RunResult r = m.run(a);
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("--resume: " + (m.tmp / "match.state") + ": " + c.error), std::string::npos)
        << c.error << "\n" << r.output;
  }
  // What may differ: concurrency, time-outs, the log. Nothing is left to play.
  std::vector<std::string> a = args;
  a.insert(a.end(), {"--concurrency", "3", "--timeout", "9", "--log", m.tmp / "x.log", "--resume"});
  RunResult ok = m.run(a);
  EXPECT_EQ(ok.status, 0) << ok.output;
  EXPECT_NE(ok.output.find("Resuming: 1 pair counted"), std::string::npos) << ok.output;
  EXPECT_EQ(m.pgn().size(), 2u);

  const struct {
    const char* name;
    std::string text;
    const char* error;
  } damaged[] = {
      {"not a state", "hello\n", "match.state:1: not a bughouse-match state file"},
      {"cut short", state.substr(0, state.find("done")), "the file ends early"},
      {"bad counts", state.substr(0, state.find("counts")) + "counts\t1\t0\t0\t0\t0\t0\t0\t0\n" +
                         state.substr(state.find("tally")), "the game counts do not fit the pair counts"},
      {"bad line", state.substr(0, state.find("end\n")) + "what\n", "cannot read: what"},
  };
  for (const auto& d : damaged) {
    write_file(m.tmp / "match.state", d.text);
    std::vector<std::string> b = args;
    b.push_back("--resume");
    RunResult r = m.run(b);
    EXPECT_EQ(r.status, 1) << d.name << "\n" << r.output;
    EXPECT_NE(r.output.find(d.error), std::string::npos) << d.name << "\n" << r.output;
  }
  write_file(m.tmp / "match.state", state);
  write_file(m.tmp / "match.pgn", "");
  std::vector<std::string> b = args;
  b.push_back("--resume");
  RunResult shorter = m.run(b);
  EXPECT_EQ(shorter.status, 1);
  EXPECT_NE(shorter.output.find("is shorter than its state says"), std::string::npos) << shorter.output;
}

// Running the same command again refuses to touch the match; --resume with
// a larger --games extends it, and its test goes on from its counts.
TEST(LongMatch, AMatchIsNeverOverwrittenAndResumeExtendsIt) {
  FakeMatch m({IDLE, IDLE, "resign-on-go 1 0\n", "resign-on-go 1 0\n"});
  const std::vector<std::string> args = {"--tc", "1", "--seed", "6", "--sprt", "elo0=0", "elo1=100"};
  auto with = [&](std::initializer_list<const char*> more) {
    std::vector<std::string> a = args;
    a.insert(a.end(), more.begin(), more.end());
    return a;
  };
  RunResult first = m.run(with({"--games", "10"}));
  ASSERT_EQ(first.status, 0) << first.output;
  const std::string pgn = read_file(m.tmp / "match.pgn");
  const std::string state = read_file(m.tmp / "match.state");
  RunResult again = m.run(with({"--games", "10"}));
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.output.find((m.tmp / "match.pgn") + " already holds a match: add --resume to go on with it"),
            std::string::npos)
      << again.output;
  EXPECT_EQ(read_file(m.tmp / "match.pgn"), pgn);
  EXPECT_EQ(read_file(m.tmp / "match.state"), state);
  // The state alone is a match too.
  std::filesystem::rename(m.tmp / "match.pgn", m.tmp / "kept.pgn");
  RunResult state_only = m.run(with({"--games", "10"}));
  EXPECT_EQ(state_only.status, 1);
  EXPECT_NE(state_only.output.find((m.tmp / "match.state") + " already holds a match"), std::string::npos)
      << state_only.output;
  std::filesystem::rename(m.tmp / "kept.pgn", m.tmp / "match.pgn");

  RunResult shorter = m.run(with({"--games", "8", "--resume"}));
  EXPECT_EQ(shorter.status, 1);
  EXPECT_NE(shorter.output.find("the match has --games 10; it can be extended, not cut short"), std::string::npos)
      << shorter.output;
  // Five double wins were counted (LLR 1.643); four more accept H1.
  RunResult longer = m.run(with({"--games", "40", "--resume"}));
  ASSERT_EQ(longer.status, 0) << longer.output;
  EXPECT_NE(longer.output.find("Resuming: 5 pairs counted"), std::string::npos) << longer.output;
  EXPECT_NE(longer.output.find("Pairs 6 of 20: engines 1+2 W-D-L 12-0-0, pentanomial 0 0 0 0 6"), std::string::npos)
      << longer.output;
  EXPECT_NE(longer.output.find("pentanomial 0 0 0 0 9, Elo +inf (no interval), LOS 100.0%\nSPRT elo0=0 elo1=100 "
                               "alpha=0.05 beta=0.05: LLR 2.958, bounds -2.944 and 2.944: H1 accepted (elo1)"),
            std::string::npos)
      << longer.output;
  const std::string extended = read_file(m.tmp / "match.pgn");
  EXPECT_EQ(extended.substr(0, pgn.size()), pgn);
  std::map<std::string, int> rounds;
  EXPECT_EQ(counts_of(m.pgn(), &rounds).penta, (std::array<long long, 5>{0, 0, 0, 0, 9}));
  EXPECT_EQ(rounds.size(), 18u);
  EXPECT_EQ(rounds.rbegin()->second, 1);
}

// Three shards under GNU parallel: together they play every pair of the
// match once, and their merged counts are the sum of theirs.
TEST(LongMatch, ShardsUnderGnuParallelMergeIntoTheWholeMatch) {
  RunResult version = run_program({"parallel", "--version"}, "/");
  ASSERT_NE(version.output.find("GNU parallel"), std::string::npos)
      << "GNU parallel (Debian package parallel) is needed: run scripts/bootstrap";
  FakeMatch m({"random 61 0\n", "random 62 0\n", "random 63 0\n", "random 64 0\n"});
  std::vector<std::string> argv = {"parallel", "--will-cite", "-q", "-j3", MATCH_BINARY, "--shard", "{}/3",
                                   "--seed", "8", "--games", "14", "--tc", "1", "--max-moves", "20",
                                   "--random-plies", "2", "--pgn", m.tmp / "shard-{}.pgn", "--dir",
                                   m.tmp / "shard-{}"};
  for (const std::string& e : m.engines) {
    argv.push_back("--engine");
    argv.push_back(e);
  }
  for (const char* k : {":::", "0", "1", "2"}) argv.push_back(k);
  RunResult r = run_program(argv, m.tmp.path());
  ASSERT_EQ(r.status, 0) << r.output;
  std::map<std::string, int> rounds;
  Counts sum;
  for (int k = 0; k < 3; ++k) {
    std::map<std::string, int> mine;
    const Counts c = counts_of(m.pgn("shard-" + std::to_string(k) + ".pgn"), &mine);
    for (const auto& [round, n] : mine) {
      EXPECT_EQ((std::atoi(round.c_str()) - 1) % 3, k) << round;
      rounds[round] += n;
    }
    MatchState st;
    std::string error;
    ASSERT_TRUE(read_state(m.tmp / ("shard-" + std::to_string(k) + ".state"), st, error)) << error;
    ASSERT_EQ(st.counts.size(), 1u);
    EXPECT_EQ(st.counts[0], c) << k;
    sum.add(c);
  }
  ASSERT_EQ(rounds.size(), 14u);
  for (const auto& [round, n] : rounds) EXPECT_EQ(n, 1) << round;
  EXPECT_EQ(sum.pairs(), 7);

  RunResult merged = run_program({MATCH_BINARY, "--merge", m.tmp / "shard-0.state", m.tmp / "shard-1.state",
                                  m.tmp / "shard-2.state"},
                                 m.tmp.path());
  ASSERT_EQ(merged.status, 0) << merged.output;
  EXPECT_NE(merged.output.find("Merged 3 states: 7 pairs counted of 7"), std::string::npos) << merged.output;
  EXPECT_NE(merged.output.find("Pairs 7 of 7: " + counts_text(sum)), std::string::npos) << merged.output;

  RunResult twice =
      run_program({MATCH_BINARY, "--merge", m.tmp / "shard-0.state", m.tmp / "shard-0.state"}, m.tmp.path());
  EXPECT_EQ(twice.status, 1);
  EXPECT_NE(twice.output.find("are the same shard (0/3)"), std::string::npos) << twice.output;
}

}  // namespace
