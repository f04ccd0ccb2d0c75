// The match runner as a program, over scripted fake engines: what each
// engine is told (moves, holdings, partner messages, results), how games
// end, and that no engine process outlives the runner.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <regex>
#include <filesystem>
#include <set>
#include <sstream>

#include "pgn/pgn.h"
#include "support/match_support.h"

using namespace quarlo::match;
using namespace quarlo::match::testing;

namespace {

// Captures on both boards, a dropped pawn promoted to a rook and taken back
// as a pawn, drops; BlackA reads and writes SAN with usermove, WhiteB asks
// for SIGINT; WhiteB resigns at the end.
TEST(Runner, ScriptedGameTellsEveryEngineItsHoldings) {
  FakeMatch m({
      // engine 1, WhiteA
      "wait go\nsend move e2e4\nwait d7d5\nsend move exd5\nwait holding [P] [P]\nsend move b1c3\n"
      "wait h7h5\nsend move g1f3\nwait h8h6\nsend move P@h7\nwait a7a6\nsend move h7h8r\n",
      // engine 2, BlackB
      "wait e2e4\nsend move d7d5\nwait e4d5\nsend move d8d5\nwait holding [P] [P]\nsend move P@e6\n",
      // engine 3, BlackA
      "feature ping=1 usermove=1 san=1 sigint=0 myname=\"SanFake\" done=1\n"
      "wait usermove e4\nsend move d5\nwait usermove exd5\nsend move Qxd5\nwait usermove Nc3\nsend move h5\n"
      "wait usermove Nf3\nsend move Rh6\nwait holding [] [P]\nsend move a6\nwait usermove h8=R\nsend move Rxh8\n",
      // engine 4, WhiteB
      "feature ping=1 sigint=1 myname=\"Fake\" done=1\n"
      "wait go\nwait holding [P] [P]\nsend move e2e4\nwait d7d5\nsend move e4d5\nwait d8d5\n"
      "wait holding [PP] [P]\nsend move P@e5\nwait holding [P] []\nsend resign\n",
  }, true);
  RunResult r = m.run(v({"--games", "1", "--tc", "1"}));
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output.rfind("bughouse-match: 2 games (1 pair, rounded up to whole pairs) at 1+0, seed ", 0), 0u)
      << r.output;
  EXPECT_NE(r.output.find("Game 1.1 (A: 1-3, B: 4-2): 1-0, team 1 (WhiteA+BlackB) wins: WhiteB resigns"),
            std::string::npos)
      << r.output;

  const auto board_a = v({"holding [] []", "holding [] [P]", "holding [P] [P]", "holding [] [P]"});
  const auto board_b = v({"holding [] []", "holding [] [P]", "holding [P] [P]", "holding [PP] [P]",
                          "holding [P] [P]", "holding [P] []"});
  EXPECT_EQ(m.received(1, "holding"), board_a);
  EXPECT_EQ(m.received(3, "holding"), board_a);
  EXPECT_EQ(m.received(4, "holding"), board_b);
  EXPECT_EQ(m.received(2, "holding"), board_b);

  EXPECT_EQ(m.received(3, "usermove"),
            v({"usermove e4", "usermove exd5", "usermove Nc3", "usermove Nf3", "usermove P@h7", "usermove h8=R"}));
  std::vector<std::string> coords;
  auto square = [](const std::string& l, size_t i) { return l[i] >= 'a' && l[i] <= 'h' && l[i + 1] >= '1' && l[i + 1] <= '8'; };
  for (const std::string& l : lines_of(read_file(m.log(1))))
    if ((l.size() == 4 || l.size() == 5) && (square(l, 0) || l[1] == '@') && square(l, 2)) coords.push_back(l);
  EXPECT_EQ(coords, v({"d7d5", "d8d5", "h7h5", "h8h6", "a7a6", "h6h8"}));
  EXPECT_EQ(m.received(2, "P@"), v({"P@e5"}));

  // Set-up: the game's settings, partners by name, "easy" unless pondering.
  for (const char* line : {"new", "variant bughouse", "level 0 1 0", "easy", "partner Fake2"})
    EXPECT_TRUE(has_line(m.log(1), line)) << line;
  EXPECT_TRUE(has_line(m.log(3), "partner Fake4"));
  EXPECT_TRUE(has_line(m.log(2), "partner Fake1"));
  EXPECT_TRUE(has_line(m.log(3), "accepted usermove"));
  // Clocks before every move an engine must answer.
  const std::vector<std::string> log3 = lines_of(read_file(m.log(3)));
  for (size_t i = 1; i < log3.size(); ++i) {
    if (log3[i].rfind("usermove", 0) == 0) {
      EXPECT_EQ(log3[i - 1].rfind("otim ", 0), 0u) << log3[i];
    }
  }
  // SIGINT only to the engine that asked for it, when it may be thinking.
  for (int e : {1, 2, 3}) EXPECT_TRUE(m.received(e, "<SIGINT>").empty()) << e;
  // (The fake notes a signal when it reads its next line, so only the count
  // is certain: WhiteB was on move when board B's hands changed.)
  EXPECT_FALSE(m.received(4, "<SIGINT>").empty());
  // Results from each board's point of view, then quit.
  EXPECT_EQ(m.received(1, "result"), v({"result 1-0 {WhiteB resigns}"}));
  EXPECT_EQ(m.received(4, "result"), v({"result 0-1 {WhiteB resigns}"}));
  for (int e = 1; e <= 4; ++e) EXPECT_EQ(lines_of(read_file(m.dir(e) + "/later.log")).back(), "quit") << e;

  const std::vector<PgnGame> games = m.pgn();
  ASSERT_EQ(games.size(), 2u);
  EXPECT_EQ(games[1].tags.at("Round"), "1.2");
  EXPECT_EQ(replay_game(games[0]), "");
  std::string order;
  for (const MoveRecord& mv : games[0].moves)
    order += std::to_string(mv.number) + (mv.board ? (mv.side ? "b" : "B") : (mv.side ? "a" : "A")) + ". " + mv.san + " ";
  EXPECT_EQ(order,
            "1A. e4 1a. d5 2A. exd5 2a. Qxd5 1B. e4 1b. d5 2B. exd5 2b. Qxd5 3A. Nc3 3a. h5 4A. Nf3 4a. Rh6 "
            "5A. P@h7 5a. a6 6A. h8=R 6a. Rxh8 3B. P@e5 3b. P@e6 ");
  EXPECT_EQ(games[0].tags.at("BlackA"), "SanFake");
  EXPECT_EQ(games[0].result, "1-0");
}

TEST(Runner, PartnerMessagesGoBothWaysAndAbortEndsTheGame) {
  FakeMatch m({
      "wait go\nsend move e2e4\nsend tellics ptell hello {partner}\nwait ptell got it\n"
      "send tellics kibitz just a kibitz\nsend tellics abort\n",
      "wait ptell hello {partner}\nsend tellics ptell got it\n",
      IDLE,
      IDLE,
  }, true);
  RunResult r = m.run(v({"--games", "1", "--tc", "1"}));
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("*, aborted: aborted by WhiteA"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("0 drawn, 1 aborted"), std::string::npos) << r.output;
  EXPECT_EQ(m.received(2, "ptell"), v({"ptell hello {partner}"}));
  EXPECT_EQ(m.received(1, "ptell"), v({"ptell got it"}));
  for (int e : {3, 4}) EXPECT_TRUE(m.received(e, "ptell").empty()) << e;
  for (int e = 1; e <= 4; ++e) EXPECT_TRUE(m.received(e, "kibitz").empty()) << e;
  // The pair is played again from its opening; the aborted game stays in
  // the record.
  EXPECT_NE(r.output.find("Pair 1 had an aborted game: it is played again from its opening"), std::string::npos)
      << r.output;
  const std::vector<PgnGame> games = m.pgn();
  ASSERT_EQ(games.size(), 3u);
  EXPECT_EQ(games[0].result, "*");
  EXPECT_EQ(games[1].tags.at("Round"), "1.1");
  EXPECT_EQ(games[2].tags.at("Round"), "1.2");
  EXPECT_NE(games[1].result, "*");
  EXPECT_NE(r.output.find("Pairs 1 of 1: engines 1+2 W-D-L "), std::string::npos) << r.output;
  // Both tells in the record, after the move they followed, with the
  // sender's seat and clock; a closing brace cannot end the comment early.
  const std::string pgn = read_file(m.tmp / "match.pgn");
  const size_t tell = pgn.find("{ptell WhiteA ");
  EXPECT_LT(pgn.find("1A. e4 {"), tell) << pgn;
  EXPECT_NE(pgn.find(": hello {partner)}", tell), std::string::npos) << pgn;
  EXPECT_NE(pgn.find("{ptell BlackB 60.0: got it}"), std::string::npos) << pgn;
  ASSERT_EQ(games[0].tells.size(), 2u);
  EXPECT_EQ(games[0].tells[0].after, 1u);
  EXPECT_EQ(games[0].tells[0].seat, 0);
  EXPECT_EQ(games[0].tells[0].text, "hello {partner)");
  EXPECT_GT(games[0].tells[0].clock_ms, 59000);
  EXPECT_EQ(games[0].tells[1].seat, 3);
  EXPECT_EQ(games[0].tells[1].clock_ms, 60000);
  EXPECT_EQ(games[0].moves.size(), 1u);
  EXPECT_EQ(replay_game(games[0]), "");
}

// Each move's comment carries the mover's last complete thinking line
// before it as [%eval], from White's point of view, in either convention of
// mates; a move without one has none. Partner messages are all relayed;
// the record keeps them as --ptells says, and the end table counts both.
TEST(Runner, ThinkingLinesAndPartnerTalkGoIntoTheRecord) {
  const std::array<std::string, 4> scripts = {
      // engine 1, WhiteA
      "wait go\nsend 12 35 104 123456 e4 e5\nsend 13 80 150 200000 e4 !!\nsend move e2e4\n"
      "send tellics ptell time 1874\nsend tellics ptell otim 1773\nsend tellics ptell time 1874 otim 1773\n"
      "send tellics ptell I have 2 knights, sit for 10 seconds\n"
      "wait e7e5\nsend 15 999994 300 900000 Qh5 Nc6 Bc4 Nf6 Qxf7#\nsend move d1h5\n"
      "wait b8c6\nsend move f1c4\n",
      // engine 2, BlackB
      IDLE,
      // engine 3, BlackA: Fairy-Stockfish's kind of lines
      "wait e2e4\nsend 9 50 20 3000 0 150000 0\t e7e5\nsend move e7e5\n"
      "wait d1h5\nsend 20 100002 0 100 4 1000 0\t b8c6 h5f7\nsend move b8c6\n"
      "wait f1c4\nsend move g8f6\nsend tellics ptell done\n",
      // engine 4, WhiteB
      "wait ptell done\nsend resign\n",
  };
  const struct {
    const char* mode;
    std::vector<std::string> recorded;
    const char* table;
  } cases[] = {
      {nullptr, {"I have 2 knights, sit for 10 seconds", "done"}, "  WhiteA                    4 / 1            0 / 0"},
      {"all", {"time 1874", "otim 1773", "time 1874 otim 1773", "I have 2 knights, sit for 10 seconds", "done"},
       "  WhiteA                    4 / 4            0 / 0"},
      {"none", {}, "  WhiteA                    4 / 0            0 / 0"},
  };
  for (const auto& c : cases) {
    FakeMatch m(scripts, true);
    std::vector<std::string> args = {"--games", "1", "--tc", "1"};
    if (c.mode) args.insert(args.end(), {"--ptells", c.mode});
    RunResult r = m.run(args);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(has_line(m.log(1), "post"));
    EXPECT_EQ(m.received(2, "ptell"), v({"ptell time 1874", "ptell otim 1773", "ptell time 1874 otim 1773",
                                          "ptell I have 2 knights, sit for 10 seconds"}));
    EXPECT_NE(r.output.find(c.table), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("  BlackA                    0 / 0            1 / " + std::to_string(c.mode && !std::strcmp(c.mode, "none") ? 0 : 1)),
              std::string::npos)
        << r.output;
    const std::vector<PgnGame> games = m.pgn();
    ASSERT_EQ(games.size(), 2u);
    std::vector<std::string> recorded;
    for (const PartnerTell& t : games[0].tells) recorded.push_back(t.text);
    EXPECT_EQ(recorded, c.recorded) << (c.mode ? c.mode : "default");
  }
  FakeMatch m(scripts, true);
  RunResult r = m.run(v({"--games", "1", "--tc", "1"}));
  ASSERT_EQ(r.status, 0) << r.output;
  std::string pgn = read_file(m.tmp / "match.pgn");
  std::replace(pgn.begin(), pgn.end(), '\n', ' ');
  pgn = std::regex_replace(pgn, std::regex("\\{ptell [^}]*\\} "), "");  // they come where they were read
  const std::regex moves(
      "1A\\. e4 \\{[0-9.]+ \\[%eval 0\\.35,12\\]\\} 1a\\. e5 \\{[0-9.]+ \\[%eval -0\\.50,9\\]\\} "
      "2A\\. Qh5 \\{[0-9.]+ \\[%eval #3,15\\]\\} 2a\\. Nc6 \\{[0-9.]+ \\[%eval #-2,20\\]\\} "
      "3A\\. Bc4 \\{[0-9.]+\\} 3a\\. Nf6 \\{[0-9.]+\\} ");
  EXPECT_TRUE(std::regex_search(pgn, moves)) << pgn;
  const std::vector<PgnGame> games = m.pgn();
  ASSERT_EQ(games[0].moves.size(), 6u);
  EXPECT_FALSE(games[0].moves[4].eval.known);
  EXPECT_FALSE(games[0].moves[5].eval.known);
  EXPECT_EQ(games[0].moves[3].eval, (Eval{true, true, -2, 20}));
  EXPECT_EQ(replay_game(games[0]), "");
}

// Game 1: WhiteA crashes. Game 2: the crashed engine runs again (restarted),
// and the one that stopped reading in game 1 does not answer the ping before
// the game. At the end no engine process is left.
TEST(Runner, CrashEndsTheGameAndNoEngineOutlivesTheRunner) {
  FakeMatch m({
      "wait go\nsend move e2e4\nwait e7e5\ncrash\n",
      IDLE,
      "wait e2e4\nsend move e7e5\n",
      "wait go\nhang-hard\n",  // ignores quit and SIGTERM
  });
  RunResult r = m.run(v({"--games", "2", "--tc", "0:02", "--timeout", "1"}));
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("Game 1.1 (A: 1-3, B: 4-2): 0-1, team 2 (BlackA+WhiteB) wins: WhiteA crashed (killed by signal 6"),
            std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("Game 1.2 (A: 3-1, B: 2-4): 0-1, team 2 (BlackA+WhiteB) wins: BlackB did not answer before the game"),
            std::string::npos)
      << r.output;
  EXPECT_EQ(m.received(1, "xboard").size(), 2u);  // started again for game 2
  EXPECT_EQ(m.received(1, "new").size(), 2u);
  for (int e = 1; e <= 4; ++e) EXPECT_TRUE(process_gone(m.pid(e))) << "engine " << e;
}

TEST(Runner, SilentEngineIsDroppedWithItsReason) {
  FakeMatch m({IDLE, IDLE, IDLE, "wait go\nhang\n"}, true);
  RunResult r = m.run(v({"--games", "1", "--tc", "1", "--timeout", "1"}));
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("1-0, team 1 (WhiteA+BlackB) wins: WhiteB stopped answering"), std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("no answer"), std::string::npos);
  EXPECT_FALSE(m.received(4, "ping").empty());
  EXPECT_TRUE(process_gone(m.pid(4)));
}

// BlackA sits and waits while board B goes on; its clock runs out first.
TEST(Runner, ClockOfASittingEngineRunsOut) {
  FakeMatch m({
      "wait go\nsend move e2e4\n",
      "wait e2e4\nsleep 1000\nsend move e7e5\n",
      IDLE,
      "wait go\nsleep 1000\nsend move e2e4\nwait e7e5\nsend move g1f3\n",
  }, true);
  RunResult r = m.run(v({"--games", "1", "--tc", "0:03"}));
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("1-0, team 1 (WhiteA+BlackB) wins: BlackA lost on time"), std::string::npos) << r.output;
  const std::vector<PgnGame> games = m.pgn();
  ASSERT_EQ(games.size(), 2u);
  ASSERT_EQ(games[0].moves.size(), 4u);
  EXPECT_EQ(games[0].moves[3].san, "Nf3");
  EXPECT_EQ(games[0].tags.at("Termination"), "time");
}

// Board A as above: BlackA's flag falls first. Whether it fell while BlackA
// sat depends on what BlackA said since WhiteA's last move.
TEST(Runner, AFlagWhileSittingIsToldApartFromOneWhileThinking) {
  struct Case {
    const char* white_a;
    const char* black_a;
    bool sitting;
  };
  const Case table[] = {
      {"wait go\nsend move e2e4\n", "wait e2e4\nsend tellics ptell I'll have to sit...(dead)\n", true},
      {"wait go\nsend move e2e4\n", "wait e2e4\nsend tellics ptell Ok, I sit next move. Tell me when to go.\n", true},
      {"wait go\nsend move e2e4\n",
       "wait e2e4\nsend tellics ptell I'll have to sit...(dead)\nsend tellics ptell Ok, I'm moving.\n", false},
      // A sit on an earlier move is over.
      {"wait go\nsend move e2e4\nwait e7e5\nsend move d2d4\n",
       "wait e2e4\nsend tellics ptell I'll have to sit...(dead)\nsend move e7e5\n", false},
      {"wait go\nsend move e2e4\n", IDLE, false},
  };
  for (const Case& c : table) {
    FakeMatch m({c.white_a, "wait e2e4\nsleep 1000\nsend move e7e5\n", c.black_a,
                 "wait go\nsleep 1000\nsend move e2e4\nwait e7e5\nsend move g1f3\n"},
                true);
    RunResult r = m.run(v({"--games", "1", "--tc", "0:03"}));
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string reason = c.sitting ? "BlackA lost on time while sitting" : "BlackA lost on time";
    EXPECT_NE(r.output.find("wins: " + reason + " ["), std::string::npos) << c.black_a << "\n" << r.output;
    EXPECT_NE(read_file(m.tmp / "match.pgn").find("{" + reason + "}"), std::string::npos) << c.black_a;
    ASSERT_EQ(m.pgn().size(), 2u);  // the pair's second game ends at once
    EXPECT_EQ(m.pgn()[0].tags.at("Termination"), "time");
    char rows[160];
    std::snprintf(rows, sizeof rows, "  %-14s  %11d  %11d  %5d\n    %-12s  %11d  %11d\n    %-12s  %11d  %11d\n",
                  "time", 1, 0, 0, "sitting", c.sitting ? 1 : 0, 0, "thinking", c.sitting ? 0 : 1, 0);
    EXPECT_NE(r.output.find(rows), std::string::npos) << c.black_a << "\n" << r.output;
  }
}

TEST(Runner, InterruptedRunnerEndsItsEngines) {
  FakeMatch m({IDLE, IDLE, IDLE, "wait go\nhang-hard\n"});
  std::vector<std::string> argv = {MATCH_BINARY, "--dir", m.tmp / "engines", "--pgn", m.tmp / "match.pgn"};
  for (const std::string& e : m.engines) {
    argv.push_back("--engine");
    argv.push_back(e);
  }
  Child runner;
  std::string error;
  ASSERT_TRUE(spawn_child(argv, m.tmp.path(), m.tmp / "stderr.txt", runner, error)) << error;
  // Wait until the game runs (WhiteB has its "go"), then interrupt.
  const int64_t give_up = now_ms() + 60000;
  while (m.received(4, "go").empty() && now_ms() < give_up) usleep(10000);
  ASSERT_FALSE(m.received(4, "go").empty());
  kill(runner.pid, SIGTERM);
  ASSERT_TRUE(reap_child_within(runner, 60000));
  EXPECT_TRUE(WIFEXITED(runner.status));
  EXPECT_EQ(WEXITSTATUS(runner.status), 130);
  EXPECT_NE(read_file(m.tmp / "stderr.txt").find("interrupted"), std::string::npos);
  for (int e = 1; e <= 4; ++e) EXPECT_TRUE(process_gone(m.pid(e))) << "engine " << e;
  // The game cut short is kept, as aborted.
  const std::vector<PgnGame> games = m.pgn();
  ASSERT_EQ(games.size(), 1u);
  EXPECT_EQ(games[0].result, "*");
  finish_child(runner, 0);
}

// The processes whose parent is pid.
std::vector<pid_t> children_of(pid_t pid) {
  std::vector<pid_t> out;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = read_file(entry.path() / "stat");
    const size_t paren = stat.rfind(')');
    if (paren == std::string::npos) continue;
    std::istringstream rest(stat.substr(paren + 2));
    char state;
    pid_t ppid = 0;
    if (rest >> state >> ppid && ppid == pid) out.push_back(std::stoi(name));
  }
  return out;
}

TEST(Runner, NothingPlaysOnAfterTheRunnerIsKilled) {
  for (const int concurrency : {1, 2}) {
    // Every game of the pair that runs is held up by the engines on move,
    // which never answer (some of them deaf to SIGTERM).
    FakeMatch m({"wait go\nhang\n", "wait go\nhang-hard\n", "wait go\nhang\n", "wait go\nhang-hard\n"});
    Child runner;
    std::string error;
    ASSERT_TRUE(spawn_child(m.argv({"--games", "2", "--concurrency", std::to_string(concurrency), "--tc", "1"}),
                            m.tmp.path(), m.tmp / "stderr.txt", runner, error))
        << error;
    auto playing = [&](int slot) {
      for (int e = 1; e <= 4; ++e)
        if (!m.received(e, "go", slot).empty()) return true;
      return false;
    };
    const int64_t give_up = now_ms() + 60000;
    while (!(playing(1) && playing(concurrency)) && now_ms() < give_up) usleep(10000);
    ASSERT_TRUE(playing(1) && playing(concurrency)) << concurrency;
    // The workers, or in a single slot the engines themselves.
    std::vector<pid_t> left = children_of(runner.pid);
    ASSERT_EQ(left.size(), concurrency == 1 ? 4u : 2u) << concurrency;
    for (int slot = 1; slot <= concurrency; ++slot)
      for (int e = 1; e <= 4; ++e) left.push_back(m.pid(e, slot));
    kill(runner.pid, SIGKILL);
    reap_child(runner, true);
    const int64_t killed = now_ms();
    auto alive = [&] { return std::count_if(left.begin(), left.end(), [](pid_t p) { return !process_gone(p); }); };
    // They end within a second on a quiet machine; the margin is for a
    // loaded sanitizer run, where every exit checks for leaks. Engines that
    // play on would outlive any margin: the fake ones never answer.
    while (alive() > 0 && now_ms() - killed < 15000) usleep(20000);
    EXPECT_EQ(alive(), 0) << concurrency;
    for (pid_t p : left)
      if (!process_gone(p)) kill(p, SIGKILL);  // nothing stays behind a failed test
  }
}

struct BadMove {
  const char* name;
  std::array<const char*, 4> scripts;
  const char* expect;
};

const BadMove BAD_MOVES[] = {
    {"illegal", {"wait go\nsend move e2e5\n", IDLE, IDLE, IDLE}, "0-1, team 2 (BlackA+WhiteB) wins: WhiteA sent an illegal move: e2e5"},
    {"unreadable", {"wait go\nsend move hello\n", IDLE, IDLE, IDLE}, "WhiteA sent an unreadable move: hello"},
    {"out of turn", {IDLE, IDLE, "wait ping\nsleep 300\nsend move e7e5\n", IDLE}, "BlackA moved out of turn: e7e5"},
    {"rejected", {"wait go\nsend move e2e4\n", IDLE, "wait e2e4\nsend Illegal move: e2e4\n", IDLE},
     "1-0, team 1 (WhiteA+BlackB) wins: BlackA rejected a legal move (Illegal move: e2e4)"},
};

TEST(Runner, BadMovesLoseTheGame) {
  for (const BadMove& c : BAD_MOVES) {
    FakeMatch m({c.scripts[0], c.scripts[1], c.scripts[2], c.scripts[3]}, true);
    RunResult r = m.run(v({"--games", "1", "--tc", "1"}));
    EXPECT_EQ(r.status, 0) << c.name << r.output;
    EXPECT_NE(r.output.find(c.expect), std::string::npos) << c.name << "\n" << r.output;
  }
}

// Fool's mate: by default the side in check with no legal move is mated;
// under the server rule a drop could block, so WhiteA waits and loses on
// time while board B plays slowly on.
TEST(Runner, MateRules) {
  const std::array<std::string, 4> scripts = {
      "wait go\nsend move f2f3\nwait e7e5\nsend move g2g4\n",
      "wait e2e4\nsleep 1000\nsend move e7e5\n",
      "wait f2f3\nsend move e7e5\nwait g2g4\nsend move d8h4\n",
      "wait go\nsleep 1000\nsend move e2e4\n",
  };
  {
    FakeMatch m(scripts, true);
    RunResult r = m.run(v({"--games", "1", "--tc", "0:03"}));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("0-1, team 2 (BlackA+WhiteB) wins: WhiteA checkmated"), std::string::npos) << r.output;
    EXPECT_EQ(m.pgn().at(0).moves.back().san, "Qh4#");
  }
  {
    FakeMatch m(scripts, true);
    RunResult r = m.run(v({"--games", "1", "--tc", "0:03", "--mate-rule", "server"}));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("0-1, team 2 (BlackA+WhiteB) wins: WhiteA lost on time"), std::string::npos) << r.output;
    bool found = false;
    const std::vector<PgnGame> games = m.pgn();
    ASSERT_EQ(games.size(), 2u);
    for (const MoveRecord& mv : games[0].moves) found = found || mv.san == "Qh4+";
    EXPECT_TRUE(found);
  }
}

// Random players to the end of every game, two games at a time, with
// random opening plies: one engine announces no features at all, one wants
// usermove and SAN, one writes SAN without asking for it, one wants a new
// process for every game.
TEST(Runner, RandomMatchRunsToTheEndAndItsPgnReplays) {
  FakeMatch m({
      "no-features\nrandom 11 0\n",
      "feature ping=1 usermove=1 san=1 sigint=0 variants=\"bughouse,crazyhouse\" done=1\nrandom 12 0 san\n",
      "random 13 0 san\n",
      "feature ping=1 sigint=0 reuse=0 done=1\nrandom 14 0\n",
  });
  RunResult r = m.run({"--games", "4", "--concurrency", "2", "--tc", "1", "--max-moves", "80", "--random-plies", "2",
                       "--feature-timeout", "0.3", "--seed", "5", "--log", m.tmp / "match.log"});
  ASSERT_EQ(r.status, 0) << r.output;
  for (const char* line : {"Game 1.1 ", "Game 1.2 ", "Game 2.1 ", "Game 2.2 ", "Score after 4 of 4 games", "Match: 4 games",
                           "Result table:", "games per minute"})
    EXPECT_NE(r.output.find(line), std::string::npos) << line << "\n" << r.output;
  EXPECT_EQ(r.output.find("illegal"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("rejected"), std::string::npos) << r.output;
  const std::vector<PgnGame> games = m.pgn();
  ASSERT_EQ(games.size(), 4u);
  std::set<std::string> rounds;
  for (const PgnGame& g : games) {
    EXPECT_EQ(replay_game(g), "") << g.tags.at("Round");
    rounds.insert(g.tags.at("Round"));
  }
  EXPECT_EQ(rounds.size(), 4u);
  RunResult check = run_program({MATCH_BINARY, "--check-pgn", m.tmp / "match.pgn"}, m.tmp.path());
  EXPECT_EQ(check.status, 0) << check.output;
  EXPECT_NE(check.output.find("4 games"), std::string::npos) << check.output;
  // Games go to whichever slot is free, so a slot may play one to three.
  size_t games_of_slots = 0;
  for (int slot = 1; slot <= 2; ++slot) {
    EXPECT_TRUE(m.received(1, "ping", slot).empty());
    EXPECT_TRUE(m.received(1, "accepted", slot).empty());
    EXPECT_TRUE(m.received(1, "usermove", slot).empty());
    EXPECT_FALSE(m.received(2, "usermove", slot).empty());
    EXPECT_FALSE(m.received(1, "force", slot).empty());  // the opening plies
    // reuse=0: a new process per game, as many as the slot's games
    EXPECT_EQ(m.received(4, "xboard", slot).size(), m.received(3, "new", slot).size());
    EXPECT_GE(m.received(4, "xboard", slot).size(), 1u);
    games_of_slots += m.received(4, "xboard", slot).size();
    EXPECT_EQ(m.received(3, "xboard", slot).size(), 1u);
  }
  EXPECT_EQ(games_of_slots, 4u);
  EXPECT_NE(read_file(m.tmp / "match.log").find("s2 e3 < move "), std::string::npos);
}

// Engine 1 starts afresh for every game (reuse=0): its file is copied in
// before each start, and its options are sent each time.
TEST(Runner, EngineSettingsReachTheEngine) {
  const char* features =
      "feature ping=1 sigint=0 reuse=0 option=\"Slow Mover -spin 84 10 1000\" "
      "option=\"nodestime -spin 0 0 10000\" option=\"Clear Hash -button\" done=1\n";
  FakeMatch m({std::string(features) + "consume cfg.rc\nrandom 11 0\n", "random 12 0\n", "random 13 0\n",
               "random 14 0\n"});
  write_file(m.tmp / "cfg.rc", "hello from the file\n");
  m.settings[0] = {"name=Alpha One", "option.\"Slow Mover\"=90", "option.nodestime=5", "option.Clear Hash=",
                   "file=" + (m.tmp / "cfg.rc")};
  m.settings[2] = {"name=Gamma"};
  RunResult r = m.run(v({"--games", "2", "--tc", "1", "--max-moves", "10"}));
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("Engine 1: " + m.engines[0] + " \"name=Alpha One\" \"option.Slow Mover=90\""),
            std::string::npos)
      << r.output;
  EXPECT_EQ(m.received(1, "option"), v({"option Slow Mover=90", "option nodestime=5", "option Clear Hash",
                                        "option Slow Mover=90", "option nodestime=5", "option Clear Hash"}));
  EXPECT_EQ(m.received(1, "<cfg.rc"), v({"<cfg.rc: hello from the file>", "<cfg.rc: hello from the file>"}));
  // Options come after the features and before the first game.
  const std::vector<std::string> log1 = lines_of(read_file(m.log(1)));
  const auto at = [&](const std::string& l) { return std::find(log1.begin(), log1.end(), l) - log1.begin(); };
  EXPECT_LT(at("accepted done"), at("option nodestime=5"));
  EXPECT_LT(at("option nodestime=5"), at("new"));
  const std::vector<PgnGame> games = m.pgn();
  ASSERT_EQ(games.size(), 2u);
  EXPECT_EQ(games[0].tags.at("WhiteA"), "Alpha One");
  EXPECT_EQ(games[0].tags.at("BlackA"), "Gamma");
  EXPECT_EQ(games[1].tags.at("BlackA"), "Alpha One");
  EXPECT_TRUE(has_line(m.log(3), "partner Fake4"));
  EXPECT_TRUE(has_line(m.log(2), "partner Alpha1"));
}

TEST(Runner, RefusesOptionsTheEngineDidNotAnnounce) {
  const struct {
    std::vector<std::string> settings;
    const char* expect;
  } cases[] = {
      {{"option.Hash=16"}, "engine 1 (FAKE) announced no option \"Hash\" (it announced: nodestime)"},
      {{"option.nodestime=-1"}, "engine 1 (FAKE): option nodestime=-1: needs a whole number from 0 to 10000"},
      {{"option.Nodestime=1"}, "announced no option \"Nodestime\""},
      {{"depth=0"}, "engine 1 (FAKE): engine setting depth=0: needs a depth from 1 to 1000"},
      {{"nps=1000"}, "engine 1 (FAKE): nps=1000 needs an engine that announces feature nps=1"},
  };
  for (const auto& c : cases) {
    FakeMatch m({"feature ping=1 option=\"nodestime -spin 0 0 10000\" done=1\n", IDLE, IDLE, IDLE});
    m.settings[0] = c.settings;
    RunResult r = m.run(v({"--games", "1", "--feature-timeout", "0.3"}));
    EXPECT_NE(r.status, 0) << r.output;
    std::string expect = c.expect;
    const size_t fake = expect.find("FAKE");
    if (fake != std::string::npos) expect.replace(fake, 4, m.engines[0]);
    EXPECT_NE(r.output.find(expect), std::string::npos) << expect << "\n" << r.output;
    EXPECT_TRUE(m.received(1, "new").empty()) << r.output;
  }
}

// Positions from a FEN file: set up in force mode with their hands, the
// move numbers going on from the FEN's, both games of a pair from the same
// position, and the PGN replays from its SetUp and FEN tags.
TEST(Runner, OpeningPositionsAreSetUpWithTheirHands) {
  const std::string features = "feature ping=1 setboard=1 sigint=0 done=1\n";
  FakeMatch m({features + "random 21 0\n", features + "random 22 0\n", features + "random 23 0\n",
               features + "random 24 0\n"});
  const std::string fen_a = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R[Nb] b KQkq - 3 12";
  const std::string fen_b = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[P] w KQkq - 0 1";
  const std::string fen_c = "4k3/8/8/8/8/8/r7/Q~3K3[pp] w - - 0 30";
  write_file(m.tmp / "o.fen", "# test positions\n" + fen_a + " | " + fen_b + "\n" + fen_b + " | " + fen_c + "\n");
  RunResult r = m.run({"--games", "4", "--tc", "1", "--max-moves", "40", "--openings", m.tmp / "o.fen"});
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("Openings: " + (m.tmp / "o.fen") + ", 2 positions, sequential order from 1"),
            std::string::npos)
      << r.output;
  EXPECT_EQ(r.output.find("illegal"), std::string::npos) << r.output;
  // Engine 1 plays board A in every game: it gets A's position each time.
  EXPECT_EQ(m.received(1, "setboard"), v({("setboard " + fen_a).c_str(), ("setboard " + fen_a).c_str(),
                                          ("setboard " + fen_b).c_str(), ("setboard " + fen_b).c_str()}));
  EXPECT_EQ(m.received(4, "setboard").front(), "setboard " + fen_b);
  const std::vector<std::string> log1 = lines_of(read_file(m.log(1)));
  const auto at = std::find(log1.begin(), log1.end(), "setboard " + fen_a);
  ASSERT_NE(at, log1.end());
  EXPECT_EQ(*(at - 1), "force");
  EXPECT_EQ(*(at + 1), "holding [N] [B]");
  const std::vector<PgnGame> games = m.pgn();
  ASSERT_EQ(games.size(), 4u);
  const char* rounds[] = {"1.1", "1.2", "2.1", "2.2"};
  for (size_t g = 0; g < 4; ++g) {
    EXPECT_EQ(games[g].tags.at("Round"), rounds[g]);
    EXPECT_EQ(games[g].tags.at("SetUp"), "1");
    EXPECT_EQ(games[g].tags.at("FEN"), g < 2 ? fen_a + " | " + fen_b : fen_b + " | " + fen_c);
    EXPECT_EQ(games[g].tags.at("Opening"), g < 2 ? "o.fen:2" : "o.fen:3");
    EXPECT_EQ(replay_game(games[g]), "") << g;
    ASSERT_FALSE(games[g].moves.empty());
  }
  // Board A of the first position: Black's 12th move comes first.
  for (const MoveRecord& mv : games[0].moves)
    if (mv.board == BOARD_A) {
      EXPECT_EQ(mv.number, 12);
      EXPECT_EQ(mv.side, BLACK);
      break;
    }
  RunResult check = run_program({MATCH_BINARY, "--check-pgn", m.tmp / "match.pgn"}, m.tmp.path());
  EXPECT_EQ(check.status, 0) << check.output;

  // An engine that cannot take a position is refused before the first game.
  FakeMatch plain({features, IDLE, features, features});
  write_file(plain.tmp / "o.fen", fen_a + " | " + fen_b + "\n");
  RunResult refused = plain.run({"--games", "2", "--openings", plain.tmp / "o.fen"});
  EXPECT_EQ(refused.status, 1) << refused.output;
  EXPECT_NE(refused.output.find("engine 2 (" + plain.engines[1] + ") does not announce setboard=1"), std::string::npos)
      << refused.output;
  EXPECT_TRUE(plain.pgn().empty());
}

// A PGN's first plies, then the random plies: the same for both games of a
// pair, and given to the engines as moves in force mode.
TEST(Runner, OpeningMovesAndRandomPliesAreTheSameForBothGamesOfAPair) {
  FakeMatch m({"random 31 0\n", "random 32 0\n", "random 33 0\n", "random 34 0\n"});
  write_file(m.tmp / "o.pgn", "[Event \"x\"]\n\n1A. e4 1B. d4 1a. e5 1b. d5 2A. Nf3 2a. Nc6 *\n\n"
                              "[Event \"y\"]\n\n1A. c4 1a. c5 1B. Nf3 *\n");
  RunResult r = m.run({"--games", "6", "--tc", "1", "--max-moves", "30", "--openings", m.tmp / "o.pgn", "--opening-plies", "2",
                      "--random-plies", "1", "--seed", "9"});
  ASSERT_EQ(r.status, 0) << r.output;
  const std::vector<PgnGame> games = m.pgn();
  ASSERT_EQ(games.size(), 6u);
  auto first = [](const PgnGame& g, size_t n) {
    std::string s;
    for (size_t i = 0; i < n && i < g.moves.size(); ++i) s += g.moves[i].san + " ";
    return s;
  };
  EXPECT_EQ(first(games[0], 4), "e4 d4 e5 d5 ");
  EXPECT_EQ(first(games[2], 3), "c4 c5 Nf3 ");
  EXPECT_EQ(first(games[4], 4), "e4 d4 e5 d5 ");  // the file wraps around
  for (size_t p = 0; p < 3; ++p) {
    // Opening plies and one random ply a board, at the base time.
    const size_t fixed = p == 1 ? 5 : 6;
    EXPECT_EQ(first(games[2 * p], fixed), first(games[2 * p + 1], fixed)) << p;
    EXPECT_EQ(games[2 * p].tags.at("Opening"), p == 1 ? "o.pgn:5" : "o.pgn:1");
    for (size_t i = 0; i < fixed; ++i) EXPECT_EQ(games[2 * p].moves[i].clock_ms, 60000) << p << " " << i;
    EXPECT_EQ(games[2 * p].tags.count("SetUp"), 0u);
  }
  const std::vector<std::string> log3 = lines_of(read_file(m.log(3)));  // BlackA in game 1.1
  const auto e4 = std::find(log3.begin(), log3.end(), "e2e4");
  ASSERT_NE(e4, log3.end());
  EXPECT_NE(std::find(log3.begin(), e4, "force"), e4);
}

// A result that contradicts the final mate is reported like an illegal
// move, with the game and the place of its result.
TEST(Runner, CheckPgnReportsResultsThatContradictTheBoards) {
  const std::string good = "[Event \"x\"]\n[Result \"0-1\"]\n\n1A. f3 1a. e5 2A. g4 2a. Qh4# 0-1\n\n";
  const std::string scholar = "1A. e4 1a. e5 2A. Bc4 2a. Nc6 3A. Qh5 3a. Nf6 4A. Qxf7# ";
  const struct {
    std::string tag, token, error;
  } cases[] = {
      {"1-0", "1/2-1/2", "game 2, line 10, column 57: Result tag 1-0 differs from the result 1/2-1/2"},
      {"0-1", "0-1", "game 2, line 10, column 57: Result 0-1 but BlackA is checkmated on board A (1-0)"},
  };
  for (const auto& c : cases) {
    TempDir tmp;
    write_file(tmp / "g.pgn", good + "[Event \"x\"]\n[Result \"" + c.tag + "\"]\n[Termination \"checkmate\"]\n\n" +
                                  scholar + c.token + "\n\n" + good);
    RunResult r = run_program({MATCH_BINARY, "--check-pgn", tmp / "g.pgn"}, tmp.path());
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("3 games, 15 moves, 1 error\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(c.error), std::string::npos) << r.output;
  }
}

// Each game's first fault is its only one, named by line and column: a
// bad move in the third line of moves, a bad move number (whose move would
// follow as a second fault), a move that cannot be read. Comment commands
// of other writers are read or passed over.
TEST(Runner, CheckPgnNamesTheLineAndColumnOfEachGamesFirstFault) {
  TempDir tmp;
  const std::string head = "[Event \"x\"]\n[Result \"*\"]\n\n";
  write_file(tmp / "g.pgn",
             head + "1A. e4 {119.9 [%eval 0.30,10]} 1a. e5 {[%clk 0:01:59.5] [%csl Ge5]}\n"
                    "2A. Nf3 {[%eval #-3] 118.0} 2a. Nc6\n"
                    "3A. Bc4 3a. Nf6 4A. Ke3 4a. Bc5 *\n\n" +
                 head + "1A. e4 1x. e5 2A. d4 ?? 2a. e5 *\n\n" +
                 head + "1A. e4 1a. e5 {ok}\n1B. d4 1b. Qh4 1B. d5 *\n\n" +
                 head + "1A. e4 {119.1 [%eval 0.20,12]} 1a. e5 {[%eval -0.10]} *\n");
  RunResult r = run_program({MATCH_BINARY, "--check-pgn", tmp / "g.pgn"}, tmp.path());
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("4 games, 16 moves, 3 errors"), std::string::npos) << r.output;
  const std::string path = tmp / "g.pgn";
  for (const char* e : {"game 1, line 6, column 21: move 7 (4A. Ke3): illegal",
                          "game 2, line 11, column 8: move 1x. without a board and number",
                          "game 3, line 17, column 12: move 4 (1b. Qh4): illegal"})
    EXPECT_NE(r.output.find(path + ": " + e), std::string::npos) << e << "\n" << r.output;
  EXPECT_EQ(r.output.find("game 4"), std::string::npos) << r.output;
  size_t lines = 0;
  for (const std::string& l : lines_of(r.output)) lines += l.rfind(path + ": game", 0) == 0;
  EXPECT_EQ(lines, 3u) << r.output;
  // What the reader made of the comments.
  std::vector<std::string> errors;
  const std::vector<PgnGame> games = read_pgn(read_file(tmp / "g.pgn"), errors);
  ASSERT_EQ(games.size(), 4u);
  EXPECT_EQ(games[0].moves[0].clock_ms, 119900);
  EXPECT_EQ(games[0].moves[0].eval, (Eval{true, false, 30, 10}));
  EXPECT_EQ(games[0].moves[1].clock_ms, 119500);
  EXPECT_FALSE(games[0].moves[1].eval.known);
  EXPECT_EQ(games[0].moves[2].clock_ms, 118000);  // the commands in any order
  EXPECT_EQ(games[0].moves[2].eval, (Eval{true, true, -3, 0}));
  EXPECT_EQ(games[3].moves[1].eval, (Eval{true, false, -10, 0}));
}

struct BadStart {
  const char* name;
  std::vector<std::string> args;
  const char* script;  // for engine 1, when args name no engine
  int status;
  const char* expect;
};

TEST(Runner, RefusesWhatItCannotRun) {
  const BadStart cases[] = {
      {"no games", {"--games", "0"}, "", 2, "--games needs"},
      {"too many workers", {"--concurrency", "65"}, "", 2, "--concurrency needs 1 to 64"},
      {"seconds with a unit", {"--timeout", "5s"}, "", 2, "--timeout needs seconds"},
      {"no seed", {"--seed"}, "", 2, "--seed needs a value"},
      {"bad control", {"--tc", "1:5"}, "", 2, "bad time control"},
      {"unknown option", {"--fast"}, "", 2, "unknown option --fast"},
      {"open quote", {"--engine", "'fake"}, "", 2, "unmatched quote"},
      {"missing program", {"--engine", "/nonexistent/engine"}, "", 1, "cannot run /nonexistent/engine"},
      {"not in PATH", {"--engine", "no-such-engine-anywhere"}, "", 1, "cannot start no-such-engine-anywhere"},
      {"other variants", {}, "feature variants=\"normal,suicide\" done=1\n", 1, "does not play bughouse"},
      {"ends at start", {}, "exit 3\n", 1, "ended during start-up (exited with status 3)"},
      {"unreadable pgn", {"--check-pgn", "/nonexistent/x.pgn"}, "", 1, "cannot read"},
      // Limits that cannot both hold, named with whose they are.
      {"tc and st", {"--engine", "fake", "tc=1", "st=5"}, "", 2, "engine 1 (fake): tc=1+0 and st=5 cannot both hold"},
      {"depth and st", {"--engine", "x", "--engine", "fake", "st=5", "depth=3"}, "", 2,
       "engine 2 (fake): depth=3 and st=5 cannot both hold"},
      {"from --each", {"--each", "st=5", "tc=0:30+1"}, "", 2, "--each: tc=0:30+1 and st=5 cannot both hold"},
      {"in a team", {"--team", "a", "x", "y", "st=2", "tc=2", "--team", "b", "x", "y"}, "", 2,
       "team a, engine 2 (y): tc=2+0 and st=2 cannot both hold"},
  };
  for (const BadStart& c : cases) {
    TempDir tmp;
    const std::string script = tmp / "script";
    write_file(script, c.script);
    std::vector<std::string> argv = {MATCH_BINARY, "--games", "1", "--feature-timeout", "0.2"};
    if (c.args.empty()) {
      for (int i = 0; i < 4; ++i) {
        argv.push_back("--engine");
        argv.push_back(std::string(FAKE_ENGINE) + " " + script);
      }
    }
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    RunResult r = run_program(argv, tmp.path());
    EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.output;
    EXPECT_NE(r.output.find(c.expect), std::string::npos) << c.name << "\n" << r.output;
  }
  // A refused command line is one line and where to look, not the usage.
  TempDir tmp;
  const RunResult r = run_program({MATCH_BINARY, "--games", "2", "--fast"}, tmp.path());
  EXPECT_EQ(r.output, "bughouse-match: unknown option --fast\nTry 'bughouse-match --help' for the options.\n");
}

}  // namespace
