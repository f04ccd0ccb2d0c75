// The strong mode's team play over the binary, with a scripted partner and
// scripted clocks: the floor of a sit, the pieces it tells of, the piece it
// keeps back, and the short words of other engines. The classic mode keeps
// its own replies.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/session.h"

using quarlo_test::next_move_line;
using quarlo_test::Session;

namespace {

const std::vector<std::string> STRONG = {"--strong"};

const char* const ENGINE_HELLO = "ptell partner Fairy-Stockfish is an engine. Ask it 'help' for supported commands.";
const char* const QUARLO_HELLO = "ptell Hello! I am Quarlo and hope you enjoy playing with me.";
const char* const PERSON_HELLO = "ptell hi";

// White takes the queen with the rook that guards the back rank: a rook or a
// queen in Black's hand then mates.
const char* const BACK_RANK = "setboard 6k1/5ppp/8/8/q7/8/5PPP/R5K1 w - - 0 1";
// White to move is mated at once by the queen or a pawn in Black's hand; a
// piece dropped on c1 gets it out of the mate.
const char* const NEEDS_A_PIECE = "setboard 6nr/3r1Qpp/1kn1p3/2bp4/2pp1B2/4P2B/4PPPP/1r1K1BNR w - - 0 1";

void send_all(Session& s, const std::vector<std::string>& lines) {
  for (const std::string& l : lines) s.send(l);
}

// Everything the engine says until it has read all that was sent.
std::string settle(Session& s) {
  s.send("ping 77");
  EXPECT_TRUE(s.wait_for("pong 77\n")) << s.output();
  return s.output();
}

bool has(const std::string& text, const std::string& line) { return text.find(line) != std::string::npos; }

TEST(TeamPlay, ASitEndsAtTheClocksFloor) {
  // Asked to sit, and sitting because it is mated without help: both wait
  // while the clock lasts and move with about a second left; ahead of the
  // clock it races (the partner's opponent's, told with "otim"), it may sit
  // on to the last fifth of a second.
  struct Case {
    std::vector<std::string> lines;
    int least_ms;  // a move at once would come within a few hundredths
  };
  const Case cases[] = {
      {{"new", "partner Pal", ENGINE_HELLO, "ptell sit", "time 300", "otim 6000", "e2e4"}, 800},
      {{"new", "partner Pal", ENGINE_HELLO, NEEDS_A_PIECE, "holding [] [PPQ]", "time 300", "otim 6000", "go"}, 800},
      {{"new", "partner Pal", ENGINE_HELLO, "option team_sit_last=20", "ptell otim 100", "ptell sit", "time 500",
        "otim 6000", "e2e4"},
       4400},
  };
  for (const Case& c : cases) {
    Session s(STRONG);
    send_all(s, {"xboard", "protover 2"});
    const auto start = std::chrono::steady_clock::now();
    send_all(s, c.lines);
    EXPECT_FALSE(next_move_line(s).empty()) << s.output();
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(c.least_ms)) << s.output();
    s.send("quit");
    EXPECT_EQ(s.wait_exit(), 0);
  }
  // With more time than the floor it waits for "go".
  Session s(STRONG);
  send_all(s, {"xboard", "protover 2", "new", "partner Pal", ENGINE_HELLO, "ptell sit", "time 6000", "otim 6000",
               "e2e4"});
  s.drain(1500);
  EXPECT_FALSE(has(s.output(), "\nmove ")) << s.output();
  s.send("ptell go");
  EXPECT_FALSE(next_move_line(s).empty()) << s.output();
  s.send("quit");
  EXPECT_EQ(s.wait_exit(), 0);
}

TEST(TeamPlay, TellsThePiecesThatMatterInThePartnersLanguage) {
  struct Case {
    const char* hello;
    const char* position;
    const char* hands;
    const char* told;  // nullptr: nothing about pieces
  };
  const Case cases[] = {
      {QUARLO_HELLO, BACK_RANK, "holding [] []", "tellics ptell --rq\n"},
      {PERSON_HELLO, BACK_RANK, "holding [] []", "tellics ptell Do not give away a rook or queen: it mates me.\n"},
      {ENGINE_HELLO, BACK_RANK, "holding [] []", nullptr},
      {QUARLO_HELLO, NEEDS_A_PIECE, "holding [] [PPQ]", "tellics ptell ++nbrq\n"},
      {PERSON_HELLO, NEEDS_A_PIECE, "holding [] [PPQ]",
       "tellics ptell I need a knight, bishop, rook or queen: it mates or saves my board.\n"},
  };
  for (const Case& c : cases) {
    Session s(STRONG);
    send_all(s, {"xboard", "protover 2", "new", "partner Pal", c.hello, "option team_piece_tells=2", "force",
                 c.position, c.hands, "time 6000", "otim 6000", "go"});
    s.drain(300);
    const std::string out = settle(s);
    if (c.told) {
      EXPECT_TRUE(has(out, c.told)) << c.hello << c.position << out;
    } else {
      EXPECT_FALSE(has(out, "ptell --") || has(out, "ptell ++") || has(out, "give away")) << out;
    }
    s.send("quit");
    EXPECT_EQ(s.wait_exit(), 0);
  }
}

// The knight on c4 wins the rook on d2 for itself; told that a knight mates
// the partner, the engine keeps it; a bishop's request changes nothing.
TEST(TeamPlay, KeepsBackThePieceThePartnerFears) {
  const std::pair<const char*, bool> table[] = {{"ptell hi", true}, {"ptell --n", false}, {"ptell --b", true}};
  for (const auto& [request, takes] : table) {
    Session s(STRONG);
    send_all(s, {"xboard", "new", "partner Pal", request, "force",
                 "setboard r3k2r/ppp2ppp/8/8/2n5/8/PPPR1PPP/4K2R b Kkq - 0 1", "holding [] []", "st 1", "go"});
    const std::string move = next_move_line(s);
    EXPECT_FALSE(move.empty()) << s.output();
    EXPECT_EQ(move == "c4d2", takes) << request << " " << move;
    s.send("quit");
    EXPECT_EQ(s.wait_exit(), 0);
  }
}

TEST(TeamPlay, SpeaksTheShortWordsOfOtherEngines) {
  {
    // Its name and its clocks after a move, and no acknowledgements.
    Session s(STRONG);
    send_all(s, {"xboard", "protover 2", "new", "partner Pal", ENGINE_HELLO, "ptell fast", "ptell slow",
                 "ptell sit", "ptell go", "ptell otim 4000", "ptell who are you?", "time 6000", "otim 5000", "e2e4"});
    EXPECT_FALSE(next_move_line(s).empty()) << s.output();
    const std::string out = settle(s);
    EXPECT_TRUE(has(out, "tellics ptell partner Fairy-Stockfish protocol: Quarlo is an engine that speaks it. Ask it 'help' for supported commands.\n"));
    EXPECT_TRUE(has(out, "tellics ptell otim 5000\n")) << out;
    EXPECT_TRUE(has(out, "tellics ptell time ")) << out;
    EXPECT_FALSE(has(out, "tellics ptell Ok")) << out;
    EXPECT_FALSE(has(out, "Sorry")) << out;
    s.send("quit");
    EXPECT_EQ(s.wait_exit(), 0);
  }
  {
    // "dead" and "x": a partner that is no longer dead leaves the engine
    // sitting on its own lost board rather than resigning both, and it says
    // "dead" in the short words.
    Session s(STRONG);
    send_all(s, {"xboard", "protover 2", "new", "partner Pal", ENGINE_HELLO, "ptell dead", "ptell x",
                 "setboard 8/8/8/8/8/6p1/P4k2/7K w - -", "holding [] [r]", "time 6000", "otim 6000", "go"});
    ASSERT_TRUE(s.wait_for("tellics ptell dead\n")) << s.output();
    const std::string out = settle(s);
    EXPECT_FALSE(has(out, "resign")) << out;
    EXPECT_FALSE(has(out, "I'll have to sit")) << out;
    s.send("quit");
    EXPECT_EQ(s.wait_exit(), 0);
  }
  {
    // Asked to sit with less time than the partner's opponent, it plays on
    // (a sit would last the 29 s to its floor).
    Session s(STRONG);
    send_all(s, {"xboard", "protover 2", "new", "partner Pal", ENGINE_HELLO, "ptell otim 5000", "time 3000",
                 "otim 3000", "ptell sit", "e2e4"});
    EXPECT_TRUE(s.wait_for("\nmove ", 15000)) << s.output();
    s.send("quit");
    EXPECT_EQ(s.wait_exit(), 0);
  }
  // Mating by force it asks the partner to sit, in his words, unless the
  // partner told a clock lower than the opponent's.
  const std::pair<const char*, bool> asks[] = {{"ptell time 9000", true}, {"ptell time 2000", false}};
  for (const auto& [partner_clock, asked] : asks) {
    Session s(STRONG);
    send_all(s, {"xboard", "protover 2", "new", "partner Pal", ENGINE_HELLO, partner_clock, "force",
                 "setboard 7k/8/8/8/8/8/8/4K3 w - - 0 1", "holding [RR] []", "time 6000", "otim 4321", "st 1", "go"});
    EXPECT_FALSE(next_move_line(s).empty()) << s.output();
    const std::string out = settle(s);
    EXPECT_EQ(has(out, "tellics ptell sit\n"), asked) << partner_clock << out;
    EXPECT_FALSE(has(out, "his clock")) << out;
    s.send("quit");
    EXPECT_EQ(s.wait_exit(), 0);
  }
}

// A person's short requests: the strong mode takes a letter and "hurry",
// the classic mode answers them as it always has.
TEST(TeamPlay, APersonsShortRequests) {
  struct Case {
    std::vector<std::string> args;
    const char* request;
    const char* reply;
  };
  const Case cases[] = {
      {STRONG, "ptell n", "tellics ptell Ok, Knight is good (ptell me 'x' to play normal again)\n"},
      {STRONG, "ptell hurry", "tellics ptell Ok, I play fast.\n"},
      {STRONG, "ptell +q", "tellics ptell Ok, Queen is good (ptell me 'x' to play normal again)\n"},
      {{}, "ptell n", "tellics ptell Sorry, but I don't understand that command.\n"},
      {{}, "ptell hurry", "tellics ptell Sorry, but I don't understand that command.\n"},
  };
  for (const Case& c : cases) {
    Session s(c.args);
    send_all(s, {"xboard", "protover 2", "new", "partner Pal", c.request});
    const std::string out = settle(s);
    EXPECT_TRUE(has(out, c.reply)) << c.request << out;
    s.send("quit");
    EXPECT_EQ(s.wait_exit(), 0);
  }
}

// The classic mode knows none of it: its replies are what they always were.
TEST(TeamPlay, TheClassicModeAnswersAsBefore) {
  Session s(std::vector<std::string>{});
  send_all(s, {"xboard", "protover 2", "new", "partner Pal", ENGINE_HELLO, "ptell time 5000", "ptell fast"});
  const std::string out = settle(s);
  EXPECT_FALSE(has(out, "is an engine")) << out;
  size_t sorry = 0;
  for (size_t at = out.find("Sorry, but I don't understand that command."); at != std::string::npos;
       at = out.find("Sorry, but I don't understand that command.", at + 1))
    ++sorry;
  EXPECT_EQ(sorry, 3u) << out;
  s.send("quit");
  EXPECT_EQ(s.wait_exit(), 0);
}

}  // namespace
