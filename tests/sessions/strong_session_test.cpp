// The strong mode seen from outside: chosen by an argument, it mates with
// drops, plays only legal moves, moves at once on "?", and sits and tells
// as the classic mode does.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "position/attack.h"
#include "position/makemove.h"
#include "position/notation.h"
#include "support/engine.h"
#include "support/session.h"

using quarlo_test::next_move_line;
using quarlo_test::Session;

namespace {

const std::vector<std::string> STRONG = {"--strong"};
constexpr int32_t WIN = 1000000;  // the score of a mate on the move, plus its distance in plies

void send_all(Session& s, const std::vector<std::string>& lines) {
  for (const std::string& l : lines) s.send(l);
}

// The thinking lines ("depth score time nodes line") between two offsets.
struct Thought {
  int depth;
  long score;
};
std::vector<Thought> thoughts(const std::string& text) {
  std::vector<Thought> t;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    int depth;
    long score, time, nodes;
    if (std::sscanf(text.c_str() + at, "%d %ld %ld %ld", &depth, &score, &time, &nodes) == 4)
      t.push_back({depth, score});
    at = end + 1;
  }
  return t;
}

TEST(StrongMode, AnUnknownArgumentIsNamedAndIgnored) {
  Session s({"--strong", "xboard", "--bogus"});
  send_all(s, {"xboard", "protover 2", "quit"});
  EXPECT_EQ(s.wait_exit(), 0);
  EXPECT_NE(s.output().find("quarlo: unknown argument 'xboard' ignored\n"), std::string::npos) << s.output();
  EXPECT_NE(s.output().find("quarlo: unknown argument '--bogus' ignored\n"), std::string::npos) << s.output();
  EXPECT_NE(s.output().find("Check strong\"\n"), std::string::npos) << s.output();
  EXPECT_EQ(s.output().find("--strong' ignored"), std::string::npos) << s.output();
}

TEST(StrongMode, HelpNamesTheSwitch) {
  Session s({"--help"});
  EXPECT_EQ(s.wait_exit(), 0);
  EXPECT_NE(s.output().find("  --strong "), std::string::npos) << s.output();
}

struct MateCase {
  const char* fen;
  const char* hands;
  int moves;  // mate in this many moves
};

// Mates by drops, and one that needs a quiet drop first.
const MateCase MATES[] = {
    {"6rk/6pp/8/8/8/8/5PPP/6K1 w - - 0 1", "holding [N] []", 1},  // smothered by a dropped knight
    {"6k1/5ppp/8/8/8/8/5PPP/6K1 w - - 0 1", "holding [R] []", 1},  // the back rank
    {"7k/8/4Q1K1/8/8/8/8/8 w - - 0 1", "holding [P] []", 1},
    {"6k1/5ppp/8/8/8/8/6PP/6RK b - - 0 1", "holding [] [N]", 1},   // Black smothers
    {"7k/8/8/8/8/8/8/4K3 w - - 0 1", "holding [RR] []", 2},          // a bare king, two rooks to drop
    {"2r3k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", "holding [R] []", 2},
};

TEST(StrongMode, FindsTheMatesAtTheDepthTheyNeed) {
  for (const MateCase& c : MATES) {
    Session s(STRONG);
    send_all(s, {"xboard", "new", "force", std::string("setboard ") + c.fen, c.hands, "post", "st 30", "go"});
    const size_t from = s.output().size();
    const std::string move = next_move_line(s);
    ASSERT_FALSE(move.empty()) << c.fen << s.output();
    // Only the search of this move: a background search may follow it.
    const size_t at = s.output().find("\nmove ", from);
    const std::vector<Thought> t = thoughts(s.output().substr(from, at - from));
    const long mate = WIN - 2 * c.moves;
    int found_at = 0;
    for (const Thought& th : t)
      if (th.score == mate && found_at == 0) found_at = th.depth;
    EXPECT_GT(found_at, 0) << c.fen << s.output();
    EXPECT_LE(found_at, 2 * c.moves + 1) << c.fen << s.output();
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(t.back().score, mate) << c.fen << s.output();
    s.send("quit");
    EXPECT_EQ(s.wait_exit(), 0);
  }
}

// A random placement with random hands in which the side to move has a
// legal move and the other side is not in check; the legal moves in
// coordinates.
struct RandomPosition {
  std::string fen, hands;
  std::set<std::string> legal;
};

bool random_position(std::mt19937& rng, RandomPosition* out) {
  char board[64];
  std::fill(board, board + 64, '.');
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const int wk = pick(64), bk = pick(64);
  if (std::abs(wk % 8 - bk % 8) <= 1 && std::abs(wk / 8 - bk / 8) <= 1) return false;
  board[wk] = 'K';
  board[bk] = 'k';
  const char* kinds = "PPPPNBRQppppnbrq";
  const int pieces = pick(20);
  for (int i = 0; i < pieces; ++i) {
    const int sq = pick(64);
    const char p = kinds[pick(16)];
    if (board[sq] != '.') continue;
    if ((p == 'P' || p == 'p') && (sq / 8 == 0 || sq / 8 == 7)) continue;
    board[sq] = p;
  }
  std::string fen;
  for (int r = 7; r >= 0; --r) {
    int empty = 0;
    for (int f = 0; f < 8; ++f) {
      const char c = board[r * 8 + f];
      if (c == '.') {
        ++empty;
        continue;
      }
      if (empty) fen += static_cast<char>('0' + empty);
      empty = 0;
      fen += c;
    }
    if (empty) fen += static_cast<char>('0' + empty);
    if (r) fen += '/';
  }
  const bool white = pick(2) == 0;
  fen += white ? " w - - 0 1" : " b - - 0 1";
  std::string hands[2];
  const char* hand_kinds = "PNBRQ";
  for (std::string& h : hands)
    for (int i = pick(5); i > 0; --i) h += hand_kinds[pick(5)];
  out->fen = fen;
  out->hands = "holding [" + hands[0] + "] [" + hands[1] + "]";

  using namespace quarlo;
  new_game(white ? 1 : 0);
  set_position(fen.c_str());
  parse_holding(out->hands.c_str());
  comp_color = pos.white_to_move;
  if (is_attacked(pos.white_to_move ? pos.black_king_square : pos.white_king_square, pos.white_to_move)) return false;
  static Move list[MAX_MOVES];
  gen_all(list);
  out->legal.clear();
  for (int i = 0; i < numb_moves; ++i) {
    make(list, i);
    const bool legal = check_legal(list, i) != 0;
    unmake(list, i);
    if (!legal) continue;
    char text[MOVE_TEXT_SIZE];
    move_to_coord(text, list[i]);
    out->legal.insert(text);
  }
  return !out->legal.empty();
}

TEST(StrongMode, PlaysOnlyLegalMovesInRandomPositionsWithHands) {
  std::mt19937 rng(20261226);
  Session s(STRONG);
  send_all(s, {"xboard", "new", "level 0 1 0"});
  int played = 0;
  while (played < 200) {
    RandomPosition p;
    if (!random_position(rng, &p)) continue;
    // A clock of a fifth of a second: a few centiseconds per move.
    send_all(s, {"new", "force", "setboard " + p.fen, p.hands, "time 20", "go"});
    const std::string move = next_move_line(s);
    ASSERT_FALSE(move.empty()) << p.fen << " " << p.hands << s.output();
    EXPECT_EQ(p.legal.count(move), 1u) << move << " in " << p.fen << " " << p.hands;
    ++played;
  }
  s.send("quit");
  EXPECT_EQ(s.wait_exit(), 0);
}

TEST(StrongMode, MovesAtOnceOnMoveNow) {
  Session s(STRONG);
  // A thousand seconds for the move: only "?" can end the search in time.
  send_all(s, {"xboard", "new", "post", "st 1000", "go"});
  ASSERT_TRUE(s.wait_for("\n 3 ")) << s.output();
  s.send("?");
  EXPECT_FALSE(next_move_line(s).empty()) << s.output();
  s.send("quit");
  EXPECT_EQ(s.wait_exit(), 0);
}

// Does the side to move have a move that mates at once (the side mated
// having no legal move, drops included)?
bool mates_in_one() {
  using namespace quarlo;
  static Move list[MAX_PLY][MAX_MOVES];
  gen_all(list[0]);
  const int n = numb_moves;
  for (int i = 0; i < n; ++i) {
    make(list[0], i);
    bool mate = false;
    if (check_legal(list[0], i) && in_check()) {
      mate = true;
      gen_all(list[1]);
      const int replies = numb_moves;
      for (int k = 0; k < replies && mate; ++k) {
        make(list[1], k);
        if (check_legal(list[1], k)) mate = false;
        unmake(list[1], k);
      }
    }
    unmake(list[0], i);
    if (mate) return true;
  }
  return false;
}

// The searches the engine began on its turn (pondering follows the move).
size_t searches_before_the_move(const std::string& out) {
  const size_t move = out.find("\nmove ");
  size_t n = 0;
  for (size_t at = 0; (at = out.find("root_to_move:", at)) != std::string::npos && at < move; ++at) ++n;
  return n;
}

// White's knight can take the queen, but a rook in Black's hand mates on
// e1: the rook in hand from the start, or arriving half a second into the
// think, gives the same answer, a move after which Black has no mate.
TEST(StrongMode, APieceThatArrivesWhileItThinksReachesTheSearch) {
  const char* fen = "6k1/ppp2ppp/8/3q2B1/3P4/2N1P3/PPP2PPP/6K1 w - - 0 20";
  for (const bool from_start : {true, false}) {
    SCOPED_TRACE(from_start ? "the rook from the start" : "the rook arrives");
    Session s(STRONG);
    send_all(s, {"xboard", "protover 2", "new", "force", "post", "level 0 2 0", "time 12000", "otim 12000",
                 std::string("setboard ") + fen, from_start ? "holding [] [R]" : "holding [] []", "ping 1"});
    ASSERT_TRUE(s.wait_for("pong 1"));
    s.send("go");
    if (!from_start) {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      s.send("holding [] [R]");
    }
    const std::string move = next_move_line(s);
    s.send("quit");
    EXPECT_EQ(s.wait_exit(), 0);
    ASSERT_FALSE(move.empty()) << s.output();
    EXPECT_NE(move, "c3d5") << s.output();
    // The search began again once, for the rook.
    EXPECT_EQ(searches_before_the_move(s.output()), from_start ? 1u : 2u) << s.output();
    // The engine's answer against the rook: Black has no mate after it.
    using namespace quarlo;
    new_game(1);
    ASSERT_TRUE(set_board(fen));
    parse_holding("holding [] [R]");
    start_game_record();
    Move m;
    ASSERT_TRUE(find_move(move.c_str(), &m)) << move;
    ASSERT_TRUE(record_move(m, move.c_str()));
    EXPECT_FALSE(mates_in_one()) << move;
  }
}

// A "holding" line that repeats the hands the search has is no reason to
// begin it again.
TEST(StrongMode, TheSameHandsAgainLeaveTheSearchAlone) {
  Session s(STRONG);
  send_all(s, {"xboard", "protover 2", "new", "force", "level 0 2 0", "time 3000", "otim 3000",
               "setboard 6k1/ppp2ppp/8/3q2B1/3P4/2N1P3/PPP2PPP/6K1 w - - 0 20", "holding [] [R]", "ping 1"});
  ASSERT_TRUE(s.wait_for("pong 1"));
  s.send("go");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  s.send("holding [] [R]");
  EXPECT_FALSE(next_move_line(s).empty()) << s.output();
  s.send("quit");
  EXPECT_EQ(s.wait_exit(), 0);
  EXPECT_EQ(searches_before_the_move(s.output()), 1u) << s.output();
}

// A search stops when it must, in its first iteration too: with twenty
// pieces in hand for analysis, and on the engine's turn for "?", "quit" and
// a clock of 50 ms. The limits only tell a stop from a hang.
TEST(StrongMode, EveryIterationStopsForInputAndTheClock) {
  const std::string big = "setboard 2k3r1/1n4rQ/3P2p1/KQ1pP3/PbBP2qP/1pb1b~PN1/8/2R~rN3 w Qk - 7 40";
  const std::string big_hands = "holding [PPPNNNBBRQQQ] [pnnnbbbr]";
  const std::string three = "setboard q4N2/2N3P1/1P2PBkK/Q~3r2P/2n2pb1/qP1nb1PQ/QP1PbPpN/5N2[PNN] b - - 20 73";
  using Clock = std::chrono::steady_clock;
  auto seconds_since = [](Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
  };
  {
    SCOPED_TRACE("analysis with big hands");
    Session s(STRONG);
    send_all(s, {"xboard", "protover 2", big, "analyze", big_hands});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto t = Clock::now();
    send_all(s, {".", "ping 1"});
    EXPECT_TRUE(s.wait_for("pong 1", 20000)) << s.output();
    EXPECT_LT(seconds_since(t), 10.0);
    s.send("exit");
    s.send("quit");
    EXPECT_EQ(s.wait_exit(20000), 0);
  }
  for (const char* stop : {"?", "quit"}) {
    SCOPED_TRACE(stop);
    Session s(STRONG);
    send_all(s, {"xboard", "protover 2", "new", "force", big, big_hands, "st 1000", "go"});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto t = Clock::now();
    s.send(stop);
    EXPECT_FALSE(next_move_line(s).empty()) << s.output();
    EXPECT_LT(seconds_since(t), 10.0);
    s.send("quit");
    EXPECT_EQ(s.wait_exit(20000), 0);
  }
  for (const std::string& position : {big + "\n" + big_hands, three + "\nptell coming"}) {
    SCOPED_TRACE(position);
    Session s(STRONG);
    send_all(s, {"xboard", "protover 2", "new", "force", "level 0 0:01 0", "time 5", "otim 5", position, "ping 1"});
    ASSERT_TRUE(s.wait_for("pong 1"));
    const auto t = Clock::now();
    s.send("go");
    EXPECT_FALSE(next_move_line(s).empty()) << s.output();
    // 50 ms on the clock: the move within a small margin of it.
    EXPECT_LT(seconds_since(t), 1.5);
    s.send("quit");
    EXPECT_EQ(s.wait_exit(20000), 0);
  }
}

// The weights and margins are options of the strong mode only, announced
// before the last feature line and set with "option NAME=VALUE".
TEST(StrongMode, OffersItsWeightsAndMarginsAsOptions) {
  Session s(STRONG);
  send_all(s, {"xboard", "protover 2", "option search_rfp_margin=150", "option eval_board_value_knight=320",
               "option search_rfp_margin=100000", "option search_rfp_margin", "option no_such_weight=1",
               "option search_rfp_margin=12x", "ping 1", "quit"});
  EXPECT_EQ(s.wait_exit(), 0);
  const std::string& out = s.output();
  const size_t option = out.find("feature option=\"search_rfp_margin -spin 99 0 1000\"\n");
  EXPECT_NE(option, std::string::npos) << out;
  EXPECT_NE(out.find("feature option=\"eval_"), std::string::npos) << out;
  EXPECT_LT(option, out.find("feature colors=1 ics=0 name=0 done=1\n")) << out;
  EXPECT_EQ(out.find("Error (bad value): option search_rfp_margin=150"), std::string::npos) << out;
  EXPECT_EQ(out.find("Error (bad value): option eval_board_value_knight=320"), std::string::npos) << out;
  for (const char* refused : {"Error (bad value): option search_rfp_margin=100000\n",
                              "Error (bad value): option search_rfp_margin\n",
                              "Error (unknown option): option no_such_weight=1\n",
                              "Error (bad value): option search_rfp_margin=12x\n"})
    EXPECT_NE(out.find(refused), std::string::npos) << refused << out;

  // The classic engine neither announces nor takes them.
  Session classic;
  for (const char* line : {"xboard", "protover 2", "option search_rfp_margin=150", "ping 1", "quit"}) classic.send(line);
  EXPECT_EQ(classic.wait_exit(), 0);
  EXPECT_EQ(classic.output().find("option"), std::string::npos) << classic.output();
}

// The clock race of the strong mode: mating by force, it asks the partner
// to wait, naming the opponent's clock; asked so itself, it waits only with
// more time than the clock named; the classic mode sits in both cases.
TEST(StrongMode, AsksThePartnerToWaitWhileTheOpponentIsMatedByForce) {
  {
    Session s(STRONG);
    send_all(s, {"xboard", "protover 2", "new", "partner Pal", "force", "setboard 7k/8/8/8/8/8/8/4K3 w - - 0 1",
                 "holding [RR] []", "time 6000", "otim 4321", "st 1", "go"});
    EXPECT_FALSE(next_move_line(s).empty()) << s.output();
    s.send("quit");
    EXPECT_EQ(s.wait_exit(), 0);
    EXPECT_NE(s.output().find("tellics ptell sit (his clock 43.21)\n"), std::string::npos) << s.output();
  }
  struct Case {
    std::vector<std::string> args;
    const char* clock;
    const char* answer;
  };
  const Case cases[] = {
      {STRONG, "time 5000", "tellics ptell Ok, I sit next move. Tell me when to go.\n"},
      {STRONG, "time 800", "tellics ptell My clock is lower than his, I keep moving.\n"},
      {{}, "time 800", "tellics ptell Ok, I sit next move. Tell me when to go.\n"},
  };
  for (const Case& c : cases) {
    Session s(c.args);
    send_all(s, {"xboard", "protover 2", "new", "partner Pal", c.clock, "ptell sit (his clock 10.00)", "ping 1",
                 "quit"});
    EXPECT_EQ(s.wait_exit(), 0);
    EXPECT_NE(s.output().find(c.answer), std::string::npos) << c.clock << s.output();
  }
}

// The partner's piece values choose between two free captures: the rook on
// e5 takes the knight on e2 or the bishop on a5, whichever the partner wants.
TEST(StrongMode, ThePartnersPieceValuesChooseTheCapture) {
  const std::pair<const char*, const char*> table[] = {{"ptell ++n", "e5e2"}, {"ptell ++b", "e5a5"}};
  for (const auto& [request, capture] : table) {
    Session s(STRONG);
    send_all(s, {"xboard", "new", "partner Pal", "force", "setboard 6k1/5ppp/8/B3r3/8/8/4NPPP/6K1 b - - 0 1",
                 "holding [] []", request, "st 1", "go"});
    EXPECT_EQ(next_move_line(s), capture) << request << s.output();
    s.send("quit");
    EXPECT_EQ(s.wait_exit(), 0);
  }
}

// White to move is mated at once by the queen or a pawn in Black's hand;
// only a knight dropped on c1 escapes.
constexpr const char* NEEDS_A_KNIGHT = "setboard 6nr/3r1Qpp/1kn1p3/2bp4/2pp1B2/4P2B/4PPPP/1r1K1BNR w - - 0 1";
constexpr const char* MATED_NEXT = "setboard 8/8/8/8/8/6p1/P4k2/7K w - -";
constexpr const char* DEAD = "tellics ptell I'll have to sit...(dead)\n";

TEST(StrongMode, SitsAndTellsAsTheClassicMode) {
  Session s(STRONG);
  send_all(s, {"xboard", "new", "partner Pal", NEEDS_A_KNIGHT, "holding [] [PPQ]", "st 1", "go"});
  ASSERT_TRUE(s.wait_for(DEAD)) << s.output();
  s.send("holding [N] [PPQ]");
  ASSERT_TRUE(s.wait_for("tellics ptell Ok, I'm moving.\n")) << s.output();
  EXPECT_EQ(next_move_line(s), "N@c1") << s.output();
  s.send("quit");
  EXPECT_EQ(s.wait_exit(), 0);
}

TEST(StrongMode, ResignsWhenBothBoardsAreLost) {
  Session s(STRONG);
  send_all(s, {"xboard", "new", "partner Pal", "ptell I'll have to sit...(dead)", MATED_NEXT, "holding [] [r]", "st 1",
               "go"});
  ASSERT_TRUE(s.wait_for("tellics kibitz Both players dead...resigning...\ntellics resign\n")) << s.output();
  s.send("quit");
  EXPECT_EQ(s.wait_exit(), 0);
}

}  // namespace
