// Game-flow commands through the command loop's line handler.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "driver/driver_support.h"
#include "driver/loop.h"
#include "platform/trace.h"
#include "support/engine.h"

using namespace quarlo;

namespace {
void fresh() {
  new_game(0);
  modes.xboard_on = 0;
  modes.force_on = 1;
  modes.keep_tables = 0;
  modes.diagram_on = 0;
  say("new");
  modes.force_on = 1;
}
}  // namespace

TEST(NewGamePawn, FollowsTheEnginesColourUntilTheHandsChange) {
  fresh();
  EXPECT_EQ(pos.holding[0][white_pawn], 1);
  say("go");  // White to move: the engine takes White, the pawn goes to Black
  EXPECT_EQ(comp_color, 1);
  EXPECT_EQ(pos.holding[0][white_pawn], 0);
  EXPECT_EQ(pos.holding[1][black_pawn], 1);
  EXPECT_EQ(pos.num_holding[0], 0);
  EXPECT_EQ(pos.num_holding[1], 1);
  EXPECT_EQ(pos.hold_hash, HOLD_HASH_START);
  say("white");  // engine Black again
  EXPECT_EQ(pos.holding[0][white_pawn], 1);
  EXPECT_EQ(pos.holding[1][black_pawn], 0);
  say("black");
  EXPECT_EQ(pos.holding[1][black_pawn], 1);
  // Once the interface has said what the hands are, they stay.
  say("new");
  say("holding [] []");
  say("go");
  EXPECT_EQ(pos.num_holding[0] + pos.num_holding[1], 0);
  // And once a move is played.
  say("new");
  modes.force_on = 1;
  say("e2e4");
  say("go");
  EXPECT_EQ(pos.holding[0][white_pawn], 1);
  EXPECT_EQ(pos.holding[1][black_pawn], 0);
}

TEST(GameRecord, UndoRemoveAndTheFullRecord) {
  fresh();
  EXPECT_EQ(say("remove"), "");
  say("e2e4");
  EXPECT_EQ(game_ply, 1);
  EXPECT_EQ(say("remove"), "");
  EXPECT_EQ(game_ply, 1);
  EXPECT_EQ(say("undo"), "Move number : 1\n");
  EXPECT_EQ(game_ply, 0);
  EXPECT_EQ(say("undo"), "Move number : 0\n");
  EXPECT_EQ(std::string(book_line), "e2e4");
  // A whole game replayed in force mode: knights out and back, far beyond
  // what one search could hold, until the record is full.
  say("holding [] []");
  const char* cycle[4] = {"g1f3", "g8f6", "f3g1", "f6g8"};
  int k = 0;
  while (game_ply < GAME_RECORD_SIZE - 1) {
    ASSERT_EQ(say(cycle[k % 4]), "") << "ply " << game_ply;
    ++k;
  }
  EXPECT_EQ(ply, 0);
  EXPECT_EQ(say(cycle[k % 4]), std::string("Illegal move: ") + cycle[k % 4] + "\n");
  EXPECT_EQ(game_ply, GAME_RECORD_SIZE - 1);
  EXPECT_EQ(pos.hash, key_history[game_ply]);
  while (game_ply > 1) say("remove");
  say("undo");
  EXPECT_EQ(pos.hash, compute_hash());
}

TEST(SetboardCommand, StartsANewRecordAndKeepsCase) {
  fresh();
  say("e2e4");
  say("setboard 4k3/8/8/8/8/8/8/R3K3 w Q - 0 1");
  EXPECT_EQ(pos.board[26], white_rook);  // upper case kept: a White rook
  EXPECT_EQ(game_ply, 0);
  EXPECT_EQ(key_history[0], pos.hash);
  EXPECT_EQ(book_line_moves, OUT_OF_BOOK);
  EXPECT_EQ(say("undo"), "Move number : 0\n");
  EXPECT_EQ(pos.board[26], white_rook);
}

TEST(SetboardCommand, RefusesAPositionItCannotPlay) {
  fresh();
  say("e2e4");
  EXPECT_EQ(say("setboard 8/8/8/8/8/8/8/KK5k w - -"), "Illegal position: 8/8/8/8/8/8/8/KK5k w - -\n");
  EXPECT_EQ(game_ply, 1);
  EXPECT_EQ(book_line_moves, 1);
  modes.xboard_on = 1;
  EXPECT_EQ(say("setboard 8/8/8/8/8/8/8/8 w - -"), "tellusererror Illegal position\n");
  modes.xboard_on = 0;
}

TEST(GameRecord, TakingBackAfterTheSideWasChangedByHand) {
  fresh();
  say("e2e4");
  say("e7e5");
  say("black");  // White was to move; now Black is, without a move
  EXPECT_EQ(say("undo"), "Move number : 2\n");
  EXPECT_EQ(pos.board[sq(4, 6)], black_pawn);
  EXPECT_EQ(pos.black_king_square, sq(4, 7));
  EXPECT_EQ(pos.white_to_move, 0);  // the side that made the move taken back
  say("undo");
  EXPECT_EQ(pos.hash, compute_hash());
  EXPECT_EQ(pos.white_to_move, 1);
}

TEST(Dispatch, UnknownWordsAndXboardSilence) {
  fresh();
  EXPECT_EQ(say("foo"), "Illegal move: foo\n");
  EXPECT_EQ(say("a1a1"), "Illegal move: a1a1\n");
  modes.xboard_on = 1;
  EXPECT_EQ(say("foo"), "");
  EXPECT_EQ(say("a1a1"), "Illegal move: a1a1\n");  // a move-shaped line is answered in both modes
  modes.xboard_on = 0;
  EXPECT_EQ(say("debug"), "DebugRun is 1 (other commands:debug2,nodebug)\n");
  EXPECT_EQ(say("debug2"), "DebugRun is 2\n");
  EXPECT_EQ(say("nodebug"), "DebugRun is OFF\n");
  EXPECT_EQ(DebugRun, 0);
  EXPECT_EQ(say("debugst"), "DebugRunST is 1\n");
  EXPECT_EQ(say("nodebugst"), "DebugRunST is OFF\n");
  int d = modes.diagram_on;
  say("d");
  say("diagram");
  EXPECT_EQ(modes.diagram_on, d);
}

TEST(Trace, MoveMachineryLines) {
  fresh();
  say("setboard 7k/8/8/8/8/8/8/K7 w - -");
  say("holding [] []");
  say("debugst");
  std::string text = say("perft 1");
  say("nodebugst");
  EXPECT_EQ(text,
            "{brXgen001 piece_count:2,loudnesses:0,kingcap:0} Gen numb_moves:3"
            "(a1b2 ) (a1a2 ) (a1b1 ) Raw nodes for depth 1: 3\n");
  say("debug");
  text = say("perft 1");
  say("nodebug");
  EXPECT_EQ(text,
            " perft(depth=1)\n{\n"
            "\n perft_move[a1b2]\n{ perft(depth=0)\n{\nperft_ln257end}\n"
            "\n perft_move[a1a2]\n{ perft(depth=0)\n{\nperft_ln257end}\n"
            "\n perft_move[a1b1]\n{ perft(depth=0)\n{\nperft_ln257end}\n"
            "perft_end}\nRaw nodes for depth 1: 3\n");
}
