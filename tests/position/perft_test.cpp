// Perft: cumulative counts of legal move sequences (every level added up).
#include <gtest/gtest.h>

#include "diag/perft.h"
#include "support/engine.h"

using namespace quarlo;

namespace {

struct PerftCase {
  const char* name;
  const char* fen;      // nullptr: the new game's position and hands
  const char* hands;    // "holding" line, or nullptr to keep the new game's
  int engine_color;     // comp_color
  int depth;
  int64_t count;
};

// Standard-chess figures are public leaf counts added up over the levels,
// used only at depths where no promotion occurs.
const PerftCase CASES[] = {
    {"start with new-game pawn d1", nullptr, nullptr, 0, 1, 52},
    {"start with new-game pawn d2", nullptr, nullptr, 0, 2, 1082},
    {"start with new-game pawn d3", nullptr, nullptr, 0, 3, 35382},
    {"start with new-game pawn d4", nullptr, nullptr, 0, 4, 784671},
    {"start empty hands d1", nullptr, "holding [] []", 0, 1, 20},
    {"start empty hands d2", nullptr, "holding [] []", 0, 2, 420},
    {"start empty hands d3", nullptr, "holding [] []", 0, 3, 9322},
    {"start empty hands d4", nullptr, "holding [] []", 0, 4, 206603},
    // Castling both ways, pins, en passant available after double steps.
    {"kiwipete d1", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", "[] []", 0, 1, 48},
    {"kiwipete d2", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", "[] []", 0, 2, 2087},
    {"kiwipete d3", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", "[] []", 0, 3, 99949},
    // En passant with discovered checks along the rank (leaf counts 14, 191, 2812).
    {"rank pins d1", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -", "[] []", 0, 1, 14},
    {"rank pins d3", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -", "[] []", 0, 3, 3017},
    // Middlegame with castling and an en-passant square (leaf counts 46, 2079, 89890).
    {"middlegame d3", "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - -", "[] []", 0, 3, 92015},
    // Counted by hand. Knights in both hands: 3 king moves and 62 drops;
    // Black answers each with king moves and drops (none while in check).
    {"knights in both hands d2", "7k/8/8/8/8/8/8/K7 w - -", "[N] [n]", 0, 2, 4096},
    // A push-promotion far from the king is generated (queen, knight).
    {"push promotion d2", "4k3/P7/8/8/8/8/8/4K3 w - -", "[] []", 0, 2, 40},
    // The rook could take the king: the walk stops after the rook's moves.
    {"king capture d1", "R3k3/8/8/8/8/8/8/4K3 w - -", "[] []", 0, 1, 15},
    // f1 attacked: only the queen side castles; the king may take on f2.
    {"castling through attack d1", "4k3/8/8/8/8/8/5r2/R3K2R w KQ -", "[] []", 0, 1, 22},
};

class PerftTable : public ::testing::TestWithParam<PerftCase> {};

TEST_P(PerftTable, CumulativeCount) {
  const PerftCase& c = GetParam();
  new_game(c.engine_color);
  if (c.fen) set_position(c.fen);
  if (c.hands) parse_holding(c.hands);
  perft_nodes = 0;
  perft(c.depth);
  EXPECT_EQ(perft_nodes, c.count);
}

INSTANTIATE_TEST_SUITE_P(Positions, PerftTable, ::testing::ValuesIn(CASES),
                         [](const auto& info) {
                           std::string s = info.param.name;
                           for (char& ch : s)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return s;
                         });

}  // namespace
