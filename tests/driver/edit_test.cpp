// Edit mode: placements, the cleared board, the end of editing, and what
// the engine does with a position that lacks a king or has two.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "book/book_state.h"
#include "driver/display.h"
#include "driver/edit.h"
#include "driver_support.h"
#include "position/hand.h"
#include "position/material.h"
#include "search/search_support.h"

using namespace quarlo;

namespace {

class Edit : public ::testing::Test {
 protected:
  void SetUp() override {
    new_game(0);
    std::memset(pos.ghost_holding, 0, sizeof pos.ghost_holding);
    modes.edit_on = 0;
    modes.xboard_on = 0;
    modes.force_on = 1;
    modes.diagram_on = 0;
  }
  void TearDown() override {
    modes.edit_on = 0;
    modes.analyze_on = 0;
    std::memset(pos.ghost_holding, 0, sizeof pos.ghost_holding);
    modes.diagram_on = 1;
    modes.force_on = 0;
  }
};

int64_t perft_of(const char* command) {
  std::string said = say(command);
  const char* tag = "Raw nodes for depth ";
  size_t at = said.find(tag);
  if (at == std::string::npos) return -1;
  return std::stoll(said.substr(said.find(':', at) + 1));
}

std::string diagram() {
  output_capture_begin();
  print_board(1);
  return output_capture_end();
}

TEST_F(Edit, TwoKingsFromAnEmptyBoard) {
  std::strcpy(book_line, "e2e4e7e5");
  book_line_moves = 2;
  learn_hash = 0x1234;
  EXPECT_EQ(say_all({"edit", "#", "Ke1", "c", "ke8", "."}), "");
  EXPECT_EQ(modes.edit_on, 0);
  EXPECT_EQ(pos.white_king_square, 30);
  EXPECT_EQ(pos.black_king_square, 114);
  EXPECT_EQ(pos.hash, compute_hash());
  EXPECT_EQ(pos.hold_hash, HOLD_HASH_START);
  EXPECT_EQ(book_line_moves, 50);
  EXPECT_EQ(book_line[0], '\0');
  EXPECT_EQ(learn_hash, 0u);
  EXPECT_EQ(game_ply, 0);
  EXPECT_EQ(pos.piece_count, 2);
  EXPECT_EQ(pos.Material, 0);
  EXPECT_EQ(key_history[0], pos.hash);
  std::string d = diagram();
  EXPECT_NE(d.find("WP: 0 WR: 0 WB: 0 WN: 0 WQ: 0\nBP: 0 BR: 0 BB: 0 BN: 0 BQ: 0\n"), std::string::npos);
  EXPECT_NE(d.find("8 |    |    |    |    | *K |    |    |    |\n"), std::string::npos);
  EXPECT_NE(d.find("1 |    |    |    |    |  K |    |    |    |\n"), std::string::npos);
  std::string empty_row = "0 |    |    |    |    |    |    |    |    |\n";
  for (char r = '2'; r <= '7'; ++r) {
    empty_row[0] = r;
    EXPECT_NE(d.find(empty_row), std::string::npos) << r;
  }
  // White to move, the new-game pawn gone with the hands: five king steps.
  EXPECT_EQ(perft_of("perft 1"), 5);
  EXPECT_EQ(perft_of("perft 2"), 5 + 5 * 5);
}

TEST_F(Edit, PlacementsOnTheStartPosition) {
  say_all({"edit", "xe2", "c", "xe7", "PE4", "c", "pe5", "."});
  EXPECT_EQ(pos.board[sq(4, 1)], empty_square);
  EXPECT_EQ(pos.board[sq(4, 6)], empty_square);
  EXPECT_EQ(pos.board[sq(4, 3)], black_pawn);  // placed while the colour was Black
  EXPECT_EQ(pos.board[sq(4, 4)], white_pawn);
  EXPECT_EQ(pos.hash, compute_hash());
  EXPECT_EQ(pos.piece_count, 32);
  // The hands were not cleared: the new-game pawn is still White's, and the
  // hand key covers what the hands hold.
  EXPECT_EQ(pos.holding[0][white_pawn], 1);
  say("holding [P] []");
  uint32_t key = pos.hold_hash;
  say_all({"edit", "pa3", "."});
  EXPECT_EQ(pos.hold_hash, key);
  // Pawns: a3-a4, six double-step pairs, e5-e6 (14); knights c3, f3, h3;
  // through the open e2: Ne2, Bf1 five squares, Qd1 four, Ke2 (28 moves);
  // then the pawn in hand on the 31 empty squares of ranks 2 to 7.
  EXPECT_EQ(perft_of("perft 1"), 28 + 31);
}

TEST_F(Edit, ColourSwitchAndEditAgain) {
  say_all({"edit", "#", "ke1", "cheese", "ke8", "qd8", "c", "qd1", "edit", "ra1", "c", "rh8", "."});
  EXPECT_EQ(pos.board[sq(3, 7)], black_queen);
  EXPECT_EQ(pos.board[sq(3, 0)], white_queen);
  EXPECT_EQ(pos.board[sq(0, 0)], white_rook);  // "edit" again: White's pieces again
  EXPECT_EQ(pos.board[sq(7, 7)], black_rook);
  EXPECT_EQ(pos.board[sq(4, 7)], black_king);
}

TEST_F(Edit, PlacementsOffTheBoardOrWithoutAPieceAreIgnored) {
  say("edit");
  int32_t before[BOARD_SQUARES];
  std::memcpy(before, pos.board, sizeof before);
  const char* lines[] = {"pi2", "pz8", "pa9", "pa0", "qj9", "za2", "ya1", "kz1"};
  for (const char* l : lines) say(l);
  EXPECT_EQ(std::memcmp(before, pos.board, sizeof before), 0);
  EXPECT_EQ(pos.white_king_square, 30);
  EXPECT_EQ(pos.black_king_square, 114);
  say(".");
  EXPECT_EQ(std::memcmp(before, pos.board, sizeof before), 0);
}

TEST_F(Edit, ClearingTheBoard) {
  say("holding [QN] [p]");
  say("ptell coming [B][]");
  pos.Material_outgoing = 500;
  pos.white_hand_value = 300;
  pos.black_hand_value = -80;
  learn_hash = 77;
  say("e2e4");
  ASSERT_EQ(game_ply, 1);
  say_all({"edit", "#"});
  EXPECT_EQ(game_ply, 0);
  EXPECT_EQ(pos.piece_count, 0);
  EXPECT_EQ(pos.num_holding[0] + pos.num_holding[1], 0);
  EXPECT_EQ(pos.holding[0][white_queen], 0);
  EXPECT_EQ(pos.holding[0][white_bishop], 0);
  EXPECT_EQ(pos.ghost_holding[0][white_bishop], 1);  // the ghosts stay
  EXPECT_EQ(pos.Material, 0);
  EXPECT_EQ(pos.Material_outgoing, 0);
  EXPECT_EQ(pos.white_hand_value, 0);
  EXPECT_EQ(pos.black_hand_value, 0);
  EXPECT_EQ(learn_hash, 0u);
  EXPECT_EQ(pos.ep_square, 0);
  EXPECT_EQ(pos.fifty, 0);
  EXPECT_EQ(pos.white_to_move, 0);  // not touched
  EXPECT_EQ(pos.white_king_square, 30);
  for (int s = 0; s < BOARD_SQUARES; ++s) {
    EXPECT_EQ(pos.moved[s], 0);
    EXPECT_EQ(pos.board[s], file_of[s] ? empty_square : off_board) << s;
  }
  // After "#" the hands are no longer the new game's: the colour choice
  // puts no pawn in them.
  say_all({"ke1", "c", "ke8", ".", "black"});
  EXPECT_EQ(pos.num_holding[0] + pos.num_holding[1], 0);
  EXPECT_EQ(pos.hold_hash, HOLD_HASH_START);
  // The same straight after a new game, before any move.
  new_game(0);
  say_all({"edit", "#", "ke1", "c", "ke8", ".", "black"});
  EXPECT_EQ(pos.num_holding[0] + pos.num_holding[1], 0);
}

TEST_F(Edit, KingSquaresFollowTheBoard) {
  // Two white kings, then one taken off again: the king square must name
  // the king that is left.
  say_all({"edit", "#", "ke1", "kd1", "xd1", "c", "ke8", "."});
  EXPECT_EQ(pos.white_king_square, 30);
  EXPECT_TRUE(kings_in_place());
  EXPECT_EQ(perft_of("perft 1"), 5);
  // A king covered by another piece, and a new king elsewhere.
  say_all({"edit", "#", "ke1", "qe1", "kh1", "c", "ke8", "."});
  EXPECT_EQ(pos.white_king_square, sq(7, 0));
  EXPECT_TRUE(kings_in_place());
}

bool tables_empty() {
  const auto* a = reinterpret_cast<const unsigned char*>(tt_depth_preferred);
  const auto* b = reinterpret_cast<const unsigned char*>(tt_always_replace);
  const size_t n = sizeof(TTEntry) * static_cast<size_t>(TTSize);
  for (size_t i = 0; i < n; ++i)
    if (a[i] || b[i]) return false;
  return true;
}

TEST_F(Edit, EndingClearsTheMainTables) {
  search_position("4k3/8/8/8/8/8/4P3/4K3 w - -", "holding [] []");
  quiet_search(4);
  ASSERT_FALSE(tables_empty());
  say_all({"edit", "."});
  EXPECT_TRUE(tables_empty());
}

TEST_F(Edit, CommandsOnTheStaleListWaitForTheEnd) {
  say("e2e4");
  say("e7e5");
  ASSERT_EQ(game_ply, 2);
  say("edit");
  say("xd2");
  const char* refused[] = {"perft 1", "speed",          "undo",          "remove",
                           "analyze", "prove", "test suite.epd", "book games.pgn"};
  for (const char* l : refused) EXPECT_EQ(say(l), std::string("Illegal move: ") + l + "\n") << l;
  EXPECT_EQ(game_ply, 2);
  EXPECT_EQ(pos.board[sq(3, 1)], empty_square);
  // In edit mode no line is tried as a move.
  say("g1f3");
  EXPECT_EQ(pos.board[sq(6, 0)], white_knight);
  say(".");
  EXPECT_EQ(game_ply, 0);
  EXPECT_EQ(say("undo"), "Move number : 0\n");
  EXPECT_GT(perft_of("perft 1"), 0);
}

TEST_F(Edit, EditLinesOutsideEditMode) {
  int32_t before[BOARD_SQUARES];
  std::memcpy(before, pos.board, sizeof before);
  uint32_t key = pos.hash;
  EXPECT_EQ(say("."), "");
  EXPECT_EQ(say("#"), "Illegal move: #\n");
  EXPECT_EQ(say("c"), "Illegal move: c\n");
  EXPECT_EQ(say("xe2"), "Illegal move: xe2\n");
  EXPECT_EQ(std::memcmp(before, pos.board, sizeof before), 0);
  EXPECT_EQ(pos.hash, key);
  // A line that starts like an edit line but is a later command still reaches it.
  say("edit");
  EXPECT_EQ(say("ptell hi"), "tellics ptell Greetings.\n");
  say(".");
}

TEST_F(Edit, PositionsWithoutOneKingEachAreNotPlayed) {
  const std::string illegal = "Illegal position: each side needs exactly one king.\n";
  // No black king.
  EXPECT_EQ(say_all({"edit", "#", "ke1", "qd4", "."}), illegal);
  EXPECT_FALSE(kings_in_place());
  EXPECT_EQ(say("perft 2"), illegal);
  EXPECT_EQ(say("e1e2"), "Illegal move: e1e2\n");
  EXPECT_EQ(pos.board[30], white_king);
  EXPECT_NE(diagram().find(" Q |"), std::string::npos);
  // "setboard" refuses such a position and keeps the edited one.
  EXPECT_EQ(say("setboard k6k/8/8/8/8/8/8/4K3 w - -"), "Illegal position: k6k/8/8/8/8/8/8/4K3 w - -\n");
  EXPECT_EQ(pos.board[sq(3, 3)], white_queen);
  EXPECT_EQ(say("perft 1"), illegal);
  // Two kings of a colour are refused the same way.
  say_all({"edit", "#", "ke1", "kh1", "c", "ke8", "."});
  EXPECT_FALSE(kings_in_place());
  EXPECT_EQ(say("perft 1"), illegal);
  EXPECT_EQ(say("h1h2"), "Illegal move: h1h2\n");
  modes.xboard_on = 1;
  EXPECT_EQ(say_all({"edit", "#", "."}), "tellusererror Illegal position\n");
  // Analysis starts, but searches nothing until there is a position to search.
  EXPECT_EQ(say("analyze"), "tellusererror Illegal position\n");
  EXPECT_EQ(modes.analyze_on, 1);
  EXPECT_EQ(say("exit"), "");
  EXPECT_EQ(modes.analyze_on, 0);
  modes.xboard_on = 0;
  // A proper position again.
  EXPECT_EQ(say("setboard 4k3/8/8/8/8/8/8/4K3 w - -"), "");
  EXPECT_TRUE(kings_in_place());
  say("holding [] []");
  EXPECT_EQ(perft_of("perft 1"), 5);
  EXPECT_EQ(say("e1e2"), "");
  EXPECT_EQ(pos.board[sq(4, 1)], white_king);
}

}  // namespace
