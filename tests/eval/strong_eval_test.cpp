#include "eval/strong_eval.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "support/engine.h"

using namespace quarlo;

namespace {

// A position and the hands ("[white][black]" letters), with no ghost pieces
// and nothing sent to the partner.
void set_up(const std::string& fen, const std::string& white_hand, const std::string& black_hand) {
  new_game(0);
  ASSERT_TRUE(set_board(fen.c_str())) << fen;
  std::memset(pos.ghost_holding, 0, sizeof pos.ghost_holding);
  const std::string holding = "holding [" + white_hand + "] [" + black_hand + "]";
  parse_holding(holding.c_str());
  pos.Material_outgoing = 0;
  ecache_reset();
}

int32_t white_score(const std::string& fen, const std::string& white_hand, const std::string& black_hand) {
  set_up(fen, white_hand, black_hand);
  return strong_eval_white();
}

std::string swap_case(std::string s) {
  for (char& c : s) c = std::isupper(static_cast<unsigned char>(c)) ? std::tolower(c) : std::toupper(c);
  return s;
}

// The same position with the colours exchanged: ranks in the other order,
// every piece of the other colour, the other side to move.
std::string mirror_fen(const std::string& fen) {
  std::vector<std::string> fields;
  for (size_t i = 0; i < fen.size();) {
    const size_t j = std::min(fen.find(' ', i), fen.size());
    fields.push_back(fen.substr(i, j - i));
    i = j + 1;
  }
  std::vector<std::string> ranks;
  for (size_t i = 0; i <= fields[0].size();) {
    const size_t j = std::min(fields[0].find('/', i), fields[0].size());
    ranks.push_back(fields[0].substr(i, j - i));
    i = j + 1;
  }
  std::string board;
  for (auto r = ranks.rbegin(); r != ranks.rend(); ++r) {
    if (!board.empty()) board += '/';
    board += swap_case(*r);
  }
  std::string out = board + (fields[1] == "w" ? " b" : " w");
  std::string castle = fields.size() > 2 ? fields[2] : "-";
  if (castle != "-") {
    castle = swap_case(castle);
    std::sort(castle.begin(), castle.end());  // upper case first
  }
  out += " " + castle;
  std::string ep = fields.size() > 3 ? fields[3] : "-";
  if (ep != "-") ep[1] = static_cast<char>('1' + '8' - ep[1]);
  return out + " " + ep;
}

struct HandPosition {
  const char* fen;
  const char* white_hand;
  const char* black_hand;
};

// Quiet games, attacks with drops on both sides, kings in the open and
// smothered, promoted ranks, en passant, big hands.
const HandPosition MIRROR_CASES[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "", ""},
    {"r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ -", "PN", "pb"},
    {"r1b2rk1/pp1nqppp/2p1pn2/3p4/2PP4/2NBPN2/PP3PPP/R2Q1RK1 w - -", "P", "np"},
    {"r2q1rk1/ppp2ppp/2np1n2/2b1p1B1/2B1P1b1/2NP1N2/PPP2PPP/R2Q1RK1 w - -", "BP", "p"},
    {"r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/3P1N2/PPP2PPP/RNBQK2R b KQkq -", "N", "PP"},
    {"rnb1kb1r/pp3ppp/4pn2/q1pp4/3P4/2P1PN2/PP1N1PPP/R1BQKB1R w KQkq -", "Q", "r"},
    {"6k1/5ppp/8/8/8/8/6PP/5RRK w - -", "", "n"},
    {"r4rk1/ppp2p1p/3p1Pp1/4p3/4P3/2N5/PPP2PPP/R4RK1 b - -", "QNB", "pp"},
    {"4k3/8/8/3q4/8/8/8/4K3 w - -", "RR", "nnb"},
    {"r3k2r/ppp2ppp/8/3pP3/8/8/PPP2PPP/R3K2R w KQkq d6", "PPPNNBRQ", "ppnbbrr"},
    {"2kr3r/ppp2ppp/2n5/8/1b6/2N5/PPP1QPPP/2KR3R b - -", "NN", "Q"},
    {"8/8/8/8/8/5k2/6q1/7K w - -", "", ""},
};

}  // namespace

TEST(StrongEval, ColourMirroredPositionScoresTheNegation) {
  for (const HandPosition& c : MIRROR_CASES) {
    const int32_t score = white_score(c.fen, c.white_hand, c.black_hand);
    const std::string mirrored = mirror_fen(c.fen);
    const int32_t back = white_score(mirrored, swap_case(c.black_hand), swap_case(c.white_hand));
    EXPECT_EQ(score, -back) << c.fen << " [" << c.white_hand << "][" << c.black_hand << "] / " << mirrored;
  }
}

TEST(StrongEval, CachedScoreIsTheSideToMovesViewWithTheTempo) {
  set_up("r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ -", "PN", "pb");
  const int32_t white = strong_eval_white();
  EXPECT_EQ(strong_eval(), white + strong_weights.tempo);
  EXPECT_EQ(strong_eval(), white + strong_weights.tempo);  // from the cache
  pos.white_to_move = 0;
  EXPECT_EQ(strong_eval(), -white + strong_weights.tempo);
}

// White's king on h1 boxed in by its own rook and pawns: a knight dropped on
// f2 mates. With a flight square (the h-pawn on h3) the same knight only
// checks.
TEST(StrongEval, AKnightInHandAgainstAKingWithNoFlightSquareCostsFarMore) {
  const char* boxed = "6k1/5ppp/8/8/8/8/6PP/6RK w - -";
  const char* flight = "6k1/5ppp/8/8/8/7P/6P1/6RK w - -";
  const int32_t boxed_loss = white_score(boxed, "", "") - white_score(boxed, "", "n");
  const int32_t flight_loss = white_score(flight, "", "") - white_score(flight, "", "n");
  const int32_t knight_in_hand = strong_weights.hand_bonus[1] + strong_piece_value(black_knight);
  EXPECT_GT(flight_loss, knight_in_hand);  // a drop check is a threat in any case
  EXPECT_GT(boxed_loss, flight_loss + 300);
  // Black's own king, as boxed in, costs it the same from the other side.
  EXPECT_EQ(white_score(mirror_fen(boxed), "N", "") - white_score(mirror_fen(boxed), "", ""), boxed_loss);
}

// The same queen for Black: in hand it can be dropped next to White's open
// king, on the board near the king it attacks it, in the corner it does
// neither.
TEST(StrongEval, AnAttackingQueenInHandOrNearTheKingCostsTheKingsSide) {
  const char* corner = "q3k3/pp3ppp/8/8/8/8/5PPP/4K3 w - -";
  const char* near = "4k3/pp3ppp/8/8/8/2q5/5PPP/4K3 w - -";
  const char* away = "4k3/pp3ppp/8/8/8/8/5PPP/4K3 w - -";
  const int32_t in_corner = white_score(corner, "", "");
  const int32_t in_hand = white_score(away, "", "q");
  const int32_t near_king = white_score(near, "", "");
  EXPECT_LT(in_hand, in_corner - 100);
  EXPECT_LT(near_king, in_corner - 100);
}

// A king under attack gets nothing from the pieces its side keeps in hand
// beyond their material.
TEST(StrongEval, HandBonusVanishesWhileTheOwnKingIsUnderAttack) {
  const char* attacked = "4k3/8/8/8/8/5n2/5qPP/7K w - -";
  const char* quiet = "4k3/8/8/8/8/8/5PPP/3Q1RK1 w - -";
  for (const char* fen : {attacked, quiet}) {
    set_up(fen, "", "");
    const int32_t without = strong_eval_white();
    strong_weights.hand_bonus[0] += 200;
    strong_eval_params_changed();
    set_up(fen, "PP", "");
    const int32_t raised = strong_eval_white();
    strong_eval_reset_params();
    set_up(fen, "PP", "");
    const int32_t with = strong_eval_white();
    if (fen == attacked)
      EXPECT_EQ(raised, with) << "the bonus still counts";
    else
      EXPECT_EQ(raised, with + 400);
    EXPECT_GT(with, without);
  }
}

TEST(StrongEvalParams, CoverEveryWeightOnceWithDefaultsInRange) {
  strong_eval_reset_params();
  int count = 0;
  const StrongParam* params = strong_eval_params(&count);
  ASSERT_EQ(static_cast<size_t>(count), sizeof(StrongWeights) / sizeof(int32_t));
  std::set<std::string> names;
  std::set<const int32_t*> fields;
  const int32_t* first = reinterpret_cast<const int32_t*>(&strong_weights);
  for (int i = 0; i < count; ++i) {
    const StrongParam& p = params[i];
    const std::string name = p.name;
    EXPECT_TRUE(names.insert(name).second) << "twice: " << name;
    EXPECT_EQ(name.rfind("eval_", 0), 0u) << name;
    EXPECT_EQ(name.find_first_not_of("abcdefghijklmnopqrstuvwxyz_"), std::string::npos) << name;
    EXPECT_TRUE(fields.insert(p.value).second) << "field twice: " << name;
    EXPECT_TRUE(p.value >= first && p.value < first + count) << name;
    EXPECT_LE(p.min, p.default_value) << name;
    EXPECT_LE(p.default_value, p.max) << name;
    EXPECT_EQ(*p.value, p.default_value) << name;
  }
  // Out of range, a value is taken at the nearest end.
  const StrongParam& divisor = *std::find_if(params, params + count, [](const StrongParam& p) {
    return std::string(p.name) == "eval_kd_divisor";
  });
  *divisor.value = 0;
  strong_eval_params_changed();
  EXPECT_EQ(*divisor.value, divisor.min);
  *divisor.value = divisor.max + 1;
  strong_eval_params_changed();
  EXPECT_EQ(*divisor.value, divisor.max);
  strong_eval_reset_params();
}

// Every weight is read: moved to one end of its range it changes the score
// of at least one position (with ghost pieces and material sent, too), and
// the cached score follows the change at once.
TEST(StrongEvalParams, EveryWeightChangesTheScoreAndTheCacheFollows) {
  const HandPosition probes[] = {
      MIRROR_CASES[1], MIRROR_CASES[6], MIRROR_CASES[7], MIRROR_CASES[9], MIRROR_CASES[10],
      {"4k3/pp3ppp/8/8/8/2q5/5PPP/4K3 w - -", "", ""},
      {"4k3/8/8/8/8/5n2/5qPP/7K w - -", "NN", ""},
      {"q3k3/pp3ppp/8/8/8/8/5PPP/4K3 w - -", "R", "q"},
      {"4k3/8/8/8/8/8/5PPP/3Q1RK1 w - -", "R", ""},
      {"6k1/5ppp/8/8/4n3/8/PPP2PPP/R4RK1 w - -", "", ""},
      {"6k1/6pp/8/8/2B5/8/PP3PPP/6K1 w - -", "P", ""},
      {"6k1/5ppp/8/8/8/8/6PP/6RK w - -", "", "n"},
  };
  auto scores = [&] {
    std::vector<int32_t> v;
    for (const HandPosition& p : probes) {
      set_up(p.fen, p.white_hand, p.black_hand);
      v.push_back(strong_eval());
    }
    // A ghost pawn for Black and material sent to the partner.
    set_up(MIRROR_CASES[2].fen, "P", "np");
    pos.ghost_holding[1][black_pawn] = 1;
    pos.Material_outgoing = 300;
    v.push_back(strong_eval());
    return v;
  };
  strong_eval_reset_params();
  const std::vector<int32_t> base = scores();
  int count = 0;
  const StrongParam* params = strong_eval_params(&count);
  for (int i = 0; i < count; ++i) {
    const StrongParam& p = params[i];
    bool changed = false;
    for (int32_t v : {p.min, p.max, p.default_value / 2, p.default_value * 2}) {
      if (v == p.default_value || v < p.min || v > p.max) continue;
      *p.value = v;
      strong_eval_params_changed();
      changed = scores() != base;
      strong_eval_reset_params();
      if (changed) break;
    }
    EXPECT_TRUE(changed) << p.name;
  }
  EXPECT_EQ(scores(), base);
}
