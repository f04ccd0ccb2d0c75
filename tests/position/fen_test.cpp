/*
 * Loads FEN strings into the global position and checks the board, castling rights, en passant
 * square, hands and keys that result. Tests call new_game before loading, because a FEN without a
 * hand group leaves the hands as they were. set_board is called where its true or false answer is
 * tested, set_position elsewhere. Squares are numbered 26 + file + 12 * rank, both from 0, so e1
 * is 30, d6 is 26 + 3 + 60 = 89 and e8 is 114.
 */
#include <gtest/gtest.h>

#include "diag/perft.h"
#include "support/engine.h"

using namespace quarlo;

namespace {
constexpr const char* START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// A frame square that no longer holds off_board means something was written past the edge of the 8
// by 8 board.
void expect_frame_intact() {
  for (int s = 0; s < BOARD_SQUARES; ++s) {
    if (file_of[s] == 0)
      ASSERT_EQ(pos.board[s], off_board) << "frame square " << s;
    else
      ASSERT_TRUE(pos.board[s] == empty_square || is_piece(pos.board[s])) << "board square " << s;
  }
}
}  // namespace

TEST(SetBoard, StartPositionMatchesNewGame) {
  new_game(0);
  int32_t before[BOARD_SQUARES];
  std::copy(pos.board, pos.board + BOARD_SQUARES, before);
  // A knight put in hand before loading shows below that a FEN with no hand group keeps it.
  parse_holding("holding [N] []");
  set_position(START);
  EXPECT_TRUE(std::equal(pos.board, pos.board + BOARD_SQUARES, before));
  EXPECT_EQ(pos.white_to_move, 1);
  EXPECT_EQ(pos.white_king_square, 30);
  EXPECT_EQ(pos.black_king_square, 114);
  EXPECT_EQ(pos.ep_square, 0);
  EXPECT_EQ(pos.Material, 0);
  EXPECT_EQ(pos.holding[0][white_knight], 1);  // hands are not part of a FEN without them
  for (int s : {30, 33, 26, 114, 117, 110}) EXPECT_EQ(pos.moved[s], 0);
  EXPECT_EQ(pos.hash, compute_hash());
}

TEST(SetBoard, CastlingAndEnPassantFields) {
  // A moved flag of 1 means the right is gone: Kq leaves a1 and h8 at 1, and a bare - marks the
  // kings as well. The side letter x is read as Black, and e3 is stored as 54 though no pawn
  // stands near it.
  struct {
    const char* fen;
    int e1, h1, a1, e8, h8, a8, ep, side;
  } cases[] = {
      {"r3k2r/8/8/8/8/8/8/R3K2R w Kq -", 0, 0, 1, 0, 1, 0, 0, 1},
      {"r3k2r/8/8/8/8/8/8/R3K2R b - -", 1, 1, 1, 1, 1, 1, 0, 0},
      {"r3k2r/8/8/3pP3/8/8/8/R3K2R w KQkq d6", 0, 0, 0, 0, 0, 0, 89, 1},
      {"r3k2r/8/8/8/8/8/8/R3K2R x KQkq zz", 0, 0, 0, 0, 0, 0, 0, 0},  // not a square: none
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq e3 bm e4; id \"x\";", 0, 0, 0, 0, 0, 0, 54, 1},
  };
  for (const auto& c : cases) {
    new_game(0);
    set_position(c.fen);
    EXPECT_EQ(pos.moved[30], c.e1) << c.fen;
    EXPECT_EQ(pos.moved[33], c.h1) << c.fen;
    EXPECT_EQ(pos.moved[26], c.a1) << c.fen;
    EXPECT_EQ(pos.moved[114], c.e8) << c.fen;
    EXPECT_EQ(pos.moved[117], c.h8) << c.fen;
    EXPECT_EQ(pos.moved[110], c.a8) << c.fen;
    EXPECT_EQ(pos.ep_square, c.ep) << c.fen;
    EXPECT_EQ(pos.white_to_move, c.side) << c.fen;
  }
}

TEST(SetBoard, MalformedPlacementsStayOnTheBoard) {
  // Overlong rows, extra rows and unknown letters must be tolerated: each string still has one
  // king of each colour, so set_board has to return true.
  const char* bad[] = {
      "rnbqkbnrrrrrrrrrrrrrrrrrrrrrrrrrr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w",
      "k7/8/8/8/8/8/8/K7/8/8/8/8/QQQQQQQQQQQQ w",
      "k99999999999999999999999/K w",
      "rnbxkbnr/ppp2ppp/3/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
      "k7/8/8/8/8/8/8/K7 w KQkq e9",
  };
  for (const char* fen : bad) {
    new_game(0);
    EXPECT_TRUE(set_board(fen)) << fen;
    expect_frame_intact();
    EXPECT_EQ(pos.hash, compute_hash()) << fen;
    // Sliding moves and perft must work on whatever came out.
    perft_nodes = 0;
    perft(2);
  }
  // Without exactly one king of each colour nothing changes.
  for (const char* fen : {"", "///////", "8/8/8/8/8/8/8/8 w", "k7/8/8/8/8/8/8/KK6 w", "kk6/8/8/8/8/8/8/K7 b"}) {
    new_game(0);
    const uint32_t before = pos.hash;
    EXPECT_FALSE(set_board(fen)) << fen;
    EXPECT_EQ(pos.hash, before);
    EXPECT_EQ(pos.white_to_move, 1);
    EXPECT_EQ(pos.piece_count, 32);
  }
  // A short row leaves empty squares: the rook still slides through them.
  new_game(0);
  // new_game(0) deals White a pawn, whose drops would add to the 19 moves counted below.
  parse_holding("holding [] []");
  set_position("4k3/8/8/8/8/8/R2/4K3 w - -");
  EXPECT_EQ(pos.board[sq(7, 1)], empty_square);
  perft_nodes = 0;
  perft(1);
  EXPECT_EQ(perft_nodes, 19);  // rook: 6 up, 1 down, 7 along rank 2; king: 5
}

TEST(SetBoard, PiecesInHandFromBracketGroupOrNinthRow) {
  for (const char* fen : {"r3k2r/8/8/8/8/8/8/R3K2R[PNNbq] w KQkq -", "r3k2r/8/8/8/8/8/8/R3K2R/PNNbq w KQkq -"}) {
    new_game(0);
    set_position(fen);
    EXPECT_EQ(pos.holding[0][white_pawn], 1) << fen;
    EXPECT_EQ(pos.holding[0][white_knight], 2) << fen;
    EXPECT_EQ(pos.holding[1][black_bishop], 1) << fen;
    EXPECT_EQ(pos.holding[1][black_queen], 1) << fen;
    // The group replaces the hand: had the pawn dealt by new_game been kept as well, the total
    // would be 4.
    EXPECT_EQ(pos.num_holding[0], 3) << fen;
    EXPECT_EQ(pos.num_holding[1], 2) << fen;
    // Each copy has its own key, so two knights contribute entries 1 and 2.
    EXPECT_EQ(pos.hold_hash, HOLD_HASH_START ^ zobrist[white_pawn][1] ^ zobrist[white_knight][1] ^
                             zobrist[white_knight][2] ^ zobrist[black_bishop][1] ^ zobrist[black_queen][1])
        << fen;
    EXPECT_EQ(pos.piece_count, 6) << fen;  // none of the hand letters went on the board
    EXPECT_EQ(pos.white_to_move, 1);
    EXPECT_EQ(pos.moved[30], 0);
  }
}
