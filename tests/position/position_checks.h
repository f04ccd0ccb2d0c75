// Checks of the position's invariants shared by the position tests.
#pragma once
#include <gtest/gtest.h>

#include <cstring>

#include "position/hand.h"
#include "position/material.h"
#include "position/movegen.h"
#include "position/position.h"

namespace quarlo {

// The whole position and the ply, compared byte for byte.
struct Snapshot {
  Position position;
  int32_t ply;

  static Snapshot take() { return Snapshot{pos, quarlo::ply}; }
  bool operator==(const Snapshot& o) const {
    return std::memcmp(&position, &o.position, sizeof position) == 0 && ply == o.ply;
  }
};

// Piece list, index and count agree with the board; kings where they are said to be.
inline void expect_list_consistent() {
  int used = 0;
  for (int slot = 1; slot < PIECE_SLOTS; ++slot) {
    int32_t s = pos.piece_list[slot];
    if (s == 0) continue;
    ++used;
    ASSERT_TRUE(is_piece(pos.board[s])) << "slot " << slot;
    ASSERT_EQ(pos.piece_index[s], slot);
  }
  ASSERT_EQ(used, pos.piece_count);
  for (int slot = 1; slot < PIECE_SLOTS; ++slot) {
    const int32_t s = pos.piece_list[slot];
    ASSERT_EQ((pos.slots_used >> (slot - 1)) & 1, s != 0 ? 1u : 0u) << "slot " << slot;
    ASSERT_EQ((pos.white_slots >> (slot - 1)) & 1, s != 0 && is_white_piece(pos.board[s]) ? 1u : 0u) << "slot " << slot;
  }
  int on_board = 0;
  for (int s = FIRST_SQUARE; s <= LAST_SQUARE; ++s)
    if (is_piece(pos.board[s])) ++on_board;
  ASSERT_EQ(on_board, pos.piece_count);
  ASSERT_EQ(pos.board[pos.white_king_square], white_king);
  ASSERT_EQ(pos.board[pos.black_king_square], black_king);
}

}  // namespace quarlo
