/*
 * Checks how pieces in hand are read, changed, keyed and printed. Counts per side and piece code,
 * a total per side and an XOR key must stay in step through parse_holding, add_to_hand and
 * remove_from_hand. key_of_hands rebuilds the key from the counts alone, so a slip in the stored
 * key shows up as a mismatch. Tests call new_game first, which itself deals one pawn.
 */
#include <gtest/gtest.h>

#include "support/engine.h"

using namespace quarlo;

namespace {
struct HoldingCase {
  const char* line;
  int white[5];  // P N B R Q
  int black[5];
};

// A black code is the white code plus 1, so adding side selects the colour.
int count_of(int side, int kind) {
  static const int32_t KINDS[5] = {white_pawn, white_knight, white_bishop, white_rook, white_queen};
  return pos.holding[side][KINDS[kind] + side];
}

// Copies are keyed by their ordinal: two pawns fold in entries 1 and 2, an empty hand nothing.
uint32_t key_of_hands() {
  uint32_t h = HOLD_HASH_START;
  for (int side = 0; side < 2; ++side)
    for (int code = 0; code < HAND_CODES; ++code)
      for (int k = 1; k <= pos.holding[side][code]; ++k) h ^= zobrist[code][k];
  return h;
}
}  // namespace

TEST(Holding, ParsesGroupsAsThePartnerSees) {
  // The group, not the letter's case, decides the owner: r in [PPNr] is a white rook. A - ends the
  // reading, so [p] after [Q-] is not counted, while the letters of an unclosed group are.
  const HoldingCase cases[] = {
      {"holding [PPNr] [bq]", {2, 1, 0, 1, 0}, {0, 0, 1, 0, 1}},
      {"holding [] []", {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
      {"holding [Q-] [p]", {0, 0, 0, 0, 1}, {0, 0, 0, 0, 0}},
      {"holding no brackets", {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
      {"holding [P] [n] B", {1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}},
      {"holding [Pn", {1, 1, 0, 0, 0}, {0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    new_game(0);
    parse_holding(c.line);
    for (int k = 0; k < 5; ++k) {
      EXPECT_EQ(count_of(0, k), c.white[k]) << c.line << " white kind " << k;
      EXPECT_EQ(count_of(1, k), c.black[k]) << c.line << " black kind " << k;
    }
    int total0 = 0, total1 = 0;
    for (int k = 0; k < 5; ++k) total0 += c.white[k], total1 += c.black[k];
    EXPECT_EQ(pos.num_holding[0], total0) << c.line;
    EXPECT_EQ(pos.num_holding[1], total1) << c.line;
    EXPECT_EQ(pos.hold_hash, key_of_hands()) << c.line;
  }
}

TEST(Holding, GhostPiecesAreAddedToEveryHoldingLine) {
  new_game(0);
  pos.ghost_holding[0][white_knight] = 1;
  parse_holding("holding [N] []");
  EXPECT_EQ(pos.holding[0][white_knight], 2);
  EXPECT_EQ(pos.hold_hash, key_of_hands());
}

TEST(Holding, CountsStayWithinWhatTheKeyTableCanKey) {
  new_game(0);
  // Letters past the limit must be left out of count, total and key alike, since the count also
  // picks the zobrist column.
  std::string line = "holding [" + std::string(500, 'P') + "] [" + std::string(300, 'q') + "]";
  parse_holding(line.c_str());
  EXPECT_EQ(pos.holding[0][white_pawn], MAX_HAND_COUNT);
  EXPECT_EQ(pos.holding[1][black_queen], MAX_HAND_COUNT);
  EXPECT_EQ(pos.num_holding[0], MAX_HAND_COUNT);
  EXPECT_EQ(pos.hold_hash, key_of_hands());
}

TEST(Holding, RemovingFromAnEmptyHandDoesNothing) {
  new_game(0);
  parse_holding("holding [] [p]");
  uint32_t before = pos.hold_hash;
  remove_from_hand(white_queen, 0);
  remove_from_hand(white_king, 0);
  EXPECT_EQ(pos.holding[0][white_queen], 0);
  EXPECT_EQ(pos.num_holding[0], 0);
  EXPECT_EQ(pos.hold_hash, before);
  // The second pawn folds entry 2 into the key and removal must fold the same entry out, leaving
  // entry 1 from the parsed pawn.
  add_to_hand(black_pawn, 1);
  remove_from_hand(black_pawn, 1);
  EXPECT_EQ(pos.hold_hash, before);
  EXPECT_EQ(pos.holding[1][black_pawn], 1);
}

TEST(NewGame, PawnGoesToTheEnginesOpponent) {
  new_game(0);
  EXPECT_EQ(pos.piece_count, 32);
  EXPECT_EQ(pos.Material, 0);
  EXPECT_EQ(pos.holding[0][white_pawn], 1);
  EXPECT_EQ(pos.holding[1][black_pawn], 0);
  EXPECT_EQ(pos.num_holding[0], 1);
  // The dealt pawn is counted but not keyed; key_of_hands would fold in its entry as well.
  EXPECT_EQ(pos.hold_hash, HOLD_HASH_START);
  EXPECT_EQ(pos.white_king_square, 30);
  EXPECT_EQ(pos.black_king_square, 114);
  new_game(1);
  EXPECT_EQ(pos.holding[0][white_pawn], 0);
  EXPECT_EQ(pos.holding[1][black_pawn], 1);
  EXPECT_EQ(pos.num_holding[1], 1);
}

TEST(Display, HandLines) {
  new_game(0);
  parse_holding("holding [PPRBNQ] [ppq]");
  output_capture_begin();
  print_holdings();
  EXPECT_EQ(output_capture_end(), "WP: 2 WR: 1 WB: 1 WN: 1 WQ: 1\nBP: 2 BR: 0 BB: 0 BN: 0 BQ: 1\n");
}
