// The match runner as a program, over scripted fake engines: what each
// engine is told (moves, holdings, partner messages, results), how games
// end, and that no engine process outlives the runner.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>

#include "match/pgn.h"
#include "match_support.h"

using namespace quarlo::match;
using namespace quarlo::match::testing;

namespace {

// Four fake engines with the given scripts. In the first game engine 1 is
// WhiteA, engine 3 BlackA, engine 4 WhiteB and engine 2 BlackB.
class FakeMatch {
 public:
  explicit FakeMatch(const std::array<std::string, 4>& scripts) {
    for (int i = 0; i < 4; ++i) {
      const std::string path = tmp / ("script" + std::to_string(i + 1));
      write_file(path, scripts[i]);
      engines[i] = std::string(FAKE_ENGINE) + " " + path;
    }
  }
  RunResult run(const std::vector<std::string>& extra, const std::string& cwd = "") {
    std::vector<std::string> argv = {MATCH_BINARY, "--dir", tmp / "engines", "--pgn", tmp / "match.pgn"};
    for (int i = 0; i < 4; ++i) {
      argv.push_back("--engine");
      argv.push_back(engines[i]);
      argv.insert(argv.end(), settings[i].begin(), settings[i].end());
    }
    argv.insert(argv.end(), extra.begin(), extra.end());
    return run_program(argv, cwd.empty() ? tmp.path() : cwd);
  }
  std::string dir(int engine, int slot = 1) const {
    return tmp / ("engines/slot" + std::to_string(slot) + "/engine" + std::to_string(engine));
  }
  std::string log(int engine, int slot = 1) const { return dir(engine, slot) + "/received.log"; }
  std::vector<std::string> received(int engine, const std::string& prefix, int slot = 1) const {
    return lines_starting(log(engine, slot), prefix);
  }
  pid_t pid(int engine, int slot = 1) const { return std::atoi(read_file(dir(engine, slot) + "/pid").c_str()); }
  std::vector<PgnGame> pgn() const {
    std::vector<std::string> errors;
    std::vector<PgnGame> games = read_pgn(read_file(tmp / "match.pgn"), errors);
    EXPECT_TRUE(errors.empty()) << errors.front();
    return games;
  }

  TempDir tmp;
  std::array<std::string, 4> engines;
  std::array<std::vector<std::string>, 4> settings;  // key=value words after each command
};

const char* const IDLE = "";

std::vector<std::string> v(std::initializer_list<const char*> l) { return {l.begin(), l.end()}; }

bool has_line(const std::string& path, const std::string& line) {
  for (const std::string& l : lines_of(read_file(path)))
    if (l == line) return true;
  return false;
}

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
  });
  RunResult r = m.run(v({"--games", "1", "--tc", "1"}));
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("Game 1 (A: 1-3, B: 4-2): 1-0, team 1 (WhiteA+BlackB) wins: WhiteB resigns"),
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
  for (int e = 1; e <= 4; ++e) EXPECT_EQ(lines_of(read_file(m.log(e))).back(), "quit") << e;

  const std::vector<PgnGame> games = m.pgn();
  ASSERT_EQ(games.size(), 1u);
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
      "wait go\nsend tellics ptell hello partner\nwait ptell got it\nsend tellics kibitz just a kibitz\n"
      "send tellics abort\n",
      "wait ptell hello partner\nsend tellics ptell got it\n",
      IDLE,
      IDLE,
  });
  RunResult r = m.run(v({"--games", "1", "--tc", "1"}));
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("*, aborted: aborted by WhiteA"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("0 drawn, 1 aborted"), std::string::npos) << r.output;
  EXPECT_EQ(m.received(2, "ptell"), v({"ptell hello partner"}));
  EXPECT_EQ(m.received(1, "ptell"), v({"ptell got it"}));
  for (int e : {3, 4}) EXPECT_TRUE(m.received(e, "ptell").empty()) << e;
  for (int e = 1; e <= 4; ++e) EXPECT_TRUE(m.received(e, "kibitz").empty()) << e;
  ASSERT_EQ(m.pgn().size(), 1u);
  EXPECT_EQ(m.pgn()[0].result, "*");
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
  EXPECT_NE(r.output.find("Game 1 (A: 1-3, B: 4-2): 0-1, team 2 (BlackA+WhiteB) wins: WhiteA crashed (killed by signal 6"),
            std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("Game 2 (A: 3-1, B: 2-4): 0-1, team 2 (BlackA+WhiteB) wins: BlackB did not answer before the game"),
            std::string::npos)
      << r.output;
  EXPECT_EQ(m.received(1, "xboard").size(), 2u);  // started again for game 2
  EXPECT_EQ(m.received(1, "new").size(), 2u);
  for (int e = 1; e <= 4; ++e) EXPECT_TRUE(process_gone(m.pid(e))) << "engine " << e;
}

TEST(Runner, SilentEngineIsDroppedWithItsReason) {
  FakeMatch m({IDLE, IDLE, IDLE, "wait go\nhang\n"});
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
  });
  RunResult r = m.run(v({"--games", "1", "--tc", "0:03"}));
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("1-0, team 1 (WhiteA+BlackB) wins: BlackA lost on time"), std::string::npos) << r.output;
  const std::vector<PgnGame> games = m.pgn();
  ASSERT_EQ(games.size(), 1u);
  ASSERT_EQ(games[0].moves.size(), 4u);
  EXPECT_EQ(games[0].moves[3].san, "Nf3");
  EXPECT_EQ(games[0].tags.at("Termination"), "time");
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
    FakeMatch m({c.scripts[0], c.scripts[1], c.scripts[2], c.scripts[3]});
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
    FakeMatch m(scripts);
    RunResult r = m.run(v({"--games", "1", "--tc", "0:03"}));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("0-1, team 2 (BlackA+WhiteB) wins: WhiteA checkmated"), std::string::npos) << r.output;
    EXPECT_EQ(m.pgn().at(0).moves.back().san, "Qh4#");
  }
  {
    FakeMatch m(scripts);
    RunResult r = m.run(v({"--games", "1", "--tc", "0:03", "--mate-rule", "server"}));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("0-1, team 2 (BlackA+WhiteB) wins: WhiteA lost on time"), std::string::npos) << r.output;
    bool found = false;
    const std::vector<PgnGame> games = m.pgn();
    ASSERT_EQ(games.size(), 1u);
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
  for (const char* line : {"Game 1 ", "Game 2 ", "Game 3 ", "Game 4 ", "Score after 4 of 4 games", "Match: 4 games",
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
  for (int slot = 1; slot <= 2; ++slot) {
    EXPECT_TRUE(m.received(1, "ping", slot).empty());
    EXPECT_TRUE(m.received(1, "accepted", slot).empty());
    EXPECT_TRUE(m.received(1, "usermove", slot).empty());
    EXPECT_FALSE(m.received(2, "usermove", slot).empty());
    EXPECT_FALSE(m.received(1, "force", slot).empty());  // the opening plies
    EXPECT_EQ(m.received(4, "xboard", slot).size(), 2u);  // reuse=0: a new process per game
    EXPECT_EQ(m.received(3, "xboard", slot).size(), 1u);
  }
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
      {{"depth=2"}, "unknown engine setting depth=2"},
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
      {"bad control", {"--tc", "1:5"}, "", 2, "bad time control"},
      {"unknown option", {"--fast"}, "", 2, "unknown option --fast"},
      {"open quote", {"--engine", "'fake"}, "", 2, "unmatched quote"},
      {"missing program", {"--engine", "/nonexistent/engine"}, "", 1, "cannot run /nonexistent/engine"},
      {"not in PATH", {"--engine", "no-such-engine-anywhere"}, "", 1, "cannot start no-such-engine-anywhere"},
      {"other variants", {}, "feature variants=\"normal,suicide\" done=1\n", 1, "does not play bughouse"},
      {"ends at start", {}, "exit 3\n", 1, "ended during start-up (exited with status 3)"},
      {"unreadable pgn", {"--check-pgn", "/nonexistent/x.pgn"}, "", 1, "cannot read"},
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
}

}  // namespace
