// The referee's two boards: pieces travel to the capturer's partner, a
// promoted piece goes as a pawn, drops empty the hand, and the mate rules.
#include <gtest/gtest.h>

#include "game/bughouse.h"
#include "game/san.h"
#include "position/fen.h"
#include "position/hand.h"
#include "position/makemove.h"

using namespace quarlo;
using namespace quarlo::match;

namespace {

Move legal[LEGAL_LIST_SIZE];

// Plays a move given in any notation on board b; fails the test if illegal.
MoveEffect play(Bughouse& bh, int b, const char* text) {
  bh.load(b);
  const int n = legal_moves(legal);
  int index = -1;
  EXPECT_EQ(parse_move(text, legal, n, &index), ParseResult::ok) << text;
  if (index < 0) return MoveEffect{};
  return bh.play(b, legal[index]);
}

struct Step {
  int board;
  const char* move;
  const char* hands_a;  // both boards' hands after the move
  const char* hands_b;
};

// Captures on both boards, a drop on the seventh rank promoted to a rook
// and taken (it comes back as a pawn), drops taken out of the hands.
const Step GAME[] = {
    {BOARD_A, "e4", "[] []", "[] []"},
    {BOARD_A, "d5", "[] []", "[] []"},
    {BOARD_A, "exd5", "[] []", "[] [P]"},
    {BOARD_A, "Qxd5", "[] []", "[P] [P]"},
    {BOARD_B, "e4", "[] []", "[P] [P]"},
    {BOARD_B, "d5", "[] []", "[P] [P]"},
    {BOARD_B, "exd5", "[] [P]", "[P] [P]"},
    {BOARD_B, "Qxd5", "[P] [P]", "[P] [P]"},
    {BOARD_A, "Nc3", "[P] [P]", "[P] [P]"},
    {BOARD_A, "h5", "[P] [P]", "[P] [P]"},
    {BOARD_A, "Nf3", "[P] [P]", "[P] [P]"},
    {BOARD_A, "Rh6", "[P] [P]", "[P] [P]"},
    {BOARD_A, "P@h7", "[] [P]", "[P] [P]"},
    {BOARD_A, "a6", "[] [P]", "[P] [P]"},
    {BOARD_A, "h8=R", "[] [P]", "[P] [P]"},
    {BOARD_A, "Rxh8", "[] [P]", "[PP] [P]"},
    {BOARD_B, "P@e5", "[] [P]", "[P] [P]"},
    {BOARD_B, "P@e6", "[] [P]", "[P] []"},
    {BOARD_A, "Nxd5", "[] [P]", "[P] [Q]"},
    {BOARD_B, "Bb5+", "[] [P]", "[P] [Q]"},
    {BOARD_B, "Q@d7", "[] [P]", "[P] []"},
    {BOARD_B, "Bxd7+", "[] [PQ]", "[P] []"},
};

TEST(Bughouse, PiecesTravelBetweenTheBoards) {
  Bughouse bh;
  for (const Step& s : GAME) {
    play(bh, s.board, s.move);
    EXPECT_EQ(bh.hands_text(BOARD_A), s.hands_a) << "after " << s.move;
    EXPECT_EQ(bh.hands_text(BOARD_B), s.hands_b) << "after " << s.move;
  }
  EXPECT_EQ(bh.holding_line(BOARD_A), "holding [] [PQ]");
  EXPECT_EQ(bh.plies(BOARD_A), 13);
  EXPECT_EQ(bh.plies(BOARD_B), 9);
}

TEST(Bughouse, WhatAMoveSendsAway) {
  Bughouse bh;
  for (const char* m : {"e4", "d5", "Nf3", "h5", "Nc3", "Rh6", "Ne5", "a6", "exd5"}) play(bh, BOARD_A, m);
  bh.set_position(BOARD_A, "4k3/P7/8/8/8/8/8/4K3[N] w - -");
  EXPECT_EQ(bh.hands_text(BOARD_A), "[N] []");
  MoveEffect drop = play(bh, BOARD_A, "N@c3");
  EXPECT_EQ(drop.dropped, white_knight);
  EXPECT_EQ(drop.sent, 0);
  play(bh, BOARD_A, "Kd7");
  play(bh, BOARD_A, "a8=Q");
  MoveEffect take = play(bh, BOARD_A, "Kc7");
  EXPECT_EQ(take.captured, 0);
  play(bh, BOARD_A, "Qb8+");
  take = play(bh, BOARD_A, "Kxb8");
  EXPECT_EQ(take.captured, white_queen);
  EXPECT_EQ(take.sent, white_pawn);
  EXPECT_EQ(bh.hands_text(BOARD_B), "[P] [P]");  // the black pawn of exd5 before
}

TEST(Bughouse, EachBoardKeepsItsOwnPosition) {
  Bughouse bh;
  play(bh, BOARD_A, "e4");
  play(bh, BOARD_A, "e5");
  play(bh, BOARD_B, "d4");
  EXPECT_EQ(bh.side_to_move(BOARD_A), WHITE);
  EXPECT_EQ(bh.side_to_move(BOARD_B), BLACK);
  bh.load(BOARD_A);
  int index = -1;
  const int n = legal_moves(legal);
  EXPECT_EQ(parse_move("Nf3", legal, n, &index), ParseResult::ok);
  EXPECT_EQ(parse_move("d4", legal, n, &index), ParseResult::ok);  // board B's d4 did not happen here
  bh.load(BOARD_B);
  EXPECT_EQ(legal_moves(legal), 20);
}

struct MateCase {
  const char* name;
  const char* fen;
  BoardStatus engine_rule;
  BoardStatus server_rule;
};

const MateCase MATES[] = {
    // A check along a line that a drop could block.
    {"back rank, empty hand", "R5k1/5ppp/8/8/8/8/8/4K3 b - -", BoardStatus::checkmate, BoardStatus::playing},
    {"back rank, knight in hand", "R5k1/5ppp/8/8/8/8/8/4K3[n] b - -", BoardStatus::playing, BoardStatus::playing},
    // A knight's check: no drop blocks it.
    {"smothered, queen in hand", "6rk/5Npp/8/8/8/8/8/4K3[q] b - -", BoardStatus::checkmate, BoardStatus::checkmate},
    {"stalemate, empty hand", "7k/5Q2/6K1/8/8/8/8/8 b - -", BoardStatus::stalemate, BoardStatus::playing},
    {"stalemate lifted by a pawn", "7k/5Q2/6K1/8/8/8/8/8[p] b - -", BoardStatus::playing, BoardStatus::playing},
};

TEST(Bughouse, ASwappedInBoardDropsIntoItsOwnFreeSlots) {
  // Board A full of pieces, board B nearly empty: a drop checked on A right
  // after B was swapped in must take A's lowest free slot, not B's.
  BoardSnapshot full, sparse;
  position_code_init();
  set_board("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
  save_position(full);
  set_board("4k3/8/8/8/8/8/8/4K3 w - -");
  save_position(sparse);
  load_position(sparse);
  load_position(full);
  EXPECT_EQ(pos.slots_used, (uint64_t{1} << 32) - 1);
  pos.holding[0][white_knight] = 1;
  pos.num_holding[0] = 1;
  static Move drop[1] = {{0, sq(4, 3), empty_square, white_knight, 0, 0}};
  make(drop, 0);
  EXPECT_EQ(pos.piece_index[sq(4, 3)], 33);
  EXPECT_EQ(pos.piece_list[1], sq(0, 0));  // a1's rook keeps its slot
  unmake(drop, 0);
}

TEST(Bughouse, MateUnderBothRules) {
  for (const MateCase& c : MATES) {
    Bughouse bh;
    bh.set_position(BOARD_B, c.fen);
    EXPECT_EQ(bh.status(BOARD_B, MateRule::engine), c.engine_rule) << c.name;
    EXPECT_EQ(bh.status(BOARD_B, MateRule::server), c.server_rule) << c.name;
    EXPECT_EQ(bh.status(BOARD_A, MateRule::engine), BoardStatus::playing) << c.name;
  }
}

}  // namespace
