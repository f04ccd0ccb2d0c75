#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "diag/perft.h"
#include "position/attack.h"
#include "position/makemove.h"
#include "position/movegen.h"
#include "position/notation.h"
#include "support/engine.h"

using namespace quarlo;

namespace {
Move list[MAX_MOVES];

std::vector<std::string> generated() {
  gen(list);
  std::vector<std::string> v;
  const int n = numb_moves;
  char buf[MOVE_TEXT_SIZE];
  for (int i = 0; i < n; ++i) {
    move_to_coord(buf, list[i]);
    v.push_back(buf);
  }
  return v;
}

int count_prefix(const std::vector<std::string>& v, const std::string& prefix) {
  int n = 0;
  for (const auto& s : v) n += s.compare(0, prefix.size(), prefix) == 0;
  return n;
}

int64_t perft_of(int depth) {
  perft_nodes = 0;
  perft(depth);
  return perft_nodes;
}
}  // namespace

TEST(Gen, StartPositionOrderThenPawnDrops) {
  new_game(0);
  auto v = generated();
  ASSERT_EQ(v.size(), 52u);
  const std::vector<std::string> first = {"b1a3", "b1c3", "g1f3", "g1h3", "a2a3", "a2a4", "b2b3", "b2b4"};
  EXPECT_EQ(std::vector<std::string>(v.begin(), v.begin() + 8), first);
  EXPECT_EQ(v[18], "h2h3");
  EXPECT_EQ(v[19], "h2h4");
  EXPECT_EQ(v[20], "P@a3");
  EXPECT_EQ(v[51], "P@h6");
}

TEST(Gen, PromotionsQueenThenKnight) {
  new_game(0);
  parse_holding("holding [] []");
  // Capture promotion on b8, push promotion on a8 far from the king.
  set_position("1r5k/P7/8/8/8/8/8/4K3 w - -");
  auto v = generated();
  EXPECT_EQ(count_prefix(v, "a7a8"), 2);
  // The king on e1 comes first in square order, then the pawn's moves.
  auto at = std::find(v.begin(), v.end(), "a7a8q");
  ASSERT_NE(at, v.end());
  EXPECT_EQ(std::vector<std::string>(at, at + 4), (std::vector<std::string>{"a7a8q", "a7a8n", "a7b8q", "a7b8n"}));
  // Captures only: the capture promotions stay, the far push does not.
  loudnesses = 1;
  v = generated();
  loudnesses = 0;
  EXPECT_EQ(v, (std::vector<std::string>{"a7b8q", "a7b8n"}));
  // Captures only, push next to the king: kept.
  set_position("1k6/P7/8/8/8/8/8/4K3 w - -");
  loudnesses = 1;
  v = generated();
  loudnesses = 0;
  EXPECT_EQ(v, (std::vector<std::string>{"a7a8q", "a7a8n"}));
  // Black, mirrored.
  set_position("4k3/8/8/8/8/8/p7/1K6 b - -");
  loudnesses = 1;
  v = generated();
  loudnesses = 0;
  EXPECT_EQ(v, (std::vector<std::string>{"a2a1q", "a2a1n"}));
}

TEST(Gen, CapturesOnlyMode) {
  new_game(0);
  parse_holding("holding [QN] [q]");
  set_position("r3k3/8/8/3pP3/8/8/8/R3K2R w KQq d6");
  loudnesses = 1;
  auto v = generated();
  loudnesses = 0;
  EXPECT_EQ(v, (std::vector<std::string>{"a1a8", "e5d6"}));
}

TEST(Gen, CapturesOnlyModeListsTheLoudMovesOfTheFullListInItsOrder) {
  // Over random games: the captures-only list is the full list without its
  // quiet moves, castling and drops, keeping only the push promotions next
  // to or a knight's jump from the enemy king; the same king capture ends both.
  static Move full[MAX_MOVES], loud[MAX_MOVES], kept[MAX_MOVES], played[200];
  constexpr int NEAR[8] = {1, -1, 11, 13, 10, 14, 23, 25};
  std::mt19937 rng(99);
  int compared = 0, captures = 0;
  for (int g = 0; g < 20; ++g) {
    new_game(g & 1);
    parse_holding("holding [PNBRQ] [pnbrq]");
    int made = 0;
    for (; made < 80; ++made) {
      gen(full);
      const int n = numb_moves, full_kingcap = kingcap;
      loudnesses = 1;
      gen(loud);
      loudnesses = 0;
      int k = 0;
      for (int i = 0; i < n; ++i) {
        const Move& m = full[i];
        const int32_t enemy_king = pos.white_to_move ? pos.black_king_square : pos.white_king_square;
        const int32_t diff = pos.white_to_move ? m.to_square - enemy_king : enemy_king - m.to_square;
        const bool push_promotion = m.from_square && m.promoted_piece && m.captured_piece == empty_square;
        const bool near = std::find(std::begin(NEAR), std::end(NEAR), diff) != std::end(NEAR);
        if (m.from_square == 0 || m.castle_flag) continue;
        if (m.captured_piece != empty_square || (push_promotion && near)) kept[k++] = m;
      }
      ASSERT_EQ(kingcap, full_kingcap);
      ASSERT_EQ(numb_moves, k);
      for (int i = 0; i < k; ++i) ASSERT_TRUE(loud[i] == kept[i]) << "move " << i;
      ++compared;
      captures += k;
      std::vector<int> legal;
      for (int i = 0; i < n; ++i) {
        make(full, i);
        if (check_legal(full, i)) legal.push_back(i);
        unmake(full, i);
      }
      if (legal.empty()) break;
      played[made] = full[legal[rng() % legal.size()]];
      make(played, made);
    }
    while (made > 0) unmake(played, --made);
  }
  EXPECT_GT(compared, 1000);
  EXPECT_GT(captures, 1000);
}

TEST(Gen, KingCaptureStopsTheWalk) {
  new_game(0);
  parse_holding("holding [Q] []");
  // White to move can take the black king with the rook on a8.
  set_position("R3k3/8/8/8/8/8/8/4K2R w - -");
  gen(list);
  EXPECT_EQ(kingcap, 1);
  for (int i = 0; i < numb_moves; ++i) EXPECT_NE(list[i].from_square, 0) << "no drops after a king capture";
}

TEST(Gen, CastlingIsListedEvenThroughAttackedSquares) {
  new_game(0);
  parse_holding("holding [] []");
  set_position("4k3/8/8/8/8/8/5r2/R3K2R w KQ -");  // f2 rook attacks f1
  auto v = generated();
  EXPECT_EQ(count_prefix(v, "e1g1"), 1);
  EXPECT_EQ(count_prefix(v, "e1c1"), 1);
  // Legal only the queen side: perft depth 1 counts it, not the king side.
  gen(list);
  int legal_castles = 0;
  const int n = numb_moves;
  for (int i = 0; i < n; ++i) {
    if (!list[i].castle_flag) continue;
    make(list, i);
    legal_castles += check_legal(list, i) ? list[i].castle_flag : 0;
    unmake(list, i);
  }
  EXPECT_EQ(legal_castles, 2);
  // A rook attacking b1 only does not stop the queen side.
  set_position("1r2k3/8/8/8/8/8/8/R3K3 w Q -");
  gen(list);
  bool ok = false;
  for (int i = 0; i < numb_moves; ++i)
    if (list[i].castle_flag == 2) {
      make(list, i);
      ok = check_legal(list, i);
      unmake(list, i);
    }
  EXPECT_TRUE(ok);
}

TEST(Gen, EnPassantOnlyWhenThePawnIsThere) {
  new_game(0);
  parse_holding("holding [] []");
  set_position("4k3/8/8/3pP3/8/8/8/4K3 w - d6");
  EXPECT_EQ(count_prefix(generated(), "e5d6"), 1);
  // A stale square (no pawn beside) gives no capture.
  set_position("4k3/8/8/4P3/8/8/8/4K3 w - d6");
  EXPECT_EQ(count_prefix(generated(), "e5d6"), 0);
  set_position("4k3/8/8/8/3Pp3/8/8/4K3 b - c3");
  EXPECT_EQ(count_prefix(generated(), "e4"), 1);  // only the push, no e4c3
}

TEST(Gen, GhostPieceRule) {
  new_game(1);  // engine plays White
  set_position("4k3/8/8/8/8/8/8/4K3 w - -");
  pos.ghost_holding[0][white_knight] = 1;
  pos.ghost_holding[1][black_knight] = 1;
  parse_holding("holding [] []");  // each side: one ghost knight
  EXPECT_EQ(count_prefix(generated(), "N@"), 0);
  // Black drops its ghost knight: now White may use its own.
  remove_from_hand(black_knight, 1);
  EXPECT_EQ(count_prefix(generated(), "N@"), 62);
  add_to_hand(black_knight, 1);
  // A real knight beside the ghost can always be dropped.
  add_to_hand(white_knight, 0);
  EXPECT_EQ(count_prefix(generated(), "N@"), 62);
  remove_from_hand(white_knight, 0);
  // The opponent of the engine uses its ghost pieces at any time.
  comp_color = 0;
  EXPECT_EQ(count_prefix(generated(), "N@"), 62);
  // By hand, with the engine White: 5 king moves, no ghost drop; Black
  // answers each with 5 king moves and 62 ghost-knight drops.
  comp_color = 1;
  EXPECT_EQ(perft_of(2), 5 + 5 * 67);
  comp_color = 0;
  EXPECT_EQ(perft_of(1), 5 + 62);
}

TEST(Gen, ExtremePositionFitsTheList) {
  new_game(0);
  set_position("kp6/pp6/8/Q1Q1Q1Q1/8/1Q1Q1Q1Q/8/Q1Q1Q1QK w - -");
  parse_holding("holding [PNBRQ] [pnbrq]");
  gen(list);
  EXPECT_GT(numb_moves, 300);
  EXPECT_LE(numb_moves, MAX_MOVES);
  // A full-hands perft still counts (and stays within the list).
  new_game(0);
  set_position("r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ - 0 1");
  parse_holding("holding [PNBRQ] [pnbrq]");
  EXPECT_GT(perft_of(2), 0);
}

TEST(Gen, DropsAndPromotionsByHand) {
  new_game(0);
  // Two kings and a knight in White's hand: 62 knight drops plus 5 king moves.
  set_position("7k/8/8/8/8/8/8/K7 w - -");
  parse_holding("holding [N] []");
  EXPECT_EQ(perft_of(1), 3 + 62);
  // A pawn in hand is never dropped on the first or last rank.
  parse_holding("holding [P] []");
  EXPECT_EQ(perft_of(1), 3 + 48);
  // Black's reply count after one white knight drop, by hand: Black's king
  // has 3 squares (g8, g7, h7) unless the knight covers them.
  parse_holding("holding [] [p]");
  pos.white_to_move = 0;
  EXPECT_EQ(perft_of(1), 3 + 48);
}

TEST(Attack, LineStepsFollowRanksFilesAndDiagonalsOnly) {
  struct Case {
    int32_t a, b, step;
  };
  const Case cases[] = {
      {sq(0, 0), sq(7, 7), 13},  {sq(7, 7), sq(0, 0), -13}, {sq(7, 0), sq(0, 7), 11}, {sq(0, 7), sq(7, 0), -11},
      {sq(4, 0), sq(4, 7), 12},  {sq(4, 7), sq(4, 1), -12}, {sq(0, 3), sq(7, 3), 1},  {sq(7, 3), sq(6, 3), -1},
      {sq(0, 0), sq(1, 2), 0},   {sq(4, 4), sq(4, 4), 0},   {sq(0, 0), 0, 0},         {sq(2, 2), 25, 0},
      // One rank up and seven files back: 5 squares apart like a rank neighbour five files on, but no line.
      {sq(7, 0), sq(0, 1), 0},   {sq(0, 1), sq(5, 1), 1},
  };
  for (const Case& c : cases) EXPECT_EQ(line_step(c.a, c.b), c.step) << c.a << " " << c.b;
}

TEST(Perft, DepthsBeyondTheUndoStackAreRefused) {
  new_game(0);
  output_capture_begin();
  perft_command("perft 0");
  perft_command("perft -3");
  perft_command("perft 101");
  perft_command("perft 1");
  perft_command("perft");
  std::string text = output_capture_end();
  EXPECT_EQ(text,
            "Raw nodes for depth 0: 0\n"
            "Raw nodes for depth -3: 0\n"
            "Perft depth 101 is too deep: at most 100.\n"
            "Raw nodes for depth 1: 52\n"
            "Raw nodes for depth 1: 52\n");
}
