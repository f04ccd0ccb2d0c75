// Hostile input over pipes: long random and mutated command streams, with a
// ping after every few lines to see that the engine is alive and answering.
// The time-outs only detect a hang.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "support/session.h"

using quarlo_test::Session;

namespace {

constexpr int LINES_PER_RUN = 12500;
constexpr int PING_EVERY = 8;

// fen() picks from these with a literal 5, so a new entry is reached only if that number grows
// too. The other tables here work the same way.
const char* const FENS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
    "4k3/P7/8/3pP3/8/8/p7/4K3 w - d6",
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R[PNbq] b KQ -",
    "7k/6pp/8/8/8/8/8/R3K3 w Q -",
};

// All choices draw on one generator, so a seed repeats its stream in the same build, and one extra
// draw anywhere changes every line after it.
class LineMaker {
 public:
  explicit LineMaker(uint32_t seed) : rng_(seed) {}

  std::string next() {
    // Of twenty values, four give a well-formed move and four (16 to 19, the default) a damaged
    // one; each other kind has one.
    switch (pick(20)) {
      case 0: case 1: case 2: case 3: return move();
      case 4: return drop();
      case 5: return fen();
      case 6: return holding();
      case 7: return ptell();
      case 8: return edit();
      case 9: {
        static const char* const GAME[] = {"undo", "remove", "new", "white", "black", "force", "go", "reset",
                                           "easy", "hard", "post", "nopost", "random", "?", ".", "d"};
        return GAME[pick(16)];
      }
      // The cast comes before the subtraction because 0 - 1 in unsigned arithmetic would wrap to
      // 4294967295; the depths sent are -1 to 2.
      case 10: return "perft " + std::to_string(static_cast<int>(pick(4)) - 1);
      case 11: return binary();
      // One character repeated 200 to 2199 times, for overlong words and runs of blanks or
      // brackets.
      case 12: return std::string(200 + pick(2000), "az @[]/"[pick(7)]);
      case 13: {
        static const char* const TC[] = {"level 40 0 0", "level 0 0 0", "st 0", "time 100", "otim 100",
                                         "level 0 0:00 0", "level x", "st -5", "rating 2100 1900", "rating"};
        return TC[pick(10)];
      }
      case 14: return rng_() % 4 ? "go" : "analyze";
      case 15: {
        static const char* const MISC[] = {"variant bughouse", "variant suicide", "partner", "partner joe",
                                           "partner ", "result 1-0", "result *", "fritz", "accepted san",
                                           "rejected usermove", "protover 2", "help", "nodes", "nps"};
        return MISC[pick(14)];
      }
      default: return mutate(move());
    }
  }

 private:
  // Gives 0 to n - 1; n must not be 0, since the remainder would divide by zero.
  uint32_t pick(uint32_t n) { return rng_() % n; }
  char file() { return static_cast<char>('a' + pick(8)); }
  char rank() { return static_cast<char>('1' + pick(8)); }

  std::string move() {
    std::string m{file(), rank(), file(), rank()};
    // The extra letter ignores the ranks, so promotions turn up on impossible moves too, and k is
    // no legal choice.
    if (pick(12) == 0) m += "qnrbk"[pick(5)];
    if (pick(10) == 0) m[0] = static_cast<char>(m[0] - 'a' + 'A');
    return m;
  }
  std::string drop() { return std::string{"PNBRQpnbrqKkx"[pick(13)], '@', file(), rank()}; }
  // Makes one to three edits, each replacing a character or inserting one before it, so the text
  // never gets shorter. The junk holds no newline, which keeps the result a single line.
  std::string mutate(std::string s) {
    const std::string junk = "09@zZ# \t[]";
    int edits = 1 + static_cast<int>(pick(3));
    for (int e = 0; e < edits; ++e) {
      // Keeps pick() from being called with 0.
      if (s.empty()) s = "a";
      size_t at = pick(static_cast<uint32_t>(s.size()));
      if (pick(2))
        s[at] = junk[pick(static_cast<uint32_t>(junk.size()))];
      else
        s.insert(at, 1, junk[pick(static_cast<uint32_t>(junk.size()))]);
    }
    return s;
  }
  std::string fen() {
    std::string f = FENS[pick(5)];
    if (pick(2)) f = mutate(mutate(f));
    // Added after the mutation, so this tail arrives whole even behind a damaged position.
    if (pick(10) == 0) f += " bm e4; id \"x\";";
    return "setboard " + f;
  }
  std::string pieces(size_t n) {
    std::string s;
    for (size_t k = 0; k < n; ++k) s += "PNBRQpnbrq"[pick(10)];
    return s;
  }
  std::string holding() {
    // One time in five a hand gets 100 to 499 pieces, otherwise 0 to 5; the two hands are rolled
    // separately.
    size_t a = pick(5) == 0 ? 100 + pick(400) : pick(6);
    size_t b = pick(5) == 0 ? 100 + pick(400) : pick(6);
    std::string h = "holding [" + pieces(a) + "] [" + pieces(b) + "]";
    return pick(6) == 0 ? mutate(h) : h;
  }
  std::string ptell() {
    static const char* const REQ[] = {"help", "sitting", "sit", "go", "move", "abort", "flag", "dead",
                                      "+n", "++q", "-p", "+trades", "x", "=", "sorry", "ok",
                                      "hi", "hello", "good luck", "coming"};
    std::string r = std::string("ptell ") + REQ[pick(20)];
    // The closing bracket is left off one time in four, to leave the second hand unterminated.
    if (pick(3) == 0) r += " [" + pieces(pick(8)) + "] [" + pieces(pick(8)) + (pick(4) ? "]" : "");
    if (pick(5) == 0) r = mutate(r);
    return r;
  }
  std::string edit() {
    static const char* const E[] = {"edit", "#", "c", ".", "xe4", "Pa9", "Kz1", "Ke1", "ke8", "Qd4", "Ph8",
                                    "pa1", "Ni0", "Bb", "R@@", "edit"};
    return E[pick(16)];
  }
  std::string binary() {
    std::string s;
    size_t n = 1 + pick(300);
    for (size_t k = 0; k < n; ++k) {
      char c = static_cast<char>(pick(256));
      // A newline would split this into two commands. The zero byte put in its place does reach
      // the engine, because send() writes by length.
      if (c == '\n') c = '\0';
      s += c;
    }
    return s;
  }

  std::mt19937 rng_;
};

class Stress : public ::testing::TestWithParam<uint32_t> {};

TEST_P(Stress, EngineSurvivesAndKeepsAnswering) {
  Session s;
  s.send("xboard");
  s.send("protover 2");
  s.send("level 40 0 0");
  s.send("easy");
  LineMaker maker(GetParam());
  int ping = 0;
  // Slots are reused every eight lines, so at each ping they hold exactly the lines sent since the
  // previous one, in order.
  std::string last[PING_EVERY];
  for (int k = 0; k < LINES_PER_RUN; ++k) {
    std::string line = maker.next();
    last[k % PING_EVERY] = line;
    s.send(line);
    if (k % PING_EVERY == PING_EVERY - 1) {
      ++ping;
      s.send("ping " + std::to_string(ping));
      std::string context;
      for (const auto& l : last) context += l.substr(0, 80) + " | ";
      // The newline in the needle stops "pong 1" from matching the start of "pong 12". send()
      // ignores write errors, so an engine that has died shows up here, when its output ends.
      ASSERT_TRUE(s.wait_for("pong " + std::to_string(ping) + "\n")) << "no answer after: " << context;
    }
  }
  // Abrupt end of input: the engine ends cleanly.
  s.close_input();
  // wait_exit() gives 128 plus the signal number after a crash and -1 on a hang, so neither can
  // pass for 0.
  EXPECT_EQ(s.wait_exit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Seeds, Stress, ::testing::Values(1u, 2u, 3u, 4u));

}  // namespace
