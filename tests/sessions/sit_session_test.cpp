// Sitting seen from outside: the engine's own sit ends when the saving piece
// arrives, a partner's sit waits for "go", nobody sits without a partner,
// and "?" makes a sitting engine move.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/session.h"

using quarlo_test::next_move_line;
using quarlo_test::Session;

namespace {

// White to move is mated at once by the queen or a pawn in Black's hand;
// only a knight dropped on c1 escapes.
constexpr const char* NEEDS_A_KNIGHT = "setboard 6nr/3r1Qpp/1kn1p3/2bp4/2pp1B2/4P2B/4PPPP/1r1K1BNR w - - 0 1";
// Whatever White plays, a rook dropped on the h-file mates.
constexpr const char* MATED_NEXT = "setboard 8/8/8/8/8/6p1/P4k2/7K w - -";
constexpr const char* DEAD = "tellics ptell I'll have to sit...(dead)\n";
constexpr const char* MOVING = "tellics ptell Ok, I'm moving.\n";
constexpr const char* PARTNER_SIT = "tellics ptell Ok, I sit next move. Tell me when to go.\n";

void send_all(Session& s, const std::vector<const char*>& lines) {
  for (const char* l : lines) s.send(l);
}

int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Everything said up to the answer of a ping.
std::string until_pong(Session& s, int n) {
  const size_t from = s.output().size();
  s.send("ping " + std::to_string(n));
  const std::string pong = "pong " + std::to_string(n) + "\n";
  if (!s.wait_for(pong)) return "<no " + pong + ">";
  return s.output().substr(from);
}

void start_sitting(Session& s) {
  send_all(s, {"xboard", "new", "partner Pal", NEEDS_A_KNIGHT, "holding [] [PPQ]", "st 1", "go"});
  ASSERT_TRUE(s.wait_for(DEAD)) << s.output();
}

TEST(SitSession, AnOwnSitEndsWhenTheSavingPieceArrives) {
  Session s;
  start_sitting(s);
  // A pawn does not help: it sits on, and says nothing new.
  s.send("holding [P] [PPQ]");
  std::string said = until_pong(s, 1);
  EXPECT_EQ(said.find("move "), std::string::npos) << said;
  EXPECT_EQ(said.find("tellics ptell"), std::string::npos) << said;
  // A knight does.
  s.send("holding [N] [PPQ]");
  ASSERT_TRUE(s.wait_for(MOVING)) << s.output();
  EXPECT_EQ(next_move_line(s), "N@c1") << s.output();
  s.send("quit");
  EXPECT_EQ(s.wait_exit(), 0);
  EXPECT_EQ(count_of(s.output(), DEAD), 1) << s.output();
}

TEST(SitSession, APartnersSitWaitsForGoWhateverArrives) {
  Session s;
  send_all(s, {"xboard", "new", "partner Pal", NEEDS_A_KNIGHT, "holding [] [PPQ]", "st 1", "ptell sit", "go"});
  ASSERT_TRUE(s.wait_for(PARTNER_SIT)) << s.output();
  s.send("holding [P] [PPQ]");
  s.send("holding [N] [PPQ]");
  std::string said = until_pong(s, 2);
  EXPECT_EQ(said.find("move "), std::string::npos) << said;
  EXPECT_EQ(said.find("tellics ptell"), std::string::npos) << said;
  s.send("ptell go");
  ASSERT_TRUE(s.wait_for(MOVING)) << s.output();
  EXPECT_EQ(next_move_line(s), "N@c1") << s.output();
  s.send("quit");
  EXPECT_EQ(s.wait_exit(), 0);
}

TEST(SitSession, WithoutAPartnerItPlaysOn) {
  // The interface sends no "holding" lines: only the new-game pawn the
  // engine does not hold could mate, and nobody holds it.
  const std::vector<std::vector<const char*>> set_ups = {
      {NEEDS_A_KNIGHT, "holding [] [PPQ]"},
      {"partner Pal", "partner", NEEDS_A_KNIGHT, "holding [] [PPQ]"},  // a partnership that ended
      {MATED_NEXT, "holding [] [r]"},
  };
  for (const std::vector<const char*>& set_up : set_ups) {
    Session s;
    send_all(s, {"xboard", "new"});
    send_all(s, set_up);
    send_all(s, {"st 1", "go"});
    EXPECT_FALSE(next_move_line(s).empty()) << s.output();
    s.send("quit");
    EXPECT_EQ(s.wait_exit(), 0);
    EXPECT_EQ(s.output().find("sit..."), std::string::npos) << s.output();
    EXPECT_EQ(s.output().find("resign"), std::string::npos) << s.output();
    EXPECT_EQ(s.output().find("Mates}"), std::string::npos) << s.output();
  }
}

TEST(SitSession, MoveNowEndsAnySit) {
  for (bool own : {true, false}) {
    Session s;
    if (own) {
      start_sitting(s);
    } else {
      send_all(s, {"xboard", "new", "partner Pal", NEEDS_A_KNIGHT, "holding [N] [PPQ]", "st 1", "ptell sit", "go"});
      ASSERT_TRUE(s.wait_for(PARTNER_SIT)) << s.output();
    }
    // It now searches in the background without end; "?" ends that.
    s.drain(200);
    const auto start = std::chrono::steady_clock::now();
    s.send("?");
    const std::string move = next_move_line(s);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60)) << own;
    EXPECT_FALSE(move.empty()) << own << s.output();
    if (!own) {
      EXPECT_EQ(move, "N@c1");
    }
    // No tell, and no sit afterwards.
    EXPECT_EQ(s.rest().find("tellics ptell"), std::string::npos) << s.rest();
    s.send("quit");
    EXPECT_EQ(s.wait_exit(), 0);
  }
}

TEST(SitSession, MoveNowAtTheConsoleSearchesBriefly) {
  Session s;
  send_all(s, {"partner Pal", NEEDS_A_KNIGHT, "holding [] [PPQ]", "st 1", "go"});
  ASSERT_TRUE(s.wait_for(DEAD)) << s.output();
  s.send("?");
  // At the console the move follows the statistics block.
  ASSERT_TRUE(s.wait_for("\nHash : ")) << s.output();
  s.send("quit");
  EXPECT_EQ(s.wait_exit(), 0);
}

// A partner that said it was dead and then moved again is not dead: when the
// engine is lost next, it sits and tells, and does not resign for both.
TEST(SitSession, APartnerThatPlaysAgainIsNoLongerDead) {
  struct Case {
    std::vector<const char*> partner_said;
    const char* told;
  };
  const Case table[] = {
      {{"ptell I'll have to sit...(dead)", "ptell Ok, I'm moving."}, DEAD},
      {{"ptell I'll have to sit...(dead)"}, "tellics kibitz Both players dead...resigning...\ntellics resign\n"},
  };
  for (const Case& c : table) {
    Session s;
    send_all(s, {"xboard", "new", "partner Pal"});
    send_all(s, c.partner_said);
    send_all(s, {MATED_NEXT, "holding [] [r]", "st 1", "go"});
    ASSERT_TRUE(s.wait_for(c.told)) << s.output();
    s.send("quit");
    EXPECT_EQ(s.wait_exit(), 0);
    if (c.told == DEAD) {
      EXPECT_EQ(s.output().find("resign"), std::string::npos) << s.output();
    }
  }
}

}  // namespace
