// Checks of the position's invariants shared by the position tests.
#pragma once
#include <gtest/gtest.h>

#include <cstring>

#include "eval/material.h"
#include "position/hand.h"
#include "position/movegen.h"
#include "position/position.h"

namespace quarlo {

struct Snapshot {
  int32_t board[BOARD_SQUARES], piece_list[PIECE_SLOTS], piece_index[BOARD_SQUARES], is_promoted[PIECE_SLOTS];
  int32_t moved[BOARD_SQUARES], holding[2][HAND_CODES], num_holding[2], ghost[2][HAND_CODES];
  int32_t piece_count, white_to_move, wk, bk, ep, fifty, ply;
  int32_t material, outgoing, whv, bhv;
  uint32_t hash, hold_hash;
  uint64_t slots;

  static Snapshot take() {
    Snapshot s;
    std::memset(&s, 0, sizeof s);  // padding too: compared with memcmp
    std::memcpy(s.board, quarlo::board, sizeof s.board);
    std::memcpy(s.piece_list, quarlo::piece_list, sizeof s.piece_list);
    std::memcpy(s.piece_index, quarlo::piece_index, sizeof s.piece_index);
    std::memcpy(s.is_promoted, quarlo::is_promoted, sizeof s.is_promoted);
    std::memcpy(s.moved, quarlo::moved, sizeof s.moved);
    std::memcpy(s.holding, quarlo::holding, sizeof s.holding);
    std::memcpy(s.num_holding, quarlo::num_holding, sizeof s.num_holding);
    std::memcpy(s.ghost, quarlo::ghost_holding, sizeof s.ghost);
    s.piece_count = quarlo::piece_count;
    s.white_to_move = quarlo::white_to_move;
    s.wk = white_king_square;
    s.bk = black_king_square;
    s.ep = ep_square;
    s.fifty = quarlo::fifty;
    s.ply = quarlo::ply;
    s.material = Material;
    s.outgoing = Material_outgoing;
    s.whv = white_hand_value;
    s.bhv = black_hand_value;
    s.hash = quarlo::hash;
    s.hold_hash = quarlo::hold_hash;
    s.slots = slots_used;
    return s;
  }
  bool operator==(const Snapshot& o) const { return std::memcmp(this, &o, sizeof *this) == 0; }
};

// Piece list, index and count agree with the board; kings where they are said to be.
inline void expect_list_consistent() {
  int used = 0;
  for (int slot = 1; slot < PIECE_SLOTS; ++slot) {
    int32_t s = piece_list[slot];
    if (s == 0) continue;
    ++used;
    ASSERT_TRUE(is_piece(board[s])) << "slot " << slot;
    ASSERT_EQ(piece_index[s], slot);
  }
  ASSERT_EQ(used, piece_count);
  for (int slot = 1; slot < PIECE_SLOTS; ++slot)
    ASSERT_EQ((slots_used >> (slot - 1)) & 1, piece_list[slot] != 0 ? 1u : 0u) << "slot " << slot;
  int on_board = 0;
  for (int s = FIRST_SQUARE; s <= LAST_SQUARE; ++s)
    if (is_piece(board[s])) ++on_board;
  ASSERT_EQ(on_board, piece_count);
  ASSERT_EQ(board[white_king_square], white_king);
  ASSERT_EQ(board[black_king_square], black_king);
}

}  // namespace quarlo
