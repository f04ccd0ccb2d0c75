// Make then unmake of every generated move leaves no trace, from positions
// reached by random games with drops and promotions.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "position/attack.h"
#include "position/makemove.h"
#include "position/movegen.h"
#include "test_support.h"

using namespace quarlo;

namespace {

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
void expect_list_consistent() {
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

Move lists[2][MAX_MOVES];

void check_every_move_round_trips() {
  Move* list = lists[0];
  gen(list);
  const int n = numb_moves;
  const Snapshot before = Snapshot::take();
  for (int i = 0; i < n; ++i) {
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
      if (::testing::Test::HasFatalFailure()) return;
      Move* list = lists[1];
      gen(list);
      const int n = numb_moves;
      // Legal moves only; prefer captures, promotions and drops now and then.
      std::vector<int> legal;
      for (int i = 0; i < n; ++i) {
        make(list, i);
        if (check_legal(list, i)) legal.push_back(i);
        unmake(list, i);
      }
      if (legal.empty()) break;
      int pick = legal[rng() % legal.size()];
      for (int tries = 0; tries < 3; ++tries) {
        int c = legal[rng() % legal.size()];
        if (list[c].promoted_piece || list[c].captured_piece != empty_square) pick = c;
      }
      const Move m = list[pick];
      promotions += m.from_square && m.promoted_piece;
      drops += m.from_square == 0;
      captures += m.captured_piece != empty_square;
      ASSERT_TRUE(record_move(m, "x"));
      expect_list_consistent();
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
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
  ghost_holding[0][white_knight] = 2;
  ghost_holding[1][black_queen] = 1;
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
  std::string hand = "holding [" + std::string(70, 'N') + "] [" + std::string(70, 'n') + "]";
  parse_holding(hand.c_str());
  const Snapshot start = Snapshot::take();
  // Drop a knight on every empty square, the sides taking turns.
  static Move drops[64];
  int made = 0;
  for (int s = FIRST_SQUARE; s <= LAST_SQUARE; ++s) {
    if (board[s] != empty_square) continue;
    drops[made] = Move{0, s, empty_square, white_to_move ? white_knight : black_knight, 0, 0};
    make(drops, made);
    ++made;
  }
  EXPECT_EQ(made, 62);
  EXPECT_EQ(piece_count, 64);
  expect_list_consistent();
  for (int i = made - 1; i >= 0; --i) unmake(drops, i);
  EXPECT_TRUE(Snapshot::take() == start);
}
