#include "eval/nnue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "driver/strong_options.h"
#include "position/attack.h"
#include "position/makemove.h"
#include "search/search_support.h"
#include "search/strong_search.h"
#include "support/engine.h"

using namespace quarlo;

namespace {

// The position of a FEN with its hands, with no ghost pieces.
void set_up(const std::string& fen) {
  new_game(0);
  std::memset(pos.ghost_holding, 0, sizeof pos.ghost_holding);
  empty_hands();
  ASSERT_TRUE(set_board(fen.c_str())) << fen;
  ply = 0;
}

bool same(const NnueAccumulator& a, const NnueAccumulator& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

struct Seen {
  int drops = 0, captures = 0, promotions = 0, en_passant = 0, castles = 0, nulls = 0, holdings = 0, checks = 0;
};

// A random line from the current position, made and unmade as the strong
// search does, the accumulator compared with a refresh at every node, on
// the way down and on the way back.
void walk(std::mt19937& rng, int depth, Seen& seen) {
  NnueAccumulator fresh;
  nnue_refresh(fresh);
  ASSERT_TRUE(same(nnue_current(), fresh)) << "ply " << ply;
  ++seen.checks;
  if (depth == 0 || ply >= MAX_PLY - 1) return;
  if (rng() % 16 == 0 && !in_check()) {
    // A null move: the side to move passes.
    pos.white_to_move ^= 1;
    ++ply;
    nnue_push_null();
    ++seen.nulls;
    walk(rng, depth - 1, seen);
    --ply;
    pos.white_to_move ^= 1;
  } else {
    std::vector<Move> list(MAX_MOVES);
    gen_all(list.data());
    const int count = numb_moves;
    std::vector<int> legal;
    for (int i = 0; i < count; ++i) {
      make(list.data(), i);
      if (check_legal(list.data(), i)) legal.push_back(i);
      unmake(list.data(), i);
    }
    if (legal.empty()) return;
    // Lean towards the rarer kinds of move, so that each comes up often.
    int i = legal[rng() % legal.size()];
    for (int tries = 0; tries < 3; ++tries) {
      const Move& m = list[i];
      if (m.from_square == 0 || m.captured_piece != empty_square || m.promoted_piece || m.ep_flag || m.castle_flag)
        break;
      i = legal[rng() % legal.size()];
    }
    const Move m = list[i];
    const int32_t hand_before = m.from_square == 0 ? pos.holding[side_of(m.promoted_piece)][m.promoted_piece] : 0;
    if (m.from_square == 0) ++seen.drops;
    else if (m.ep_flag) ++seen.en_passant;
    else if (m.captured_piece != empty_square) ++seen.captures;
    if (m.from_square != 0 && m.promoted_piece) ++seen.promotions;
    if (m.castle_flag) ++seen.castles;
    make(list.data(), i);
    nnue_push_move(m, hand_before);
    walk(rng, depth - 1, seen);
    unmake(list.data(), i);
  }
  NnueAccumulator back;
  nnue_refresh(back);
  ASSERT_TRUE(same(nnue_current(), back)) << "after the undo, ply " << ply;
}

const char* const WALK_POSITIONS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[] w KQkq - 0 1",
    "r3k2r/pPpp1ppp/8/3Pp3/8/8/PpPP1PPP/R3K2R[PPNBRQppnbrq] w KQkq e6 0 1",
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R[PNpb] w KQ - 0 1",
    "4k3/1P4P1/8/2pP4/8/8/1p4p1/4K3[PPPPPPPPPPNNNNNppppppppppbbbbb] w - c6 0 1",
    "r3k2r/8/8/8/8/8/8/R3K2R[QQQQQRRRRRqqqqqrrrrr] b KQkq - 0 1",
};

}  // namespace

// Moves, drops, captures, promotions, en passant, castling, null moves and
// their undoing, and hands changed from outside between the lines: the
// accumulator the search keeps is always the one a refresh computes.
TEST(Nnue, IncrementalAccumulatorEqualsARefresh) {
  std::mt19937 rng(20270105);
  Seen seen;
  const char* holdings[] = {"holding [] []", "holding [PPNQ] [bbr]", "holding [PPPPPPPPPPP] [nnnnnn]",
                            "holding [R] [PQ]"};
  for (const char* fen : WALK_POSITIONS) {
    SCOPED_TRACE(fen);
    set_up(fen);
    for (int line = 0; line < 60; ++line) {
      if (line % 10 == 9) {
        // A "holding" line between searches, now and then with a ghost
        // piece: the root begins afresh.
        pos.ghost_holding[0][white_pawn] = static_cast<int32_t>(rng() % 2);
        pos.ghost_holding[1][black_knight] = static_cast<int32_t>(rng() % 2);
        parse_holding(holdings[rng() % 4]);
        ++seen.holdings;
      }
      ply = 1;
      nnue_root();
      walk(rng, 12, seen);
      if (HasFatalFailure()) return;
    }
  }
  EXPECT_GT(seen.drops, 50);
  EXPECT_GT(seen.captures, 50);
  EXPECT_GT(seen.promotions, 10);
  EXPECT_GT(seen.en_passant, 0);
  EXPECT_GT(seen.castles, 0);
  EXPECT_GT(seen.nulls, 10);
  EXPECT_GT(seen.holdings, 0);
  EXPECT_GT(seen.checks, 1000);
}

// The strong search with the network: at every evaluation of its tree the
// accumulator it kept through its own moves, drops, captures and null moves
// is the one a refresh computes, and the network, not the hand-written
// evaluation, shapes the tree.
TEST(Nnue, TheStrongSearchKeepsTheAccumulatorRight) {
  struct Case {
    const char* fen;
    const char* holding;
  };
  const Case cases[] = {
      {"r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ -", "holding [PN] [pb]"},
      {"r3k2r/pPpp1ppp/8/3Pp3/8/8/PpPP1PPP/R3K2R w KQkq e6", "holding [PPNBRQ] [ppnbrq]"},
      {"4k3/1P4P1/8/2pP4/8/8/1p4p1/4K3 w - c6", "holding [PPPN] [ppb]"},
  };
  nnue_load_default();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    SearchInput in;
    in.strong = 1;
    search_position(c.fen, c.holding);
    strong_search_reset();
    output_capture_begin();
    search_fixed_depth(6, in);
    output_capture_end();
    const int64_t hand_nodes = search_counters.nodes;
    nnue_enabled = nnue_verify = true;
    nnue_mismatches = 0;
    search_position(c.fen, c.holding);
    strong_search_reset();
    output_capture_begin();
    search_fixed_depth(6, in);
    output_capture_end();
    nnue_enabled = nnue_verify = false;
    EXPECT_EQ(nnue_mismatches, 0);
    EXPECT_GT(search_counters.nodes, 1000);
    EXPECT_NE(search_counters.nodes, hand_nodes);
  }
}

// Hand inputs count the pieces in hand up to a cap; beyond it more of a
// kind adds nothing, and a ghost piece counts for nothing.
TEST(Nnue, HandInputsCountThePiecesReallyInHandUpToACap) {
  EXPECT_EQ(nnue_hand_input(0, white_pawn, 0), -1);
  EXPECT_EQ(nnue_hand_input(0, white_pawn, 9), -1);
  EXPECT_EQ(nnue_hand_input(0, white_queen, 5), -1);
  EXPECT_EQ(nnue_hand_input(0, white_pawn, 1), NNUE_PIECE_INPUTS);
  // Each side sees its own pieces first: White's pawn for White is Black's for Black.
  EXPECT_EQ(nnue_hand_input(0, white_knight, 2), nnue_hand_input(1, black_knight, 2));
  EXPECT_EQ(nnue_piece_input(0, white_king, 4), nnue_piece_input(1, black_king, 60));
  set_up("4k3/8/8/8/8/8/8/4K3[PPPPPPPP] w - - 0 1");
  const int32_t eight = nnue_evaluate_fresh();
  set_up("4k3/8/8/8/8/8/8/4K3[PPPPPPPPPPPP] w - - 0 1");
  EXPECT_EQ(nnue_evaluate_fresh(), eight);
  // A ghost piece is no piece in hand for the network.
  set_up("4k3/8/8/8/8/8/8/4K3[PPPPPPPP] w - - 0 1");
  pos.ghost_holding[1][black_queen] = 1;
  parse_holding("holding [PPPPPPPP] []");
  EXPECT_EQ(pos.holding[1][black_queen], 1);
  EXPECT_EQ(nnue_evaluate_fresh(), eight);
}

// A file that is not a whole network of this engine's shape is refused
// with a message that says why, and the network in use stays.
TEST(Nnue, RefusesABadWeightsFile) {
  nnue_load_default();
  set_up(WALK_POSITIONS[2]);
  const int32_t before = nnue_evaluate_fresh();
  const std::vector<uint8_t> good(nnue_default_data, nnue_default_data + nnue_default_size);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    std::string message;
  };
  // The built-in file's size, whichever version it is of.
  const std::string size = std::to_string(good.size());
  std::vector<Case> cases;
  cases.push_back({"empty", {}, "not a Quarlo network file"});
  auto changed = [&](size_t at, uint8_t value) {
    std::vector<uint8_t> b = good;
    b[at] = value;
    return b;
  };
  cases.push_back({"magic", changed(0, 'X'), "not a Quarlo network file"});
  cases.push_back({"version", changed(8, 9), "network file of version 9, this engine reads versions 1 to 2"});
  cases.push_back({"version 0", changed(8, 0), "network file of version 0"});
  cases.push_back({"hidden", changed(17, 0), "network of 816 inputs and 0 hidden, this engine has 816 and 256"});
  cases.push_back({"truncated", std::vector<uint8_t>(good.begin(), good.end() - 100), "bytes, " + size + " expected"});
  std::vector<uint8_t> longer = good;
  longer.push_back(0);
  cases.push_back({"longer", longer, "network file of " + std::to_string(good.size() + 1) + " bytes"});
  cases.push_back({"damaged", changed(5000, static_cast<uint8_t>(good[5000] ^ 0x40)), "damaged (checksum)"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    EXPECT_FALSE(nnue_load_bytes(c.bytes.data(), c.bytes.size(), &error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    EXPECT_EQ(nnue_evaluate_fresh(), before);
  }

  // From a file: the path is named; the driver then falls back to the
  // built-in network and says so.
  const std::string dir = testing::TempDir();
  const std::string bad = dir + "/bad.nnue";
  std::ofstream(bad, std::ios::binary).write(reinterpret_cast<const char*>(good.data()), 1000);
  std::string error;
  EXPECT_FALSE(nnue_load_file(bad.c_str(), &error));
  EXPECT_EQ(error, bad + ": network file of 1000 bytes, " + size + " expected");
  EXPECT_FALSE(nnue_load_file((dir + "/missing.nnue").c_str(), &error));
  EXPECT_EQ(error, "cannot open network file " + dir + "/missing.nnue");
  output_capture_begin();
  strong_load_network((dir + "/missing.nnue").c_str());
  const std::string said = output_capture_end();
  EXPECT_EQ(said, "Error (network file): cannot open network file " + dir +
                      "/missing.nnue; the built-in network is used\n");
  EXPECT_EQ(nnue_source(), "built-in");
  EXPECT_EQ(nnue_evaluate_fresh(), before);

  // A whole file loads and is named.
  const std::string whole = dir + "/whole.nnue";
  std::ofstream(whole, std::ios::binary).write(reinterpret_cast<const char*>(good.data()), good.size());
  EXPECT_TRUE(nnue_load_file(whole.c_str(), &error)) << error;
  EXPECT_EQ(nnue_source(), whole);
  EXPECT_EQ(nnue_evaluate_fresh(), before);
  nnue_load_default();
}

namespace {

uint32_t fnv1a(const std::vector<uint8_t>& b) {
  uint32_t h = 2166136261u;
  for (uint8_t x : b) h = (h ^ x) * 16777619u;
  return h;
}

void put_u32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A file of version 2 of the given kind whose weights are all zero: its
// output is 0 in every position.
std::vector<uint8_t> zero_network(uint32_t kind) {
  std::vector<uint8_t> b(nnue_default_data, nnue_default_data + 32);
  b[8] = 2;
  put_u32(b, kind);
  const size_t weights = 2 * (static_cast<size_t>(NNUE_INPUTS) * NNUE_HIDDEN + NNUE_HIDDEN + 2 * NNUE_HIDDEN) + 4;
  b.resize(b.size() + weights, 0);
  put_u32(b, fnv1a(b));
  return b;
}

int64_t strong_nodes(const char* fen, const char* holding) {
  SearchInput in;
  in.strong = 1;
  search_position(fen, holding);
  strong_search_reset();
  output_capture_begin();
  search_fixed_depth(6, in);
  output_capture_end();
  return search_counters.nodes;
}

}  // namespace

// A network of the kind "correction" is added to the hand-written
// evaluation: one that adds nothing leaves the strong search's tree as the
// hand-written evaluation makes it, while the same weights as the whole
// evaluation (a score of 0 everywhere) change it. An unknown kind is refused.
TEST(Nnue, ACorrectionIsAddedToTheHandWrittenEvaluation) {
  const char* fen = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ -";
  const char* holding = "holding [PN] [pb]";
  const int64_t hand = strong_nodes(fen, holding);
  std::string error;
  for (uint32_t kind : {NNUE_KIND_CORRECTION, NNUE_KIND_EVALUATION}) {
    SCOPED_TRACE(kind);
    const std::vector<uint8_t> b = zero_network(kind);
    ASSERT_TRUE(nnue_load_bytes(b.data(), b.size(), &error)) << error;
    EXPECT_EQ(nnue_is_correction(), kind == NNUE_KIND_CORRECTION);
    nnue_enabled = true;
    const int64_t net = strong_nodes(fen, holding);
    nnue_enabled = false;
    if (kind == NNUE_KIND_CORRECTION) EXPECT_EQ(net, hand);
    else EXPECT_NE(net, hand);
  }
  const std::vector<uint8_t> b = zero_network(7);
  EXPECT_FALSE(nnue_load_bytes(b.data(), b.size(), &error));
  EXPECT_EQ(error, "network file of kind 7, this engine knows kinds 0 and 1");
  // Loading the built-in network takes its kind as well.
  nnue_load_default();
  EXPECT_EQ(nnue_is_correction(), nnue_default_data[8] >= 2 && nnue_default_data[32] == NNUE_KIND_CORRECTION);
}

// The engine's integer network against the float network it was made from,
// on the positions the trainer wrote beside it (FEN, the float score). Both
// files can be given in the environment (QUARLO_NET_FILE and
// QUARLO_NET_CHECK) to check a network just trained.
TEST(Nnue, ScoresAsTheTrainingModelDid) {
  const char* net_file = std::getenv("QUARLO_NET_FILE");
  const char* check_env = std::getenv("QUARLO_NET_CHECK");
  const std::string check = check_env ? check_env : std::string(QUARLO_SOURCE_DIR) + "/net/default.check";
  if (net_file) {
    std::string error;
    ASSERT_TRUE(nnue_load_file(net_file, &error)) << error;
  } else {
    nnue_load_default();
  }
  std::ifstream in(check);
  ASSERT_TRUE(in) << check;
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const size_t tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos) << line;
    const std::string fen = line.substr(0, tab);
    const double expected = std::strtod(line.c_str() + tab + 1, nullptr);
    set_up(fen);
    const double got = nnue_evaluate_fresh();
    // Weights rounded to 1/511 and 1/1024, the score to a centipawn: on
    // scored positions 2 cp on average, 6 cp at the 99th percentile, 9 at
    // the most measured.
    const double tolerance = 10 + 0.01 * std::fabs(expected);
    EXPECT_NEAR(got, expected, tolerance) << fen;
    ++n;
  }
  EXPECT_GE(n, 10);
  nnue_load_default();
}
