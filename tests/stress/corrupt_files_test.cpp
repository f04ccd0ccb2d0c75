// Random and truncated files where the engine reads its configuration,
// books, learning file, PGN games and EPD suites: it says what it can and
// goes on (book building may end with its error status), never crashes.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "support/session.h"

using quarlo_test::Session;

namespace {

const char* const GOOD_RC =
    "# sizes\n300000\n200000\n200000\n1.0\n0\n1\n0\n0\n1\n"
    "1 2 3 4 5 6 7\n1 2 3 4 5 6 7\n1 2 3 4 5 6 7\n1 2 3 4 5 6 7\n1 2 3 4 5 6 7\n";
const char* const GOOD_OPN = "e2e4 e7e5! g1f3\ne2e4= c7c5 /comment\nd2d4 d7d5 c2c4?\n";
const char* const GOOD_PGN =
    "[Event \"x\"]\n[Result \"1-0\"]\n\n1. e4 {a {nested} comment} e5 2. Nf3 (2. f4) Nc6 3. Bb5 a6 1-0\n\n"
    "[Event \"y\"]\n\n1. d4 d5 2. c4 e6 *\n";
const char* const GOOD_EPD =
    "6k1/5ppp/8/8/8/8/8/R5K1 w - - bm Ra8#; id \"mate\";\n"
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - am a4;\n";

std::string random_bytes(std::mt19937& rng, size_t n) {
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng() % 256);
  return s;
}

// Truncated, bit-flipped or random versions of a good file.
std::string damage(std::mt19937& rng, const std::string& good, int kind) {
  switch (kind % 4) {
    case 0: return good.substr(0, rng() % (good.size() + 1));
    case 1: {
      std::string s = good;
      for (int k = 0; k < 6 && !s.empty(); ++k) s[rng() % s.size()] ^= static_cast<char>(1 << (rng() % 8));
      return s;
    }
    case 2: return random_bytes(rng, rng() % 3000);
    default: return good + random_bytes(rng, 200);
  }
}

// Starts, thinks once and answers a ping; then ends cleanly at the end of input.
void expect_engine_survives(Session& s, const std::string& what) {
  for (const char* l : {"xboard", "protover 2", "new", "level 40 0 0", "easy", "go", "ping 7"}) s.send(l);
  ASSERT_TRUE(s.wait_for("pong 7\n")) << what << "\n" << s.output().substr(0, 2000);
  s.close_input();
  EXPECT_EQ(s.wait_exit(), 0) << what;
}

}  // namespace

TEST(CorruptFiles, StartUpFilesOfEveryKind) {
  std::mt19937 rng(99);
  // A small real binary book for the damaged versions of zbook.bin.
  std::string zbook;
  {
    Session s({{"games.pgn", GOOD_PGN}});
    s.send("book");
    s.send("games.pgn");
    s.send("100000");
    s.close_input();
    ASSERT_EQ(s.wait_exit(), 0);
    std::ifstream f(s.dir() + "/zbook.bin", std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    zbook = ss.str();
  }
  ASSERT_FALSE(zbook.empty());
  std::string lrn(8 + 3 * 20, '\0');
  lrn[0] = 3;
  for (int kind = 0; kind < 8; ++kind) {
    const std::pair<const char*, std::string> files[] = {
        {"Quarlo.rc", damage(rng, GOOD_RC, kind)},
        {"bug.opn", damage(rng, GOOD_OPN, kind)},
        {"bug.lrn", damage(rng, lrn, kind)},
        {"zbook.bin", damage(rng, zbook, kind)},
    };
    for (const auto& f : files) {
      Session s({f});
      expect_engine_survives(s, std::string(f.first) + " damage " + std::to_string(kind));
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

TEST(CorruptFiles, BookBuildingFromDamagedPgn) {
  std::mt19937 rng(5);
  for (int kind = 0; kind < 12; ++kind) {
    Session s({{"games.pgn", damage(rng, GOOD_PGN, kind)}});
    s.send("book");
    s.send("games.pgn");
    s.send(kind % 3 == 0 ? "x" : "65536");
    s.send("ping 1");
    s.close_input();
    int status = s.wait_exit();
    // Either it built and went on (status 0 at the end of input) or it
    // stopped with its error status; never a signal or a hang.
    EXPECT_TRUE(status == 0 || status == 1) << "damage " << kind << ": status " << status;
  }
}

TEST(CorruptFiles, TestSuiteFromDamagedEpd) {
  std::mt19937 rng(17);
  for (int kind = 0; kind < 12; ++kind) {
    Session s({{"suite.epd", damage(rng, GOOD_EPD, kind)}});
    for (const char* l : {"level 40 0 0", "test", "suite.epd", "0", "ping 3", "xboard", "ping 4"}) s.send(l);
    ASSERT_TRUE(s.wait_for("pong 4\n")) << "damage " << kind << "\n" << s.output().substr(0, 2000);
    s.close_input();
    EXPECT_EQ(s.wait_exit(), 0);
  }
}
