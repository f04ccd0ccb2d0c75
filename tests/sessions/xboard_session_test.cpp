// Whole-program transcripts under the xboard protocol.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "position/attack.h"
#include "position/makemove.h"
#include "position/movegen.h"
#include "position/notation.h"
#include "support/engine.h"
#include "support/session.h"

using quarlo_test::Session;

namespace {

// The handshake test compares this text byte for byte as one block, so a change to the order,
// spacing or a value in the engine's feature lines has to be made here as well.
constexpr const char* FEATURES =
    "feature ping=1 setboard=1 playother=0 san=0 usermove=0 time=1\n"
    "feature draw=0 sigint=0 sigterm=0 reuse=1 analyze=1\n"
    "feature myname=\"Quarlo 0.0.7.Raro07.DebugSearchTree.DudaDavoroziRovedeze&Check\"\n"
    "feature variants=\"bughouse\"\n"
    "feature colors=1 ics=0 name=0 done=1\n";

// The text of the next "move ..." line.
std::string next_move(Session& s) {
  // wait_for searches from the session's mark and leaves it just after "move ", so repeated calls
  // return successive moves and a move printed before the mark is not found again.
  if (!s.wait_for("move ")) return "";
  const std::string rest = s.rest();
  const size_t eol = rest.find('\n');
  if (eol == std::string::npos && !s.wait_for("\n")) return "";
  return rest.substr(0, eol);
}

// A legal reply for the side to move, in coordinate text.
std::string first_legal_move() {
  // Works on the in-process quarlo position, not on the engine behind the pipes: the caller must
  // first bring it into step with new_game, find_move and record_move.
  static quarlo::Move list[quarlo::MAX_MOVES];
  quarlo::gen(list);
  const int n = quarlo::numb_moves;
  for (int i = 0; i < n; ++i) {
    // gen also lists moves that turn out illegal, so each one is tried on the board. unmake comes
    // before the return, which leaves the position ready for the caller's next find_move or
    // record_move.
    quarlo::make(list, i);
    const bool legal = quarlo::check_legal(list, i);
    quarlo::unmake(list, i);
    if (legal) {
      char t[quarlo::MOVE_TEXT_SIZE];
      quarlo::move_to_coord(t, list[i]);
      return t;
    }
  }
  return "";
}

TEST(XboardSession, StartUpHandshakeAndNewGame) {
  Session s;
  s.send("xboard");
  s.send("protover 2");
  s.send("accepted setboard");
  s.send("rejected usermove");
  s.send("new");
  s.send("ping 17");
  s.send("nonsense words");
  s.send("ping");
  ASSERT_TRUE(s.wait_for("pong 17\n"));
  // The bare "ping" follows the nonsense line, so once its "pong 0" is in, any complaint about
  // that line would be in the output too. The check for a missing "Illegal move" below relies on
  // this.
  ASSERT_TRUE(s.wait_for("pong 0\n"));
  const std::string& out = s.output();
  // rfind with position 0 tests for a prefix: nothing may be printed before these lines. The
  // totals follow from the entry sizes, 12000000 / 600000 = 20 bytes, 6000000 / 300000 = 20 and
  // 1600000 / 200000 = 8, so they change with the entry layout or the default counts.
  EXPECT_EQ(out.rfind("No configuration file!\n"
                      "Allocated 2*300000 hash entries, totalling 12000000 bytes.\n"
                      "Allocated 300000 quiescenthash entries, totalling 6000000 bytes.\n"
                      "Allocated 200000 eval cache entries, totalling 1600000 bytes.\n",
                      0),
            0u)
      << out;
  // The "Interface does not support" line is the answer to "rejected usermove". "accepted
  // setboard" gets no answer, since the block has to match without a gap.
  EXPECT_NE(out.find("\ntellics set f5 bughouse\n" + std::string(FEATURES) +
                     "Interface does not support a required feature...expect trouble.\n"
                     "tellics set 1 Quarlo 0.0.7.Raro07.DebugSearchTree.DudaDavoroziRovedeze&Check (2010)\n"
                     "pong 17\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("Illegal move: nonsense"), std::string::npos);
  // No prompt and no diagram once in xboard mode.
  EXPECT_EQ(out.find("Quarlo: ", out.find("tellics set f5")), std::string::npos);
  EXPECT_EQ(out.find("+----", out.find("tellics set f5")), std::string::npos);
  s.send("quit");
  EXPECT_EQ(s.wait_exit(), 0);
}

TEST(XboardSession, GoPlaysALegalMoveAfterTheStatisticsAndAnswersTheOpponent) {
  Session s;
  for (const char* line : {"xboard", "protover 2", "new", "level 40 5 0", "st 1", "time 30000", "otim 30000", "go"})
    s.send(line);
  const std::string first = next_move(s);
  ASSERT_FALSE(first.empty()) << s.output();

  // The statistics block comes before the move, in its order.
  const std::string& out = s.output();
  const size_t move_at = out.find("move " + first);
  size_t at = 0;
  for (const char* head : {"\nNodes: ", "NPS: ", "ECacheProbes : ", "TTStores : ", "NTries : ", "DeltaTries : ",
                           "Check extensions: ", "Move ordering : ", "Material score: ", "Hash : "}) {
    // Each search starts where the previous heading was found, so a heading printed out of order
    // is missed and the test stops there.
    const size_t next = out.find(head, at);
    ASSERT_NE(next, std::string::npos) << head;
    EXPECT_LT(next, move_at) << head;
    at = next;
  }
  EXPECT_TRUE(std::regex_search(out, std::regex("\nNodes: [0-9]+ \\([0-9]+\\.[0-9]{2}% qnodes\\)\n")));

  // The same game in process: the engine's move is legal; answer it.
  quarlo::new_game(1);  // "go" gave the engine White and Black the new-game pawn
  quarlo::Move m;
  ASSERT_TRUE(quarlo::find_move(first.c_str(), &m)) << first;
  ASSERT_TRUE(quarlo::record_move(m, first.c_str()));
  const std::string reply = first_legal_move();
  s.send(reply);
  const std::string second = next_move(s);
  ASSERT_FALSE(second.empty()) << s.output();
  // The reply has to be recorded before the engine's second move is looked up, because that move
  // is only legal in the position after both earlier ones.
  ASSERT_TRUE(quarlo::find_move(reply.c_str(), &m));
  ASSERT_TRUE(quarlo::record_move(m, reply.c_str()));
  EXPECT_TRUE(quarlo::find_move(second.c_str(), &m)) << second;

  // An illegal move is refused in xboard mode too.
  s.send("e2e2");
  // A move from a square to itself is illegal in every position, so this holds whatever the engine
  // has just played.
  EXPECT_TRUE(s.wait_for("Illegal move: e2e2\n"));
  s.send("quit");
  EXPECT_EQ(s.wait_exit(), 0);
}

TEST(XboardSession, PostShowsThinkingLinesAndQuestionMarkMovesNow) {
  Session s;
  for (const char* line : {"xboard", "new", "post", "st 600", "white", "go"}) s.send(line);
  // A thinking line of the second iteration: depth, score, time, nodes, line.
  ASSERT_TRUE(s.wait_for("\n 3 ")) << s.output();
  std::smatch match;
  // A copy, because the smatch keeps iterators into the searched string while the session's own
  // buffer grows with later reads. The wait for a depth 3 line ensures that the depth 2 lines are
  // already in it.
  const std::string out = s.output();
  EXPECT_TRUE(std::regex_search(out, match, std::regex("\n 2 [ -]{0,6}-?[0-9]+ [ 0-9]{5} [ 0-9]{8}  [A-Za-z@]")))
      << out;
  s.send(".");
  ASSERT_TRUE(s.wait_for("stat01: ")) << s.output();
  // The mark stands just after "stat01: ", so ^ ties the match to the first number of that line.
  EXPECT_TRUE(std::regex_search(s.rest(), std::regex("^[0-9]+ [0-9]+ [0-9]+ 0 0\n")));
  // Ten minutes for the move, but "?" ends the search at once.
  s.send("?");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(next_move(s).empty()) << s.output();
  // The bound lies well under the 600 seconds of "st 600" and under the 120 seconds after which
  // wait_for gives up, so a slow machine passes but a search that uses its full time does not.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(100));
  s.send("quit");
  EXPECT_EQ(s.wait_exit(), 0);
}

TEST(XboardSession, AnalyzeRunsUntilExitAndASecondExitEnds) {
  Session s;
  for (const char* line : {"xboard", "new", "post", "analyze"}) s.send(line);
  ASSERT_TRUE(s.wait_for("\n 3 ")) << s.output();
  s.send("exit");
  s.send("ping 3");
  // The answer shows that the first "exit" ended only the analysis and left the program running.
  ASSERT_TRUE(s.wait_for("pong 3\n")) << s.output();
  s.send("exit");
  EXPECT_EQ(s.wait_exit(), 0);
}

TEST(XboardSession, PonderingStopsForTheOpponentsMove) {
  Session s;
  for (const char* line : {"xboard", "new", "st 1", "white", "go"}) s.send(line);
  const std::string first = next_move(s);
  ASSERT_FALSE(first.empty());
  // Now it ponders with an unlimited budget; the opponent's move must still
  // be answered within the engine's second.
  s.drain(300);
  quarlo::new_game(1);
  quarlo::Move m;
  ASSERT_TRUE(quarlo::find_move(first.c_str(), &m));
  ASSERT_TRUE(quarlo::record_move(m, first.c_str()));
  // The reply comes from the position after the engine's first move, so it is legal there too. If
  // pondering went on without end, next_move would time out and return an empty string.
  s.send(first_legal_move());
  EXPECT_FALSE(next_move(s).empty()) << s.output();
  s.close_input();  // end of input ends the program, also while pondering
  EXPECT_EQ(s.wait_exit(), 0);
}

TEST(XboardSession, MateEndsTheGameWithTheResultLine) {
  Session s;
  // The empty hands matter: with nothing to drop between a8 and g8, and the king shut in by its
  // own pawns, the rook's check on a8 is mate.
  for (const char* line :
       {"xboard", "new", "setboard 6k1/5ppp/8/8/8/8/5PPP/R5K1 w - -", "holding [] []", "st 5", "go"})
    s.send(line);
  EXPECT_EQ(next_move(s), "a1a8");
  ASSERT_TRUE(s.wait_for("1-0 {White Mates}\n")) << s.output();
  // The game is over: "go" does nothing.
  s.send("go");
  s.send("ping 9");
  ASSERT_TRUE(s.wait_for("pong 9\n"));
  EXPECT_EQ(s.rest().find("move "), std::string::npos);
  s.send("quit");
  EXPECT_EQ(s.wait_exit(), 0);
}

TEST(XboardSession, MatedWithinThreePliesItSitsAndTellsThePartner) {
  Session s;
  // White's king on h1 has no square, as Black's king covers g1 and g2 and the pawn covers h2.
  // Only the a-pawn can move, and then a rook dropped on the h-file mates. The partner is needed
  // as well, since without one the engine plays on.
  for (const char* line :
       {"xboard", "new", "partner Pal", "setboard 8/8/8/8/8/6p1/P4k2/7K w - -", "holding [] [r]", "st 1", "go"})
    s.send(line);
  ASSERT_TRUE(s.wait_for("tellics ptell I'll have to sit...(dead)\n")) << s.output();
  s.send("ping 4");
  ASSERT_TRUE(s.wait_for("pong 4\n"));
  // This searches the whole transcript, and the pong before it shows that the engine still answers
  // commands while it sits.
  EXPECT_EQ(s.output().find("move "), std::string::npos) << s.output();
  s.send("quit");
  EXPECT_EQ(s.wait_exit(), 0);
}

}  // namespace

// A position set up with the engine's colour (Black after "new") to move,
// then "go": one move, for the side that was to move, in both modes, with or
// without "force" before the set-up, and the same with White to move.
TEST(XboardSession, SetboardThenGoPlaysOneMoveForTheSideToMove) {
  struct Case {
    const char* fen;
    bool force_first;
    char mover_rank;  // the rank a first move of that side leaves from
  };
  const Case cases[] = {
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR[] b KQkq - 0 1", false, '7'},
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR[] b KQkq - 0 1", true, '7'},
      {"rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR[] w KQkq - 0 2", false, '1'},
  };
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, std::vector<std::string>{"--strong"}})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.fen) + (c.force_first ? " force" : "") + (args.empty() ? "" : " strong"));
      Session s(args);
      for (const char* line : {"xboard", "protover 2", "new", "level 0 0:01 0"}) s.send(line);
      if (c.force_first) s.send("force");
      s.send(std::string("setboard ") + c.fen);
      for (const char* line : {"time 5", "otim 5", "go"}) s.send(line);
      const std::string first = next_move(s);
      ASSERT_FALSE(first.empty()) << s.output();
      // Either side's first move here leaves from its first two ranks; a
      // knight or a pawn of the other side would come from the other end.
      const char from_rank = first[1];
      EXPECT_TRUE(from_rank == c.mover_rank || from_rank == (c.mover_rank == '7' ? '8' : '2')) << first;
      // Time to play a second move, which must not come.
      s.send("ping 1");
      ASSERT_TRUE(s.wait_for("pong 1")) << s.output();
      s.send("ping 2");
      ASSERT_TRUE(s.wait_for("pong 2")) << s.output();
      s.send("quit");
      EXPECT_EQ(s.wait_exit(), 0);
      size_t moves = 0;
      for (size_t at = 0; (at = s.output().find("\nmove ", at)) != std::string::npos; ++at) ++moves;
      EXPECT_EQ(moves, 1u) << s.output();
    }
}
