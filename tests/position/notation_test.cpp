/*
 * Checks the way between moves and their text. find_move turns typed text into a Move for the
 * current position, move_to_coord and move_to_san write it back, and record_move and take_back_ply
 * play and undo it. The position and the hands have to be set before a text is looked up, because
 * both decide which moves exist and whether a check is mate.
 */
#include <gtest/gtest.h>

#include <string>

#include "position/movegen.h"
#include "position/notation.h"
#include "support/engine.h"

using namespace quarlo;

namespace {
struct SanCase {
  const char* fen;
  const char* hands;
  const char* coord;  // the move, as typed
  const char* san;
};

// The two Ra8 rows differ only in Black's hand, which turns # into +. a8=N has no + because a
// knight on a8 reaches only b6 and c7.
const SanCase SAN_CASES[] = {
    {"4k3/8/8/8/8/8/8/1N2KN2 w - -", "[] []", "b1d2", "Nbd2"},        // by file
    {"4k3/8/8/8/8/R7/8/R3K3 w - -", "[] []", "a1a2", "R1a2"},         // by rank
    {"4k3/8/8/8/8/r7/8/R3K3 w - -", "[] []", "a1a3", "Rxa3"},
    {"4k3/8/8/3pP3/8/8/8/4K3 w - d6", "[] []", "e5d6", "exd6"},       // en passant
    {"4k3/P7/8/8/8/8/8/4K3 w - -", "[] []", "a7a8q", "a8=Q+"},
    {"4k3/P7/8/8/8/8/8/4K3 w - -", "[] []", "a7a8n", "a8=N"},
    {"1r2k3/P7/8/8/8/8/8/4K3 w - -", "[] []", "a7b8q", "axb8=Q+"},
    {"4k3/8/8/8/8/8/8/4K3 w - -", "[N] []", "N@f3", "N@f3"},
    {"4k3/8/8/8/8/8/8/4K3 b - -", "[] [n]", "n@f6", "N@f6"},
    {"4k3/8/8/8/8/8/8/4K3 b - -", "[] [n]", "N@F6", "N@f6"},           // input ignores case
    {"7k/6pp/8/8/8/8/8/R3K3 w - -", "[] [n]", "a1a8", "Ra8+"},          // a drop can block
    {"7k/6pp/8/8/8/8/8/R3K3 w - -", "[] []", "a1a8", "Ra8#"},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "[] []", "E1G1", "O-O"},
    {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", "[] []", "e8c8", "O-O-O"},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "[] []", "E2E4", "e4"},
};
}  // namespace

TEST(Notation, SanAndCoordinatesFromATable) {
  for (const auto& c : SAN_CASES) {
    new_game(0);
    set_position(c.fen);
    std::string h = std::string("holding ") + c.hands;
    // Replaces the pawn dealt by new_game, so only the listed drops exist.
    parse_holding(h.c_str());
    Move m;
    ASSERT_TRUE(find_move(c.coord, &m)) << c.fen << " " << c.coord;
    char coord[MOVE_TEXT_SIZE], san[MOVE_TEXT_SIZE];
    move_to_coord(coord, m);
    EXPECT_EQ(compare_nocase(coord, c.coord), 0) << coord;
    const uint32_t before = pos.hash;
    move_to_san(san, m);
    EXPECT_STREQ(san, c.san) << c.fen << " " << c.coord;
    EXPECT_EQ(pos.hash, before);
  }
}

TEST(Notation, MoveShapeAndInput) {
  EXPECT_TRUE(is_move_text("e2e4"));
  EXPECT_TRUE(is_move_text("N@f3"));
  EXPECT_TRUE(is_move_text("e7e8r"));
  // Only the shape of the leading characters counts here; the same a1a1 is refused by find_move
  // below.
  EXPECT_TRUE(is_move_text("a1a1 and more"));
  EXPECT_FALSE(is_move_text("new"));
  EXPECT_FALSE(is_move_text("e2e"));
  EXPECT_FALSE(is_move_text("@e2e"));
  new_game(0);
  Move m;
  EXPECT_FALSE(find_move("e2e4 ", &m));  // trailing blank
  EXPECT_FALSE(find_move("e2e5", &m));
  EXPECT_FALSE(find_move("a1a1", &m));
  // Found because new_game(0) gives White a pawn in hand.
  EXPECT_TRUE(find_move("P@e4", &m));
  EXPECT_FALSE(find_move("p@e4", &m) && m.promoted_piece == black_pawn);
}

TEST(Notation, RookAndBishopPromotionsAreAcceptedFromTheOpponent) {
  new_game(0);
  parse_holding("holding [] []");
  set_position("1r5k/P7/8/8/8/8/8/4K3 w - -");
  Move m;
  // gen lists only queen and knight promotions, so finding a rook or bishop takes more than a
  // match against its list.
  ASSERT_TRUE(find_move("a7a8r", &m));
  EXPECT_EQ(m.promoted_piece, white_rook);
  ASSERT_TRUE(find_move("a7b8b", &m));
  EXPECT_EQ(m.promoted_piece, white_bishop);
  EXPECT_EQ(m.captured_piece, black_rook);
  ASSERT_TRUE(record_move(m, "a7b8b"));
  EXPECT_EQ(pos.board[sq(1, 7)], white_bishop);
  EXPECT_EQ(pos.Material, 250);  // the board after the rebuild: two kings and a bishop
  // Taking back must restore both the pawn on a7 and the rook captured on b8.
  EXPECT_TRUE(take_back_ply());
  EXPECT_EQ(pos.board[sq(0, 6)], white_pawn);
  EXPECT_EQ(pos.board[sq(1, 7)], black_rook);
}

TEST(Notation, CompareNocase) {
  EXPECT_EQ(compare_nocase("E2E4", "e2e4"), 0);
  EXPECT_LT(compare_nocase("a", "b"), 0);
  // A string sorts after its own prefix.
  EXPECT_GT(compare_nocase("ab", "a"), 0);
}
