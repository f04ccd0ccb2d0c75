// Make then unmake of every generated move leaves no trace, from positions
// reached by random games with drops and promotions.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "position/attack.h"
#include "position/makemove.h"
#include "position/movegen.h"
#include "position_checks.h"
#include "support/engine.h"

using namespace quarlo;

namespace {

// Entry 0 serves the round-trip check and entry 1 the game loop, so the check never overwrites the
// list a game is choosing from.
Move lists[2][MAX_MOVES];

void check_every_move_round_trips() {
  Move* list = lists[0];
  gen(list);
  // gen leaves its count in the global numb_moves; the copy keeps the loop bound fixed whatever
  // runs inside the loop.
  const int n = numb_moves;
  const Snapshot before = Snapshot::take();
  for (int i = 0; i < n; ++i) {
    // No check_legal here: moves that leave the own king in check are made and unmade too, since
    // the search has to take those back as well.
    make(list, i);
    unmake(list, i);
    ASSERT_TRUE(Snapshot::take() == before) << "move " << i;
  }
}

void random_games(uint32_t seed, int games, int plies, const char* hands) {
  std::mt19937 rng(seed);
  int promotions = 0, drops = 0, captures = 0;
  for (int g = 0; g < games; ++g) {
    new_game(g & 1);
    parse_holding(hands);
    for (int p = 0; p < plies; ++p) {
      check_every_move_round_trips();
      // An ASSERT in a helper only leaves that helper, so the caller has to ask whether it failed
      // and stop the game itself.
      if (::testing::Test::HasFatalFailure()) return;
      Move* list = lists[1];
      gen(list);
      const int n = numb_moves;
      // Legal moves only; prefer captures, promotions and drops now and then.
      std::vector<int> legal;
      for (int i = 0; i < n; ++i) {
        make(list, i);
        // check_legal judges the position after the move, so it has to stand between make and
        // unmake.
        if (check_legal(list, i)) legal.push_back(i);
        unmake(list, i);
      }
      if (legal.empty()) break;
      int pick = legal[rng() % legal.size()];
      // Up to three more draws; the last one that is a capture, promotion or drop replaces the
      // first pick.
      for (int tries = 0; tries < 3; ++tries) {
        int c = legal[rng() % legal.size()];
        if (list[c].promoted_piece || list[c].captured_piece != empty_square) pick = c;
      }
      const Move m = list[pick];
      // Both drops and promotions carry promoted_piece; from_square is 0 for a drop and tells the
      // two apart.
      promotions += m.from_square && m.promoted_piece;
      drops += m.from_square == 0;
      captures += m.captured_piece != empty_square;
      ASSERT_TRUE(record_move(m, "x"));
      expect_list_consistent();
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
  // Without these counts the test could pass on games that never reached the moves it is meant to
  // cover.
  EXPECT_GT(promotions, 0);
  EXPECT_GT(drops, 0);
  EXPECT_GT(captures, 0);
}

}  // namespace

TEST(MakeUnmake, EveryMoveRoundTripsInRandomGamesWithDrops) {
  random_games(12345, 30, 120, "holding [PPNBRQ] [ppnbrq]");
}

TEST(MakeUnmake, EveryMoveRoundTripsWithGhostPieces) {
  new_game(0);
  pos.ghost_holding[0][white_knight] = 2;
  pos.ghost_holding[1][black_queen] = 1;
  random_games(777, 10, 80, "holding [PN] [pq]");
}

TEST(MakeUnmake, TakingBackTheGameRestoresTheStart) {
  new_game(0);
  parse_holding("holding [PNBRQ] [pnbrq]");
  const Snapshot start = Snapshot::take();
  std::mt19937 rng(99);
  int played = 0;
  for (int p = 0; p < 150; ++p) {
    gen(lists[0]);
    const int n = numb_moves;
    std::vector<int> legal;
    for (int i = 0; i < n; ++i) {
      make(lists[0], i);
      if (check_legal(lists[0], i)) legal.push_back(i);
      unmake(lists[0], i);
    }
    if (legal.empty()) break;
    ASSERT_TRUE(record_move(lists[0][legal[rng() % legal.size()]], "x"));
    ++played;
  }
  // take_back_ply returns false once no ply is left, which ends the loop.
  while (take_back_ply()) {
  }
  EXPECT_EQ(game_ply, 0);
  Snapshot back = Snapshot::take();
  // The list is rebuilt in square order, as it was at the start.
  EXPECT_TRUE(back == start) << "after " << played << " plies";
}

TEST(MakeUnmake, DropsFillTheWholeBoardWithoutLosingASlot) {
  new_game(0);
  set_position("k7/8/8/8/8/8/8/7K w - -");
  // The two kings leave 62 free squares, so 31 drops a side; 70 knights in each hand are more than
  // enough.
  std::string hand = "holding [" + std::string(70, 'N') + "] [" + std::string(70, 'n') + "]";
  parse_holding(hand.c_str());
  const Snapshot start = Snapshot::take();
  // Drop a knight on every empty square, the sides taking turns.
  static Move drops[64];
  int made = 0;
  for (int s = FIRST_SQUARE; s <= LAST_SQUARE; ++s) {
    if (pos.board[s] != empty_square) continue;
    // The drops are built by hand and not generated, so a king left in check on the way does not
    // matter.
    drops[made] = Move{0, s, empty_square, pos.white_to_move ? white_knight : black_knight, 0, 0};
    make(drops, made);
    ++made;
  }
  EXPECT_EQ(made, 62);
  EXPECT_EQ(pos.piece_count, 64);
  expect_list_consistent();
  // Last made, first unmade: each unmake expects exactly the position its own make left behind.
  for (int i = made - 1; i >= 0; --i) unmake(drops, i);
  EXPECT_TRUE(Snapshot::take() == start);
}
