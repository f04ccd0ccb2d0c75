// Openings files of both kinds and the bughouse FEN: what is read, what is
// refused with the file and line, where a PGN's opening is cut.
#include <gtest/gtest.h>

#include "pgn/openings.h"
#include "pgn/pgn.h"
#include "game/san.h"
#include "support/match_support.h"

using namespace quarlo;
using namespace quarlo::match;
using namespace quarlo::match::testing;

namespace {

// The text is parsed into a BughouseFen first, and setup_board then puts that on one board of a
// Bughouse. One Bughouse object serves both set-ups here, so the later expectations build on what
// the earlier ones left on board B.
TEST(Openings, ReadsBughouseFens) {
  BughouseFen f;
  std::string error;
  // The blanks at both ends of the input are dropped; f.text below is the same string without
  // them.
  ASSERT_TRUE(parse_bughouse_fen("  r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R[NPb] w KQkq - 4 4 ", f, error))
      << error;
  EXPECT_EQ(f.hands, "NPb");
  EXPECT_EQ(f.side, WHITE);
  EXPECT_EQ(f.fullmove, 4);
  EXPECT_EQ(f.text, "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R[NPb] w KQkq - 4 4");
  Bughouse bh;
  // The hand letters NPb are split by colour, upper case for White and lower case for Black, and
  // printed in a fixed order with the pawn ahead of the knight: [PN] [B].
  ASSERT_TRUE(setup_board(bh, BOARD_B, f, error)) << error;
  EXPECT_EQ(bh.hands_text(BOARD_B), "[PN] [B]");
  EXPECT_EQ(bh.move_number(BOARD_B), 4);
  // Setting up one board must leave the other's hands alone.
  EXPECT_EQ(bh.hands_text(BOARD_A), "[] []");

  // A promoted queen goes back to the capturer's partner as a pawn.
  ASSERT_TRUE(parse_bughouse_fen("4k3/8/8/8/8/8/r7/Q~3K3[] b - - 0 30", f, error)) << error;
  // The ~ marks the queen before it as promoted. It stands on a1, the first square of the last
  // rank in the FEN, and a1 has index 0.
  EXPECT_TRUE(f.promoted[0]);
  ASSERT_TRUE(setup_board(bh, BOARD_A, f, error)) << error;
  EXPECT_EQ(bh.side_to_move(BOARD_A), BLACK);
  EXPECT_EQ(bh.move_number(BOARD_A), 30);
  Move legal[LEGAL_LIST_SIZE];
  // legal_moves takes no board, so the board has to be loaded first.
  bh.load(BOARD_A);
  const int n = legal_moves(legal);
  int index = -1;
  // This must stop the test on failure: index would still be -1 and legal[index] would read
  // outside the list.
  ASSERT_EQ(parse_move("Rxa1", legal, n, &index), ParseResult::ok);
  const MoveEffect effect = bh.play(BOARD_A, legal[index]);
  EXPECT_EQ(effect.sent, white_pawn);
  // Black captured on board A, so the white pawn goes to White on board B, whose hand was [PN]
  // from the first set-up and is now [PPN].
  EXPECT_EQ(bh.hands_text(BOARD_B), "[PPN] [B]");

  // The shortest form accepted here: no brackets for the hands and no counters. The move number is
  // then 1.
  ASSERT_TRUE(parse_bughouse_fen("4k3/8/8/8/8/8/1r6/Q~3K3 w - -", f, error)) << error;
  EXPECT_EQ(f.fullmove, 1);
}

// Faults that the parser finds in the text alone. The second string of a row is a fragment that
// the error must contain. The first row has seven ranks, for example, and in the en-passant row
// the pawn has gone from e2 to e4, so the square it passed is e3 and not e4.
TEST(Openings, RefusesFensThatCannotBePlayed) {
  const struct {
    const char* fen;
    const char* error;
  } cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w KQkq -", "eight ranks"},
      {"rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "holds a 9"},
      {"rnbqkbnr/ppppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "more than eight squares"},
      {"rnbqkbnr/ppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "does not hold eight squares"},
      {"rnbqkbnr/pppppppp/8/8/3x4/8/PPPPPPPP/RNBQKBNR w KQkq -", "holds a x"},
      {"rnbqkbnr/pppppppp/8/8/3K4/8/PPPPPPPP/RNBQKBNR w kq -", "one king of each colour"},
      {"rnbqkbnP/pppppppp/8/8/8/8/PPPPPPP1/RNBQKBNR w KQq -", "first or last rank"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[K] w KQkq -", "no piece K"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[P w KQkq -", "in brackets"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPP~P/RNBQKBNR w KQkq -", "cannot be a promoted piece"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", "at least the placement and the side"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq -", "w or b"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN1 w KQkq -", "castling K needs the rook on h1"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KX -", "castling field holds a X"},
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e4", "en-passant square e4"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 0", "move number 0"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 x", "after the move number"},
  };
  for (const auto& c : cases) {
    BughouseFen f;
    std::string error;
    EXPECT_FALSE(parse_bughouse_fen(c.fen, f, error)) << c.fen;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.fen << ": " << error;
  }
  // These two are well-formed text, so parsing succeeds and only setup_board can refuse them. In
  // the first, the rook on e1 checks the king on e8 although White is to move. In the second, the
  // queen on h4 mates White, who has nothing in hand to drop in between.
  const struct {
    const char* fen;
    const char* error;
  } unplayable[] = {
      {"4k3/8/8/8/8/8/8/4R1K1 w - -", "the side not to move (Black) is in check"},
      {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", "mated or stalemated"},
  };
  for (const auto& c : unplayable) {
    BughouseFen f;
    Bughouse bh;
    std::string error;
    ASSERT_TRUE(parse_bughouse_fen(c.fen, f, error)) << c.fen << ": " << error;
    EXPECT_FALSE(setup_board(bh, BOARD_A, f, error)) << c.fen;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.fen << ": " << error;
  }
}

TEST(Openings, FenFilesNameTheLineOfAFault) {
  TempDir tmp;
  const std::string start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[] w KQkq - 0 1";
  write_file(tmp / "good.fen", "# two openings\n\n" + start + " | " + start + "\n" +
                                   "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR[Pp] w KQkq - 0 2 | " + start +
                                   "\n");
  OpeningFile f;
  std::string error;
  ASSERT_TRUE(load_openings(tmp / "good.fen", 8, f, error)) << error;
  EXPECT_TRUE(f.setup);
  ASSERT_EQ(f.openings.size(), 2u);
  EXPECT_EQ(f.openings[0].label, "good.fen:3");
  EXPECT_EQ(f.openings[1].label, "good.fen:4");
  EXPECT_EQ(f.openings[1].fen[1], start);
  EXPECT_EQ(f.hash.size(), 16u);
  // The hash is taken over the whole text of the file, comments and blank lines included.
  EXPECT_EQ(f.hash, content_hash(read_file(tmp / "good.fen")));

  const struct {
    const char* name;
    std::string text;
    std::string error;
  } cases[] = {
      {"bar.fen", start + "\n" + start + "\n", "bar.fen:1: an opening line is FEN_A | FEN_B"},
      {"two.fen", start + " | " + start + " | " + start + "\n", "two.fen:1: an opening line"},
      {"boardb.fen", "\n" + start + " | 8/8/8/8/8/8/8/8 w - -\n", "boardb.fen:2: board B: the placement needs one king"},
      {"empty.fen", "# nothing\n\n", "empty.fen holds no opening"},
  };
  for (const auto& c : cases) {
    write_file(tmp / c.name, c.text);
    EXPECT_FALSE(load_openings(tmp / c.name, 8, f, error)) << c.name;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
  }
  EXPECT_FALSE(load_openings(tmp / "missing.fen", 8, f, error));
  EXPECT_NE(error.find("cannot read the openings file " + (tmp / "missing.fen")), std::string::npos) << error;
}

// Board A's first drop needs the pawn that board B's third ply captures:
// cut at two plies a board, board A's opening ends before the drop.
TEST(Openings, PgnGamesGiveTheirFirstPliesPerBoard) {
  TempDir tmp;
  // With a limit of 2, board B stops after d4 and e5, so dxe5 is never played and no pawn reaches
  // board A. Its opening ends after e4, below its own limit, and exd5 goes with the drop. With a
  // limit of 3 the capture is kept, and all six moves stand.
  write_file(tmp / "o.pgn",
             "[Event \"t\"]\n[Result \"*\"]\n\n1A. e4 {59.1} 1B. d4 1b. e5 2B. dxe5 1a. P@d5 2A. exd5 *\n\n"
             "[Event \"t\"]\n[SetUp \"1\"]\n[FEN \"4k3/8/8/8/8/8/8/4K3[Q] w - - 0 9 | 4k3/8/8/8/8/8/8/4K3 b - - 0 1\"]\n"
             "\n9A. Q@e2 1b. Kd7 *\n");
  const struct {
    int plies;
    const char* moves;
  } cases[] = {
      {2, "A e4, B d4, B e5, "},
      {3, "A e4, B d4, B e5, B dxe5, A P@d5, A exd5, "},
      {0, ""},
  };
  for (const auto& c : cases) {
    OpeningFile f;
    std::string error;
    ASSERT_TRUE(load_openings(tmp / "o.pgn", c.plies, f, error)) << error;
    ASSERT_EQ(f.openings.size(), 2u);
    EXPECT_EQ(f.openings[0].label, "o.pgn:1");
    EXPECT_FALSE(f.openings[0].setup);
    std::string moves;
    for (const auto& [b, san] : f.openings[0].moves) moves += std::string(b == BOARD_A ? "A " : "B ") + san + ", ";
    EXPECT_EQ(moves, c.moves) << c.plies;
    // A set-up game gives its position and its first moves.
    EXPECT_EQ(f.openings[1].label, "o.pgn:6");
    EXPECT_TRUE(f.openings[1].setup);
    // One game with a position of its own is enough to set the flag for the file, although the
    // first game's flag is false.
    EXPECT_TRUE(f.setup);
    EXPECT_EQ(f.openings[1].fen[0], "4k3/8/8/8/8/8/8/4K3[Q] w - - 0 9");
    // The game has one ply on each board, so limits of 2 and 3 both keep the two moves, and 0
    // keeps none.
    EXPECT_EQ(f.openings[1].moves.size(), c.plies ? 2u : 0u);
  }
  write_file(tmp / "bad.pgn", "[Event \"t\"]\n\n1A. e4 *\n\n[Event \"u\"]\n[SetUp \"1\"]\n[FEN \"8/8/8/8/8/8/8/8 w - -\"]\n\n*\n");
  OpeningFile f;
  std::string error;
  EXPECT_FALSE(load_openings(tmp / "bad.pgn", 8, f, error));
  EXPECT_NE(error.find("bad.pgn:5: the FEN tag is FEN_A | FEN_B"), std::string::npos) << error;
  write_file(tmp / "cut.pgn", "[Event \"t\"]\n\n1A. e4 {comment\n");
  EXPECT_FALSE(load_openings(tmp / "cut.pgn", 8, f, error));
  EXPECT_NE(error.find("cut.pgn: game 1, line 3, column 8: unterminated comment"), std::string::npos) << error;
}

}  // namespace
