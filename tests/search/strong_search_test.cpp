// The strong search from inside: its options change the tree and go back to
// their defaults, its table keeps mate distances and gives way by age and
// depth, and its picker rebuilds only moves that can be played.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "position/notation.h"
#include "search/strong_picker.h"
#include "search/strong_search.h"
#include "search/strong_tt.h"
#include "search/search_support.h"

namespace quarlo {
namespace {

constexpr const char* MIDDLEGAME = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ -";

int64_t strong_nodes(int depth) {
  search_position(MIDDLEGAME, "holding [PN] [pb]");
  SearchInput in;
  in.strong = 1;
  search_fixed_depth(depth, in);
  return search_counters.nodes;
}

StrongParam* find_param(const char* name) {
  int n;
  const StrongParam* p = strong_search_params(&n);
  for (int i = 0; i < n; ++i)
    if (std::string(p[i].name) == name) return const_cast<StrongParam*>(&p[i]);
  p = strong_eval_params(&n);
  for (int i = 0; i < n; ++i)
    if (std::string(p[i].name) == name) return const_cast<StrongParam*>(&p[i]);
  return nullptr;
}

TEST(StrongSearch, ItsParametersAreDistinctWithinTheirRanges) {
  int n;
  const StrongParam* p = strong_search_params(&n);
  ASSERT_GT(n, 10);
  std::set<std::string> names;
  for (int i = 0; i < n; ++i) {
    EXPECT_TRUE(names.insert(p[i].name).second) << p[i].name;
    EXPECT_EQ(std::string(p[i].name).rfind("search_", 0), 0u) << p[i].name;
    EXPECT_LE(p[i].min, p[i].default_value) << p[i].name;
    EXPECT_GE(p[i].max, p[i].default_value) << p[i].name;
    EXPECT_EQ(*p[i].value, p[i].default_value) << p[i].name;
  }
}

TEST(StrongSearch, AMarginChangesTheTreeAndTheDefaultsComeBack) {
  const int64_t before = strong_nodes(7);
  EXPECT_EQ(strong_nodes(7), before);  // repeatable
  for (const char* name : {"search_rfp_margin", "search_lmr_divisor_percent", "eval_board_value_knight"}) {
    StrongParam* p = find_param(name);
    ASSERT_NE(p, nullptr) << name;
    *p->value = p->default_value == p->max ? p->min : p->max;
    strong_eval_params_changed();
    EXPECT_NE(strong_nodes(7), before) << name;
    strong_search_reset_params();
    strong_eval_reset_params();
    strong_eval_params_changed();
    EXPECT_EQ(strong_nodes(7), before) << name;
  }
}

TEST(StrongTable, MateScoresKeepTheirDistanceAcrossPlies) {
  // A mate in 7 plies from the root, found at ply 3 (4 plies from there),
  // read back at ply 5: 2 plies from there.
  const int32_t mate_in_7 = INF - 7;
  const int32_t stored = strong_score_to_tt(mate_in_7, 3);
  EXPECT_EQ(strong_score_from_tt(stored, 3), mate_in_7);
  EXPECT_EQ(strong_score_from_tt(stored, 5), INF - 9);
  EXPECT_EQ(strong_score_from_tt(strong_score_to_tt(-mate_in_7, 3), 5), -(INF - 9));
  EXPECT_EQ(strong_score_from_tt(strong_score_to_tt(250, 3), 9), 250);
}

TEST(StrongTable, OldEntriesGiveWayFirstThenTheShallowest) {
  ASSERT_TRUE(strong_tt_ready());
  strong_tt_clear();
  // Keys of one bucket: the same low bits, other upper halves.
  auto key = [](uint64_t k) { return k << 32 | 0x1234u; };
  const int depths[4] = {5, 3, 7, 2};
  for (int k = 0; k < 4; ++k) strong_tt_store(key(k + 1), 100 + k, 10 * k, depths[k], STRONG_TT_EXACT);
  for (int k = 0; k < 4; ++k) ASSERT_NE(strong_tt_probe(key(k + 1)), nullptr) << k;
  // A fifth key of this search takes the shallowest entry's place.
  strong_tt_store(key(5), 105, 50, 4, STRONG_TT_LOWER);
  EXPECT_EQ(strong_tt_probe(key(4)), nullptr);
  ASSERT_NE(strong_tt_probe(key(5)), nullptr);
  EXPECT_EQ(strong_tt_probe(key(5))->move, 105u);
  // In a new search, the old entries go before the new shallow one.
  strong_tt_new_search();
  strong_tt_store(key(6), 106, 60, 1, STRONG_TT_UPPER);
  strong_tt_store(key(7), 107, 70, 1, STRONG_TT_UPPER);
  EXPECT_NE(strong_tt_probe(key(6)), nullptr);
  EXPECT_NE(strong_tt_probe(key(7)), nullptr);
  EXPECT_NE(strong_tt_probe(key(3)), nullptr);  // the deepest old entry stays longest
  strong_tt_clear();
}

// Every move the generator gives is rebuilt from its packed form, and moves
// of another position are refused unless they can be played here.
TEST(StrongPicker, RebuildsExactlyThePlayableMoves) {
  const std::pair<const char*, const char*> positions[] = {
      {MIDDLEGAME, "holding [PNBRQ] [pnbrq]"},
      {"r3k2r/pP3ppp/8/3pP3/8/8/P1P2PPP/R3K2R w KQkq d6", "holding [] []"},  // castling, en passant, promotions
      {"4k3/1P6/8/8/8/8/6p1/4K2R b K -", "holding [] [N]"},
  };
  for (const auto& [fen, hands] : positions) {
    search_position(fen, hands);
    static Move list[MAX_MOVES];
    gen_all(list);
    const int n = numb_moves;
    std::set<uint32_t> generated;
    for (int i = 0; i < n; ++i) {
      generated.insert(pack_move(list[i]));
      Move m;
      ASSERT_TRUE(strong_move_from_packed(pack_move(list[i]), &m)) << fen << " move " << i;
      EXPECT_TRUE(m == list[i]) << fen << " move " << i;
    }
    // Every square pair and piece: nothing outside the list is rebuilt.
    for (int from = 0; from < BOARD_SQUARES; ++from)
      for (int to = 0; to < BOARD_SQUARES; ++to)
        for (int promo : {0, 1, 2, 3, 4, 9, 10}) {
          const uint32_t packed = 1u << 24 | from | to << 8 | promo << 16;
          Move m;
          EXPECT_EQ(strong_move_from_packed(packed, &m), generated.count(packed) == 1)
              << fen << " from " << from << " to " << to << " promo " << promo;
        }
  }
}

// The exchange on a square: a pawn takes a defended knight and wins; a
// queen that takes a pawn defended by a pawn loses; a drop onto a square a
// pawn attacks loses the piece.
TEST(StrongPicker, TheExchangeTellsWinningFromLosing) {
  struct Case {
    const char* fen;
    const char* hands;
    const char* move;
    int32_t threshold;
    bool expected;
  };
  const Case cases[] = {
      {"4k3/8/4p3/3n4/4P3/8/8/4K3 w - -", "holding [] []", "e4d5", 0, true},
      {"4k3/8/4p3/3n4/4P3/8/8/4K3 w - -", "holding [] []", "e4d5", 250, false},
      {"4k3/8/2p5/3p4/8/8/8/3QK3 w - -", "holding [] []", "d1d5", 0, false},
      {"4k3/8/2p5/3p4/8/8/8/3QK3 w - -", "holding [] []", "d1d5", -900, true},
      {"4k3/8/2p5/8/8/8/8/4K3 w - -", "holding [N] []", "N@d5", 0, false},
      {"4k3/8/8/8/8/8/8/4K3 w - -", "holding [N] []", "N@d5", 0, true},
  };
  for (const Case& c : cases) {
    search_position(c.fen, c.hands);
    Move m;
    ASSERT_TRUE(find_move(c.move, &m)) << c.fen << " " << c.move;
    EXPECT_EQ(strong_see_ge(m, c.threshold), c.expected) << c.fen << " " << c.move << " " << c.threshold;
  }
}

}  // namespace
}  // namespace quarlo
