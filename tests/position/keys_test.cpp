// The key generator is fixed: books and learning files store these keys.
#include <gtest/gtest.h>

#include "support/engine.h"

using namespace quarlo;

TEST(Keys, GeneratorSequenceAfterSeed1234) {
  engine_once();
  // Reference values of the generator: state = state * 214013 + 2531011,
  // draw = (state >> 16) & 0x7FFF, key = (draw1 << 16) + draw2.
  EXPECT_EQ(zobrist[0][0], 0x0fe400d5u);
  EXPECT_EQ(zobrist[0][1], 0x31d92236u);
  EXPECT_EQ(zobrist[1][0], 0x5563582bu);
  EXPECT_EQ(zobrist[16][143], 0x3c98009cu);
  for (int p = 0; p < ZOBRIST_ROWS; ++p)
    for (int s = 0; s < BOARD_SQUARES; ++s) ASSERT_EQ(zobrist[p][s] & 0x80008000u, 0u);
}

TEST(Keys, StartPositionKeyCoversFrameAndEmptySquares) {
  new_game(0);
  EXPECT_EQ(compute_hash(), 0xfc0ff371u);
  EXPECT_EQ(pos.hash, compute_hash());
}

TEST(Keys, HandKeyIndependentOfOrder) {
  new_game(0);
  parse_holding("holding [] []");
  add_to_hand(white_knight, 0);
  add_to_hand(white_pawn, 0);
  add_to_hand(black_queen, 1);
  add_to_hand(white_knight, 0);
  uint32_t first = pos.hold_hash;
  parse_holding("holding [] []");
  add_to_hand(black_queen, 1);
  add_to_hand(white_knight, 0);
  add_to_hand(white_knight, 0);
  add_to_hand(white_pawn, 0);
  EXPECT_EQ(pos.hold_hash, first);
  EXPECT_EQ(first, HOLD_HASH_START ^ zobrist[white_knight][1] ^ zobrist[white_knight][2] ^ zobrist[white_pawn][1] ^
                       zobrist[black_queen][1]);
}
