// Fixed-depth search results, the repetition test, the attacker count, the
// legality shortcut and the ply limit of the per-ply tables.
#include <gtest/gtest.h>

#include "eval/eval.h"
#include "position/attack.h"
#include "position/makemove.h"
#include "position/movegen.h"
#include "position/notation.h"
#include "search/qsearch.h"
#include "search_support.h"

using namespace quarlo;

namespace {

std::string coord(const Move& m) {
  char t[MOVE_TEXT_SIZE];
  move_to_coord(t, m);
  return t;
}

void play(const char* text) {
  Move m;
  ASSERT_TRUE(find_move(text, &m)) << text;
  ASSERT_TRUE(record_move(m, text));
}

struct FixedCase {
  const char* name;
  const char* fen;
  const char* hands;
  int depth;
  const char* move;
  int32_t score;
  int64_t nodes;  // -1: not pinned down
};

// The node counts are signatures of the search: they change only when the
// search is changed on purpose.
const FixedCase FIXED[] = {
    {"mate_in_one_board", "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - -", "holding [] []", 4, "a1a8", INF - 2, 68},
    {"mate_in_one_drop", "6k1/5ppp/8/8/8/8/5PPP/6K1 w - -", "holding [R] []", 4, "R@a8", INF - 2, 202},
    {"mate_in_two_board", "2r3k1/5ppp/8/8/8/8/3R1PPP/3R2K1 w - -", "holding [] []", 5, "d2d8", INF - 4, 321},
    {"mate_in_two_drop", "2r3k1/5ppp/8/8/8/8/5PPP/3R2K1 w - -", "holding [R] []", 5, "R@d8", INF - 4, 3972},
    // Only the knight dropped next to the king lets the king recapture.
    {"only_a_drop_saves", "6k1/8/8/8/8/8/PP6/K6r w - -", "holding [N] []", 5, "N@b1", 0, 1248},
    {"middlegame_with_hands", "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ -",
     "holding [PN] [pb]", 5, "c4d5", 0, 84794},
};

class FixedDepth : public ::testing::TestWithParam<FixedCase> {};

TEST_P(FixedDepth, BestMoveScoreAndSignature) {
  const FixedCase& c = GetParam();
  search_position(c.fen, c.hands);
  const Move m = quiet_search(c.depth);
  EXPECT_EQ(coord(m), c.move);
  EXPECT_EQ(root_score, c.score);
  if (c.nodes >= 0) {
    EXPECT_EQ(search_counters.nodes, c.nodes);
  }
  EXPECT_EQ(ply, 1);  // the root's ply; the position is back as it was
  EXPECT_EQ(pos.hash, compute_hash());
}

INSTANTIATE_TEST_SUITE_P(Positions, FixedDepth, ::testing::ValuesIn(FIXED),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FixedDepthSearch, IsRepeatable) {
  search_position("r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ -", "holding [PN] [pb]");
  quiet_search(4);
  const int64_t first = search_counters.nodes;
  quiet_search(4);
  EXPECT_EQ(search_counters.nodes, first);
}

TEST(FixedDepthSearch, StalemateGivesNoMoveAndADraw) {
  search_position("7k/8/8/8/8/1q6/8/K7 w - -", "holding [] []");
  const Move m = quiet_search(3);
  EXPECT_TRUE(is_null_move(m));
  EXPECT_EQ(root_score, -INF);
  EXPECT_EQ(game_state, 1);
}

TEST(FixedDepthSearch, CheckmatedRootGivesNoMoveAndTheResult) {
  search_position("R5k1/5ppp/8/8/8/8/5PPP/6K1 b - -", "holding [] []");
  EXPECT_TRUE(is_null_move(quiet_search(3)));
  EXPECT_EQ(game_state, 3);  // White has mated
}

TEST(FixedDepthSearch, ThreefoldRepetitionAtTheRootIsADraw) {
  search_position("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "holding [] []");
  for (int k = 0; k < 2; ++k)
    for (const char* mv : {"g1f3", "g8f6", "f3g1", "f6g8"}) play(mv);
  const Move m = quiet_search(3);
  EXPECT_TRUE(is_null_move(m));
  EXPECT_EQ(root_score, 0);
  EXPECT_EQ(game_state, 5);
}

TEST(FixedDepthSearch, FiftyMoveRuleEndsTheGameAtTheRoot) {
  search_position("6k1/5ppp/8/8/8/8/5PPP/R5K1 w - -", "holding [] []");
  pos.fifty = 101;
  EXPECT_TRUE(is_null_move(quiet_search(3)));
  EXPECT_EQ(root_score, 0);
  EXPECT_EQ(game_state, 4);
}

TEST(IsDraw, RepetitionInsideTheLineAndInTheGame) {
  search_position("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "holding [] []");
  for (const char* mv : {"g1f3", "g8f6", "f3g1", "f6g8"}) play(mv);
  // Once before in the game: not yet a draw at the root.
  ply = 1;
  EXPECT_EQ(is_draw(), 0);
  for (const char* mv : {"g1f3", "g8f6", "f3g1", "f6g8"}) play(mv);
  ply = 1;
  EXPECT_EQ(is_draw(), 1);

  // Inside the search line a single return to an earlier position counts.
  search_position("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "holding [] []");
  ply = 1;
  static Move line[4];
  const char* moves[4] = {"g1f3", "g8f6", "f3g1", "f6g8"};
  for (int k = 0; k < 4; ++k) {
    ASSERT_TRUE(find_move(moves[k], &line[k]));
    make(line, k);
    key_history[game_ply + ply - 1] = pos.hash;
  }
  EXPECT_EQ(is_draw(), 1);
  // Under four reversible plies nothing can repeat.
  pos.fifty = 3;
  EXPECT_EQ(is_draw(), 0);
  for (int k = 3; k >= 0; --k) unmake(line, k);
  ply = 0;
}

TEST(CountAttackers, CountsEachKindWithTheEarlyStops) {
  search_position("3R4/8/7k/Q7/B1P5/4N3/8/3RK2B w - -", "holding [] []");
  struct Case {
    int32_t square;
    int32_t side;
    int32_t count;
  } cases[] = {
      {sq(3, 3), 1, 2},  // d4: the two rooks on the file; the pawn on c4 blocks the rank
      {sq(4, 4), 1, 1},  // e5: the queen along the rank
      {sq(3, 4), 1, 6},  // d5: two rooks, queen, bishop h1, pawn c4, knight e3
      {sq(1, 4), 1, 2},  // b5: queen, pawn c4; the pawn ends the diagonals, so Ba4 is not counted
      {sq(3, 1), 1, 4},  // d2: two rooks, queen a5, king e1; the king ends the diagonals
      {sq(3, 4), 0, 0},  // no black piece
      {0, 1, 0},         // off the board
  };
  for (const Case& c : cases) EXPECT_EQ(count_attackers(c.square, c.side), c.count) << c.square;
}

TEST(LegalAfter, ShortcutsAgreeWithTheFullTestsOnEveryMove) {
  const char* fens[] = {
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
      "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - -",
      "4k3/8/8/1b6/8/3N4/4K3/8 w - -",
      "4k3/4r3/8/8/4B3/8/4K3/8 w - -",
      // Discovered checks along a file and a diagonal, promotions with check.
      "4k3/8/8/8/4N3/8/8/4R1K1 w - -",
      "7k/8/8/4N3/8/8/1B6/K6q w - -",
      "3k4/1P3P2/8/8/8/8/2p5/K7 w - -",
      // A pinned rook that may take its pinner; two pieces on one line, so
      // neither is pinned.
      "4k3/8/8/8/4r3/8/4R3/4K3 w - -",
      "4k3/4q3/8/8/4N3/4B3/8/4K3 w - -",
  };
  static Move list1[MAX_MOVES], list2[MAX_MOVES];
  int checked = 0, drops = 0;
  for (const char* fen : fens) {
    search_position(fen, "holding [PNBRQ] [pnbrq]");
    gen(list1);
    const int n1 = numb_moves;
    for (int i = 0; i < n1; ++i) {
      make(list1, i);
      if (check_legal(list1, i)) {
        // Every reply of the position reached, whether in check or not.
        const int32_t chk = in_check();
        Pins pins;
        if (!chk) find_pins(pins);
        gen(list2);
        const int n2 = numb_moves;
        for (int j = 0; j < n2; ++j) {
          make(list2, j);
          const bool legal = check_legal(list2, j) != 0;
          EXPECT_EQ(legal_after(list2, j, chk), legal) << fen;
          EXPECT_EQ(legal_after(list2, j, chk, pins), legal) << fen;
          // Also after a move that leaves its own king attacked, as the
          // quiescence search makes them.
          EXPECT_EQ(move_gives_check(list2[j]), in_check() != 0) << fen;
          if (legal) drops += list2[j].from_square == 0;
          ++checked;
          unmake(list2, j);
        }
      }
      unmake(list1, i);
    }
  }
  EXPECT_GT(checked, 10000);
  EXPECT_GT(drops, 5000);
}

TEST(PlyLimit, DeepNodesStayInsideTheTables) {
  search_position("r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ -", "holding [PN] [pb]");
  reset_search_counters();
  reset_ordering();
  i_depth = 40;  // deep quiescence and check extensions allowed
  for (int32_t start : {SEARCH_PLY_LIMIT - 3, SEARCH_PLY_LIMIT - 1, SEARCH_PLY_LIMIT}) {
    ply = start;
    search_flags.fixed_depth_run = true;
    const uint32_t before = pos.hash;
    search(-INF, INF, 6, 0);
    loudnesses = 1;
    qsearch(-INF, INF, 120);
    loudnesses = 0;
    search_flags.fixed_depth_run = false;
    EXPECT_EQ(ply, start);
    EXPECT_EQ(pos.hash, before);
  }
  ply = 0;
  // At the limit a node is scored as it stands.
  ply = SEARCH_PLY_LIMIT;
  search_flags.fixed_depth_run = true;
  EXPECT_EQ(search(-INF, INF, 5, 0), eval());
  search_flags.fixed_depth_run = false;
  ply = 0;
}

}  // namespace
