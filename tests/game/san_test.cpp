// The referee's move texts: reading SAN and coordinates from any engine,
// writing full SAN.
#include <gtest/gtest.h>

#include <random>

#include "game/bughouse.h"
#include "game/san.h"
#include "position/attack.h"
#include "position/makemove.h"

using namespace quarlo;
using namespace quarlo::match;

namespace {

Move legal[LEGAL_LIST_SIZE];

struct ParseCase {
  const char* fen;
  const char* text;
  const char* expect;  // coordinate text of the move found, or "illegal", "ambiguous", "unreadable"
};

// Three queens that can all reach d4; a pawn that can promote by push or
// capture; drops; castling; en passant; a bishop beside a pawn's capture.
const char* const QUEENS = "6k1/8/8/8/Q6Q/8/8/Q3K3 w - -";
const char* const PROMOTE = "1n5k/P7/8/8/8/8/8/4K3 w - -";
const char* const DROPS_W = "4k3/8/8/8/8/8/8/4K3[PN] w - -";
const char* const DROPS_B = "4k3/8/8/8/8/8/8/4K3[n] b - -";
const char* const CASTLE = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -";
const char* const EN_PASSANT = "4k3/8/8/3pP3/8/8/8/4K3 w - d6";
const char* const BISHOP = "4k3/8/8/8/8/2p5/1P6/K3B3 w - -";

const ParseCase PARSE_CASES[] = {
    {QUEENS, "Qd4", "ambiguous"},
    {QUEENS, "Qad4", "ambiguous"},
    {QUEENS, "Q4d4", "ambiguous"},
    {QUEENS, "Qa4d4", "a4d4"},
    {QUEENS, "Q1d4", "a1d4"},
    {QUEENS, "Qhd4+", "h4d4"},
    {QUEENS, "a4d4", "a4d4"},
    {QUEENS, "Qd5", "illegal"},
    {PROMOTE, "a8=R", "a7a8r"},
    {PROMOTE, "a8B", "a7a8b"},
    {PROMOTE, "axb8=N", "a7b8n"},
    {PROMOTE, "axb8Q+", "a7b8q"},
    {PROMOTE, "a7a8r", "a7a8r"},
    {PROMOTE, "a7b8=B", "a7b8b"},
    {PROMOTE, "a8", "illegal"},
    {PROMOTE, "a7a8", "illegal"},
    {PROMOTE, "a8=K", "unreadable"},
    {DROPS_W, "N@f3", "N@f3"},
    {DROPS_W, "n@f3", "N@f3"},
    {DROPS_W, "P@e4", "P@e4"},
    {DROPS_W, "P@e8", "illegal"},
    {DROPS_W, "Q@e4", "illegal"},
    {DROPS_B, "N@f6", "N@f6"},
    {DROPS_B, "P@f6", "illegal"},
    {CASTLE, "O-O", "e1g1"},
    {CASTLE, "0-0-0", "e1c1"},
    {CASTLE, "e1g1", "e1g1"},
    {EN_PASSANT, "exd6", "e5d6"},
    {EN_PASSANT, "exd6e.p.", "e5d6"},
    {EN_PASSANT, "d6", "illegal"},
    {BISHOP, "bxc3", "b2c3"},
    {BISHOP, "Bxc3", "e1c3"},
    {BISHOP, "B1c3", "e1c3"},
    {BISHOP, "b2c3", "b2c3"},
    {BISHOP, "", "unreadable"},
    {BISHOP, "Nf9", "unreadable"},
    {BISHOP, "resign", "unreadable"},
};

class ParseTable : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTable, FindsTheMoveOrSaysWhyNot) {
  const ParseCase& c = GetParam();
  Bughouse bh;
  bh.set_position(BOARD_A, c.fen);
  bh.load(BOARD_A);
  const int n = legal_moves(legal);
  int index = -1;
  const ParseResult r = parse_move(c.text, legal, n, &index);
  const std::string got = r == ParseResult::ok ? coord_text(legal[index]) : parse_result_text(r);
  EXPECT_EQ(got, c.expect) << c.fen << " : " << c.text;
}

INSTANTIATE_TEST_SUITE_P(Texts, ParseTable, ::testing::ValuesIn(PARSE_CASES));

struct SanCase {
  const char* fen;
  const char* coord;
  const char* san;
};

const SanCase SAN_CASES[] = {
    {QUEENS, "a4d4", "Qa4d4"},
    {QUEENS, "a1d4", "Q1d4"},
    {QUEENS, "h4d4", "Qhd4"},
    {QUEENS, "a4a8", "Qa8+"},
    {PROMOTE, "a7b8r", "axb8=R+"},
    {PROMOTE, "a7a8q", "a8=Q"},
    {DROPS_B, "N@f6", "N@f6"},
    {CASTLE, "e1c1", "O-O-O"},
    {EN_PASSANT, "e5d6", "exd6"},
    // Back-rank check: "#" with an empty hand, "+" when a drop can block.
    {"6k1/5ppp/8/8/8/8/8/R3K3 w - -", "a1a8", "Ra8#"},
    {"6k1/5ppp/8/8/8/8/8/R3K3[n] w - -", "a1a8", "Ra8+"},
};

TEST(SanText, WritesFullDisambiguationAndMarks) {
  for (const SanCase& c : SAN_CASES) {
    Bughouse bh;
    bh.set_position(BOARD_A, c.fen);
    bh.load(BOARD_A);
    const int n = legal_moves(legal);
    int index = -1;
    ASSERT_EQ(parse_move(c.coord, legal, n, &index), ParseResult::ok) << c.coord;
    EXPECT_EQ(san_text(legal[index], legal, n), c.san) << c.fen;
  }
}

// Over many positions of random bughouse play with pieces in hand, the SAN
// and the coordinates written for every legal move read back as that move
// and no other, and "#" stands exactly where the side checked cannot move.
TEST(SanText, EveryLegalMoveReadsBack) {
  std::mt19937 rng(12345);
  Bughouse bh;
  Move replies[LEGAL_LIST_SIZE];
  int positions = 0;
  for (int game = 0; game < 30; ++game) {
    bh.reset();
    for (int p = 0; p < 80; ++p) {
      const int b = static_cast<int>(rng() % 2);
      bh.load(b);
      const int n = legal_moves(legal);
      if (n == 0) break;
      ++positions;
      for (int i = 0; i < n; ++i) {
        const std::string san = san_text(legal[i], legal, n);
        for (const std::string& text : {san, coord_text(legal[i])}) {
          int index = -1;
          ASSERT_EQ(parse_move(text, legal, n, &index), ParseResult::ok) << text;
          ASSERT_TRUE(legal[index] == legal[i]) << text;
        }
        Move one[1] = {legal[i]};
        make(one, 0);
        const bool check = in_check() != 0;
        const bool reply = legal_moves(replies) > 0;
        unmake(one, 0);
        const char last = san.back();
        EXPECT_EQ(last == '+', check && reply) << san;
        EXPECT_EQ(last == '#', check && !reply) << san;
      }
      bh.play(b, legal[rng() % static_cast<unsigned>(n)]);
    }
  }
  EXPECT_GT(positions, 1000);
}

}  // namespace
