// The mate prover: verdicts, lines, announcements, limits and the tree rules.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "driver/commands.h"
#include "driver/config.h"
#include "platform/input.h"
#include "position/attack.h"
#include "position/makemove.h"
#include "position/movegen.h"
#include "position/notation.h"
#include "position/position_checks.h"
#include "proof/pn_tree.h"
#include "proof/proof_state.h"
#include "proof/prove.h"
#include "support/engine.h"

using namespace quarlo;

namespace {

// The prover takes its modes, limits and capacity from globals, so each test starts from known
// values and hands them back afterwards. forced_win_announced is cleared only in SetUp, not in
// run, so two runs within one test share it.
class Prover : public ::testing::Test {
 protected:
  void SetUp() override {
    new_game(0);
    modes.xboard_on = 0;
    modes.post_on = 0;
    game_state = game_on;
    forced_win_announced = 0;
    proof_node_capacity = DEFAULT_PROOF_NODE_CAPACITY;
    proof_time_limit = 0;
  }
  void TearDown() override {
    modes.xboard_on = 0;
    modes.post_on = 0;
    proof_node_capacity = DEFAULT_PROOF_NODE_CAPACITY;
    input_use_text("");
  }
  // Prove on fen with a limit in centiseconds; the printed text.
  std::string run(const char* fen, int64_t limit) {
    // The position is set before the snapshot, so the comparison covers only what prove_position
    // does. It is an EXPECT, so the printed text still reaches the caller when it fails.
    set_position(fen);
    proof_time_limit = limit;
    const Snapshot before = Snapshot::take();
    output_capture_begin();
    prove_position();
    std::string text = output_capture_end();
    EXPECT_TRUE(before == Snapshot::take()) << "the prover changed the position";
    return text;
  }
};

// Mate in one for White, with empty hands so that nothing can be dropped in between.
constexpr const char* MATE_IN_ONE = "6k1/5ppp/8/8/8/8/8/R5K1[] w - -";
// The rook on a1 has 12 moves (seven up the file, five along the rank) and the king 5, which makes
// S: 17; the root added gives N: 18. Proof 0 means won.
constexpr const char* MATE_IN_ONE_REPORT = "P: 0 D: 100000000 N: 18 S: 17 Mem: 0.00M Iters: 1\n";

// A limit of 0 is enough here because the very first iteration proves the root.
TEST_F(Prover, MateInOneIsWonWithAOneMoveLine) {
  EXPECT_EQ(run(MATE_IN_ONE, 0), std::string(MATE_IN_ONE_REPORT) + "This position is WON.\nPV: a1a8 \n");
}

TEST_F(Prover, ForcedWinIsKibitzedOncePerGame) {
  modes.xboard_on = 1;
  modes.post_on = 1;
  const std::string whisper = "tellics whisper proof 0, disproof 100000000, 18 nodes, 1 iters, highest depth 0\n";
  const std::string verdict = std::string(MATE_IN_ONE_REPORT) + whisper + "This position is WON.\nPV: a1a8 ";
  EXPECT_EQ(run(MATE_IN_ONE, 0), verdict + "\ntellics kibitz Forced win in 1 moves.\n\n");
  // The second run finds forced_win_announced set and leaves out only the kibitz; whisper and
  // verdict stay.
  EXPECT_EQ(run(MATE_IN_ONE, 0), verdict + "\n");
  output_capture_begin();
  // cmd_new clears the flag, so the next win is announced again. Its own output is captured and
  // dropped, so that it stays out of the comparison.
  cmd_new("new");
  output_capture_end();
  EXPECT_EQ(run(MATE_IN_ONE, 0), verdict + "\ntellics kibitz Forced win in 1 moves.\n\n");
}

// Whisper and kibitz need both modes at once. The flag must stay 0 when nothing was sent, or a
// later win in the same game would go unannounced.
TEST_F(Prover, NoAnnouncementsWithoutPostOrOutsideXboard) {
  modes.xboard_on = 1;
  EXPECT_EQ(run(MATE_IN_ONE, 0), std::string(MATE_IN_ONE_REPORT) + "This position is WON.\nPV: a1a8 \n");
  EXPECT_EQ(forced_win_announced, 0);
  modes.xboard_on = 0;
  modes.post_on = 1;
  EXPECT_EQ(run(MATE_IN_ONE, 0), std::string(MATE_IN_ONE_REPORT) + "This position is WON.\nPV: a1a8 \n");
  EXPECT_EQ(forced_win_announced, 0);
}

// A root that is already mated prints nothing at all, not even the statistics; the result shows
// only in game_state, 3 when White has mated and 2 when Black has.
TEST_F(Prover, CheckmatedSideToMoveSetsTheGameStateSilently) {
  struct Case {
    const char* fen;
    int32_t state;
  } cases[] = {
      {"R5k1/5ppp/8/8/8/8/8/6K1[] b - -", 3},  // Black is mated: White has mated
      {"6k1/8/8/8/8/8/5PPP/r5K1[] w - -", 2},
  };
  for (const Case& c : cases) {
    game_state = game_on;
    EXPECT_EQ(run(c.fen, 100), "") << c.fen;
    EXPECT_EQ(game_state, c.state) << c.fen;
  }
}

// First iteration: three king moves, of which only Ka2 is legal. Second: Black's 14 rook moves and
// 8 king moves after it, among them Ra8 mate. That is 3 + 22 = 25 generated, and 26 nodes with the
// root.
TEST_F(Prover, LostWhenEveryMoveAllowsMate) {
  // The king's only move walks into a rook mate.
  EXPECT_EQ(run("7r/8/8/8/8/8/2k5/K7[] w - -", 100),
            "P: 100000000 D: 0 N: 26 S: 25 Mem: 0.00M Iters: 2\nThis position is LOST.\n");
}

TEST_F(Prover, StalemateStaysUnknownUntilTheLimit) {
  const std::string text = run("k7/2Q5/1K6/8/8/8/8/8[] b - -", 0);
  int proof = 0, disproof = 0, nodes = 0, used = 0;
  long long generated = 0, iterations = 0;
  double mem = 0;
  // %n stores how many characters were consumed and does not count as a conversion, hence 6 for
  // seven arguments. The text from that point on is the verdict.
  ASSERT_EQ(std::sscanf(text.c_str(), "P: %d D: %d N: %d S: %lld Mem: %lfM Iters: %lld\n%n", &proof, &disproof,
                        &nodes, &generated, &mem, &iterations, &used),
            6)
      << text;
  EXPECT_EQ(text.substr(static_cast<size_t>(used)), "This position is UNKNOWN.\n");
  EXPECT_EQ(proof, PN_UNKNOWN);
  EXPECT_EQ(disproof, PN_UNKNOWN);
  // With a limit of 0 the search still runs 128 iterations, and it ends on a multiple of 128: the
  // limit takes effect only at those steps.
  EXPECT_GE(iterations, 128);
  EXPECT_EQ(iterations % 128, 0);
  // Every iteration expands the root again: three king moves, none legal.
  EXPECT_EQ(generated, 3 * iterations);
  // The count grows by three with every iteration, although none of these moves becomes a child of
  // the root.
  EXPECT_EQ(nodes, 1 + generated);
}

// Play a printed line from the current position; true when every move is
// legal and the side to move is then checkmated.
bool line_ends_in_mate(const std::vector<std::string>& moves) {
  int made = 0;
  bool ok = true;
  for (const std::string& text : moves) {
    Move m;
    // Each move has to be played before the next text is looked up, because find_move reads it in
    // the current position.
    if (!find_move(text.c_str(), &m) || !record_move(m, text.c_str())) {
      ok = false;
      break;
    }
    // Counts only the moves really recorded, so the loop at the end takes back exactly those, also
    // when a later move of the line was refused.
    ++made;
  }
  bool mated = false;
  // No legal move without check would be stalemate, so the check is asked for first.
  if (ok && in_check()) {
    Move list[MAX_MOVES];
    gen(list);
    const int n = numb_moves;
    mated = true;
    for (int i = 0; i < n && mated; ++i) {
      make(list, i);
      if (check_legal(list, i)) mated = false;
      unmake(list, i);
    }
  }
  while (made-- > 0) take_back_ply();
  return mated;
}

std::vector<std::string> pv_of(const std::string& text) {
  std::vector<std::string> moves;
  size_t at = text.find("PV: ");
  // Text without a PV gives an empty list. The line ends in a blank ("PV: a1a8 \n"), and the q > p
  // test below keeps that from adding an empty move.
  if (at == std::string::npos) return moves;
  size_t end = text.find('\n', at);
  std::string rest = text.substr(at + 4, end - at - 4);
  size_t p = 0;
  while (p < rest.size()) {
    size_t q = rest.find(' ', p);
    if (q == std::string::npos) q = rest.size();
    if (q > p) moves.push_back(rest.substr(p, q - p));
    p = q + 1;
  }
  return moves;
}

TEST_F(Prover, MateWithDropsIsProvedAlongAMatingLine) {
  // White has only the king on the board: every mate needs drops.
  modes.xboard_on = 1;
  modes.post_on = 1;
  const std::string text = run("6k1/5p1p/6p1/8/8/8/8/K7[QB] w - -", 3000);
  ASSERT_NE(text.find("This position is WON.\n"), std::string::npos) << text;
  const std::vector<std::string> line = pv_of(text);
  // A mating line ends with the winner's move, so 3 to 5 plies mean mate in two or three.
  ASSERT_GE(line.size(), 3u);
  ASSERT_LE(line.size(), 5u);
  EXPECT_NE(line[0].find('@'), std::string::npos);
  EXPECT_TRUE(line_ends_in_mate(line)) << text;
  // Plies to moves, rounded up: 3 plies give 2 moves, 5 plies give 3.
  const std::string kibitz = "\ntellics kibitz Forced win in " + std::to_string((line.size() + 1) / 2) + " moves.\n\n";
  EXPECT_EQ(text.substr(text.size() - kibitz.size()), kibitz);
}

// Bare kings with empty hands can never mate, so nothing but the limit can end this run. The
// waiting command must still be there afterwards.
TEST_F(Prover, TimeLimitStopsTheSearchEvenWithInputWaiting) {
  input_use_text("force\n");
  const std::string text = run("4k3/8/8/8/8/8/8/4K3[] w - -", 0);
  EXPECT_NE(text.find("This position is UNKNOWN.\n"), std::string::npos) << text;
  char line[LINE_KEEP + 1];
  ASSERT_TRUE(read_line(line));
  EXPECT_STREQ(line, "force");  // left for the command loop
}

// The answer is read from the same input as the commands; "1" second is stored as 100
// centiseconds.
TEST_F(Prover, ProveCommandAsksForTheTime) {
  input_use_text("1\n");
  set_position(MATE_IN_ONE);
  output_capture_begin();
  cmd_prove("prove");
  std::string want = "\nMax time to search (s): \n";
  want += MATE_IN_ONE_REPORT;
  want += "This position is WON.\nPV: a1a8 \n";
  EXPECT_EQ(output_capture_end(), want);
  EXPECT_EQ(proof_time_limit, 100);
}

// Only the leading number counts and the rest of the text is ignored. No number, a negative one or
// nan all give 0, and a huge one is cut to 1000000000.
TEST(ProveAnswer, LeadingNumberInSecondsBecomesCentiseconds) {
  struct Case {
    const char* text;
    int64_t centis;
  } cases[] = {{"5", 500}, {" 7 seconds", 700}, {"0.5", 50}, {"", 0}, {"soon", 0},
               {"-3", 0},  {"nan", 0},          {"1e99", 1000000000}};
  for (const Case& c : cases) EXPECT_EQ(answer_to_centis(c.text), c.centis) << c.text;
}

TEST_F(Prover, CapacityOutOfRangeGivesAMessageAndNoSearch) {
  // 10000 and 97612893 lie just outside the two ends of the accepted range; zero and a negative
  // value must be refused in the same way.
  for (int32_t capacity : {10000, 0, -1, 97612893}) {
    proof_node_capacity = capacity;
    game_state = game_on;
    // The side to move is mated: a search would set the game state.
    const std::string text = run("R5k1/5ppp/8/8/8/8/8/6K1[] b - -", 100);
    EXPECT_EQ(text, "Proof search not started: proof_node_capacity " + std::to_string(capacity) +
                        " is outside 10001..97612892.\n");
    EXPECT_EQ(game_state, 0);
  }
}

TEST_F(Prover, PositionWithoutBothKingsIsRefused) {
  // Such boards only come from placing pieces one by one.
  const int32_t a1 = sq(0, 0), b1 = sq(1, 0), a8 = sq(0, 7);
  // In turn: no black king, no white king, two white kings.
  struct Case {
    int32_t square, code;
  } cases[] = {{a8, empty_square}, {a1, empty_square}, {b1, white_king}};
  for (const Case& c : cases) {
    // Set again for every case, so that the change made by the case before is gone.
    set_position("k7/8/8/8/8/8/8/K7[Q] w - -");
    pos.board[c.square] = c.code;
    // Writing to the board directly leaves the piece list and the hash stale; both are rebuilt so
    // that only the kings are wrong.
    rebuild_piece_list();
    pos.hash = compute_hash();
    output_capture_begin();
    prove_position();
    EXPECT_EQ(output_capture_end(), "Proof search not started: the position needs one king of each colour.\n");
  }
}

TEST_F(Prover, MemoryStopKeepsTheReserve) {
  proof_node_capacity = 12000;
  const std::string text = run("r1bqkb1r/pppp1ppp/2n2n2/4p3/4P3/2N2N2/PPPP1PPP/R1BQKB1R[Nn] w KQkq -", 60000);
  EXPECT_NE(text.find("This position is UNKNOWN.\n"), std::string::npos) << text;
  // Use at or above the limit shows that memory and not the time ended the search. The next line
  // checks that the expansion crossing the limit still fitted into the full capacity.
  EXPECT_GE(proof_arena_used, proof_arena_limit);
  EXPECT_LE(proof_arena_used, 12000u * PROOF_NODE_BYTES);
}

// Legal moves of the side to move.
int legal_moves() {
  Move list[MAX_MOVES];
  gen(list);
  const int n = numb_moves;
  int legal = 0;
  for (int i = 0; i < n; ++i) {
    make(list, i);
    if (check_legal(list, i)) ++legal;
    unmake(list, i);
  }
  return legal;
}

// One queen, rook, bishop and knight can each be dropped on 62 squares, 248 in all, and the king
// has 3 moves; the pawn's drops carry the total past 255, where a count kept in one byte would
// wrap.
TEST_F(Prover, NodeWithMoreThan255ChildrenKeepsThemAll) {
  set_position("k7/8/8/8/8/8/8/7K[QRBNP] w - -");
  const int legal = legal_moves();
  ASSERT_GT(legal, 255);
  ASSERT_TRUE(proof_tree_begin());
  proof_iterate();
  const ProofNode& root = proof_node(PROOF_ROOT);
  EXPECT_TRUE(root.expanded);
  EXPECT_EQ(root.child_count, legal);
  // The root's disproof adds up every child, the last one included.
  int32_t sum = 0;
  // White is to move and trying to win, so refuting the root means refuting every child: its
  // disproof is the sum of theirs. A lost child would make the sum differ.
  for (int k = 0; k < root.child_count; ++k) sum += proof_node(proof_child(root, k)).disproof;
  EXPECT_EQ(root.disproof, sum);
  proof_tree_end();
}

// At the limit, repeated iterations must neither expand the root nor touch the arena nor move its
// numbers; one ply earlier the root is expanded as usual.
TEST_F(Prover, NodeAtThePlyLimitStaysALeaf) {
  set_position("4k3/8/8/8/8/8/8/R3K3[] w - -");
  for (int start : {PROOF_PLY_LIMIT, PROOF_PLY_LIMIT - 1}) {
    ASSERT_TRUE(proof_tree_begin());
    ply = start;  // as if the walk had come this deep
    // The reference is taken before iterating and read afterwards, which relies on the root
    // staying where it is while the tree grows.
    const ProofNode& root = proof_node(PROOF_ROOT);
    proof_iterate();
    const int32_t proof = root.proof, disproof = root.disproof;
    proof_iterate();
    EXPECT_EQ(ply, start);
    if (start == PROOF_PLY_LIMIT) {
      EXPECT_FALSE(root.expanded);
      EXPECT_EQ(proof_arena_used, 0u);
      EXPECT_EQ(root.proof, proof);
      EXPECT_EQ(root.disproof, disproof);
    } else {
      EXPECT_TRUE(root.expanded);  // its children sit at the limit
      EXPECT_GT(proof_arena_used, 0u);
    }
    proof_tree_end();
  }
}

// Walk the whole tree; for every open leaf compare its numbers with what
// the repetition rule asks. Counts the leaves that repeat a position above.
void check_leaves(uint32_t offset, std::vector<uint32_t>& keys, int& repeats, int& others) {
  const ProofNode& n = proof_node(offset);
  if (!n.expanded) {
    // Leaves with any other value are already settled and the repetition rule does not apply to
    // them.
    if (n.value != PN_OPEN) return;
    bool repeat = false;
    for (uint32_t k : keys) repeat = repeat || k == pos.hash;
    if (repeat) {
      ++repeats;
      EXPECT_EQ(n.proof, PN_UNKNOWN);
      EXPECT_EQ(n.disproof, PN_UNKNOWN);
    } else {
      ++others;
      EXPECT_LT(n.proof, PN_UNKNOWN);
    }
    return;
  }
  // keys holds the hashes of the expanded nodes from the root down to here. The caller must have
  // the root's position on the board, since pos is moved along with the walk.
  keys.push_back(pos.hash);
  for (int k = 0; k < n.child_count; ++k) {
    const uint32_t c = proof_child(n, k);
    // The child's single move is passed as a list of length one, hence index 0.
    make(&proof_node(c).move, 0);
    check_leaves(c, keys, repeats, others);
    unmake(&proof_node(c).move, 0);
  }
  // Removed again on the way up, so that a sibling's line is compared only with its own ancestors.
  keys.pop_back();
}

TEST_F(Prover, LinesReturningToAPositionOnThePathAreUnknown) {
  // Checks with the queen go round in circles; nothing mates soon.
  set_position("8/8/8/3k4/8/8/8/3QK3[] w - -");
  ASSERT_TRUE(proof_tree_begin());
  const ProofNode& root = proof_node(PROOF_ROOT);
  // Stops early if the root is decided; otherwise 3000 iterations grow a tree deep enough for
  // queen and kings to return to earlier squares.
  for (int i = 0; i < 3000 && root.proof != 0 && root.disproof != 0; ++i) proof_iterate();
  std::vector<uint32_t> keys;
  int repeats = 0, others = 0;
  check_leaves(PROOF_ROOT, keys, repeats, others);
  // Both kinds of leaf must occur, or the checks inside check_leaves would have tested nothing.
  EXPECT_GT(repeats, 0);
  EXPECT_GT(others, 0);
  proof_tree_end();
}

}  // namespace
