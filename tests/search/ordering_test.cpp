// Move ordering: the two schemes, the hash move, killers, history, and the
// picker that must take moves in exactly select_move's order.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "position/movegen.h"
#include "position/notation.h"
#include "search_support.h"

using namespace quarlo;

namespace {

// Checks how order_moves scores a move list and how select_move and pick_move then take indexes
// out of it. Each position-based test calls generate(), which fills the shared list, and then sets
// the globals that steer scoring (searching_pv, i_depth, history, killers, pv) before order_moves
// writes scores. The order matters, because generate() resets the ordering state and zeroes pv.
// Picks are indexes into list, and -1 means that nothing is left.
Move list[MAX_MOVES];
int32_t scores[MAX_MOVES];

// Gives the index of a move in the current list, or -1 if it was not generated, so check the
// result before indexing scores with it.
int find(const char* text, int n) {
  char t[MOVE_TEXT_SIZE];
  for (int i = 0; i < n; ++i) {
    move_to_coord(t, list[i]);
    if (compare_nocase(t, text) == 0) return i;
  }
  return -1;
}

// gen() leaves its count in numb_moves. The ply of 1 set here is why tests write pv[1][1] and
// killer2[1].
int generate(const char* fen, const char* hands) {
  search_position(fen, hands);
  reset_ordering();
  std::memset(pv, 0, sizeof pv);
  i_depth = 1;
  ply = 1;
  gen(list);
  return numb_moves;
}

TEST(Ordering, QuietMovesScoreZeroAndComeInGenerationOrder) {
  const int n = generate("4k3/8/8/8/8/8/8/R3K3 w - -", "holding [] []");
  searching_pv = 0;
  order_moves(list, scores, n, -1);
  for (int i = 0; i < n; ++i) EXPECT_EQ(scores[i], 0);
  // Each call uses up the index it returns, and equal scores go lowest index first, so n calls
  // give 0 to n - 1 and the next one -1.
  for (int i = 0; i < n; ++i) EXPECT_EQ(select_move(scores, n), i);
  EXPECT_EQ(select_move(scores, n), -1);
}

TEST(Ordering, RichSchemeRewardsCheckingDropsAndOnlyFollowsThePv) {
  const int n = generate("4k3/8/8/8/8/8/8/4K3 w - -", "holding [N] []");
  const int drop = find("N@d6", n);  // black king e8 - 25
  ASSERT_GE(drop, 0);
  searching_pv = 1;
  order_moves(list, scores, n, -1);
  EXPECT_EQ(scores[drop], 60400);
  EXPECT_EQ(searching_pv, 0);  // no move of the list is on the old line
  order_moves(list, scores, n, -1);  // cheap now
  EXPECT_EQ(scores[drop], 0);

  // The entry for ply 1 now matches a generated move, so the bonus comes on top of the drop score
  // (1060400) and the flag stays set for the next ply.
  pv[1][1] = list[drop];
  searching_pv = 1;
  order_moves(list, scores, n, -1);
  EXPECT_EQ(scores[drop], 60400 + 1000000);
  EXPECT_EQ(searching_pv, 1);
}

TEST(Ordering, BlackBishopDropBesideTheWhiteKingScoresNothing) {
  const int n = generate("4k3/8/8/8/8/8/8/4K3 b - -", "holding [] [b]");
  // A rank step is 12 squares, so +13 is one up and right, and +11 one up and left.
  const int drop = find("b@f2", n);  // white king e1 + 13
  const int near = find("b@d2", n);  // white king e1 + 11
  ASSERT_GE(drop, 0);
  ASSERT_GE(near, 0);
  searching_pv = 1;
  order_moves(list, scores, n, -1);
  EXPECT_EQ(scores[drop], 60299);
  EXPECT_EQ(scores[near], 60300);
  // From h4 the bishop also attacks e1 along the diagonal, yet only the adjacent squares earn the
  // bonus.
  const int below = find("b@h4", n);  // not next to the king
  EXPECT_EQ(scores[below], 0);
}

TEST(Ordering, CapturesByMvvLvaAndTheHashMoveFirst) {
  const int n = generate("4k3/8/8/3q4/4P3/8/8/4K3 w - -", "holding [] []");
  const int pxq = find("e4d5", n);
  ASSERT_GE(pxq, 0);
  searching_pv = 0;
  order_moves(list, scores, n, -1);
  EXPECT_EQ(scores[pxq], 450 - 1 + 50000);
  const int quiet = find("e1d1", n);
  // The hash move is passed as an index into list, not as a Move. It must beat even the 50449 of
  // the pawn taking the queen.
  order_moves(list, scores, n, quiet);
  EXPECT_EQ(select_move(scores, n), quiet);
  EXPECT_EQ(select_move(scores, n), pxq);
}

TEST(Ordering, HistoryIsShiftedByTheIterationAndKillersAddTheirBonus) {
  const int n = generate("4k3/8/8/8/8/8/8/R3K3 w - -", "holding [] []");
  const int a = find("a1a5", n), b = find("a1b1", n), c = find("e1f1", n), d = find("e1e2", n);
  history_table[list[a].from_square][list[a].to_square] = 1 << 10;
  i_depth = 3;
  // A killer climbs at most one slot per call, so three calls are needed to reach slot 1. The move
  // c then stops in slot 2, because its count of 2 does not exceed the 3 of b.
  update_killers(list[b], ply);  // into slot 3
  update_killers(list[b], ply);  // count 2 > 0: up to slot 2
  update_killers(list[b], ply);  // count 3 > 0: up to slot 1
  EXPECT_TRUE(same_move(killer1[ply], list[b]));
  update_killers(list[c], ply);
  update_killers(list[c], ply);
  EXPECT_TRUE(same_move(killer2[ply], list[c]));
  update_killers(list[d], ply);
  EXPECT_TRUE(same_move(killer3[ply], list[d]));
  searching_pv = 0;
  order_moves(list, scores, n, -1);
  // In iteration 3 the history value 1024 is shifted right by 3, giving 128.
  EXPECT_EQ(scores[a], (1 << 10) >> 3);
  EXPECT_EQ(scores[b], 10000);
  EXPECT_EQ(scores[c], 5000);
  EXPECT_EQ(scores[d], 2500);
  // C++ leaves shifting a 32-bit value by 32 or more undefined, so this zero cannot be left to the
  // shift operator.
  i_depth = 33;  // a shift of 32 or more leaves nothing
  history_table[list[a].from_square][list[a].to_square] = 0xFFFFFFFFu;
  order_moves(list, scores, n, -1);
  EXPECT_EQ(scores[a], 0);
  i_depth = 1;
}

TEST(Ordering, KillerUpdateSwapsByCount) {
  Move m1{1, 2, empty_square, 0, 0, 0}, m2{3, 4, empty_square, 0, 0, 0}, m3{5, 6, empty_square, 0, 0, 0};
  reset_ordering();
  const int p = 7;
  killer1[p] = m1;
  killer_count1[p] = 2;
  killer2[p] = m2;
  killer_count2[p] = 2;
  update_killers(m2, p);  // 3 > 2: the two swap
  EXPECT_TRUE(same_move(killer1[p], m2));
  EXPECT_EQ(killer_count1[p], 3);
  EXPECT_EQ(killer_count2[p], 2);
  // An unknown move replaces slot 3 with a count of 1 and leaves the upper two slots alone.
  update_killers(m3, p);
  EXPECT_TRUE(same_move(killer3[p], m3));
  EXPECT_EQ(killer_count3[p], 1);
  update_killers(m1, p);  // m1 is now killer2: 3 is not above 3, no swap
  EXPECT_TRUE(same_move(killer1[p], m2));
  EXPECT_EQ(killer_count2[p], 3);
}

TEST(Ordering, OrderMovesNamesTheMoveSelectTakesFirst) {
  // Both schemes, with ties (quiet moves), history, killers and a hash move.
  std::mt19937 rng(7);
  static int32_t copy[MAX_MOVES];
  const char* fens[] = {"r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ -",
                        "4k3/8/8/8/8/8/8/R3K3 w - -", "4k3/8/8/3p4/4P3/8/8/4K3 w - -"};
  for (const char* fen : fens)
    for (int round = 0; round < 8; ++round) {
      const int n = generate(fen, "holding [PNQ] [pb]");
      // Additions stay below 64 and are halved by the shift of iteration 1, so history scores are
      // small and ties remain likely.
      for (int k = 0; k < round * 3; ++k) {
        const Move& m = list[rng() % n];
        history_table[m.from_square][m.to_square] += static_cast<uint32_t>(rng() % 64);
      }
      // The bits of round combine the cases: odd rounds set a killer, rounds 2, 3, 6 and 7 follow
      // the pv, and rounds 0, 3 and 6 have no hash move.
      if (round & 1) killer2[1] = list[rng() % n];
      if (round & 2) pv[1][1] = list[rng() % n];
      searching_pv = round & 2 ? 1 : 0;
      const int hash = round % 3 == 0 ? -1 : static_cast<int>(rng() % n);
      int next[KNOWN_NEXT];
      const int first = order_moves(list, scores, n, hash, next);
      // select_move changes the array it picks from, so the reference picks run on a copy.
      std::memcpy(copy, scores, sizeof(int32_t) * n);
      EXPECT_EQ(first, select_move(copy, n)) << fen << " round " << round;
      for (int k = 0; k < KNOWN_NEXT; ++k) EXPECT_EQ(next[k], select_move(copy, n)) << fen << " round " << round;
    }
  EXPECT_EQ(order_moves(list, scores, 0, -1), -1);
}

TEST(Ordering, PickerTakesMovesInSelectOrder) {
  std::mt19937 rng(12345);
  static int32_t a[MAX_MOVES], b[MAX_MOVES], c[MAX_MOVES];
  static int order[MAX_MOVES];
  for (int round = 0; round < 200; ++round) {
    const int n = 1 + static_cast<int>(rng() % 300);
    const int spread = round % 3 == 0 ? 4 : 100000;  // many ties or few
    // Every fifth round shifts scores down by 2, so with a spread of 4 they run from -2 to 1. A
    // negative score must still be picked and not mistaken for a used entry.
    for (int i = 0; i < n; ++i) a[i] = b[i] = static_cast<int32_t>(rng() % spread) - (round % 5 == 0 ? 2 : 0);
    // Half the rounds start from a first pick already known, some of them
    // from the next ones too.
    MovePicker picker{b, n, order};
    // The known picks come from a third copy, so b still holds their scores and the picker must
    // not return them twice. With a short list, known picks may already be -1.
    if (round & 1) {
      std::memcpy(c, a, sizeof(int32_t) * n);
      picker.first = select_move(c, n);
      if (round & 2)
        for (int& k : picker.next) k = select_move(c, n);
    }
    for (;;) {
      const int x = select_move(a, n);
      const int y = pick_move(picker);
      ASSERT_EQ(x, y);
      if (x < 0) break;
    }
  }
}

}  // namespace
