// What the partner's requests do to the engine's play: sitting and going on,
// the engine's own decision to sit, the fast search while the partner sits,
// ghost pieces in the search, and piece prices in the statistics.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "driver/think.h"
#include "driver/xboard.h"
#include "driver_support.h"
#include "platform/input.h"
#include "search/search_support.h"
#include "support/session.h"

using namespace quarlo;
using quarlo_test::TempDir;

namespace {

// Whatever White plays, a rook dropped on the h-file mates.
constexpr const char* MATED_NEXT = "setboard 8/8/8/8/8/6p1/P4k2/7K w - -";
constexpr const char* PAWN_ENDING = "setboard 4k3/8/8/8/8/8/4P3/4K3 w - -";

// Input lines, each ended by a line feed.
std::string script(std::initializer_list<const char*> lines) {
  std::string s;
  for (const char* l : lines) {
    s += l;
    s += '\n';
  }
  return s;
}

std::string between(const std::string& text, const std::string& from, const std::string& to) {
  size_t a = text.find(from);
  if (a == std::string::npos) return "<" + from + " missing>";
  a += from.size();
  size_t b = to.empty() ? std::string::npos : text.find(to, a);
  if (!to.empty() && b == std::string::npos) return "<" + to + " missing>";
  return text.substr(a, b == std::string::npos ? std::string::npos : b - a);
}

int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The engine over a pipe, the input given in parts with a pause between
// them, so that the engine has to wait for the later parts.
std::string run_in_parts(const std::vector<std::string>& parts) {
  TempDir dir;
  std::string cmd = "cd " + dir.path() + " && (";
  for (size_t i = 0; i < parts.size(); ++i) {
    dir.write("part" + std::to_string(i), parts[i]);
    if (i) cmd += "; sleep 1; ";
    cmd += "cat part" + std::to_string(i);
  }
  cmd += ") | timeout 120 " + std::string(QUARLO_BINARY) + " > out.txt 2>&1";
  int rc = std::system(cmd.c_str());
  EXPECT_EQ(rc, 0);
  return dir.read("out.txt");
}

std::string run(const std::string& script) {
  TempDir dir;
  quarlo_test::SessionResult r = quarlo_test::run_session(script, dir);
  EXPECT_EQ(r.exit_status, 0);
  return r.output;
}

const std::string SIT = "tellics ptell Ok, I sit next move. Tell me when to go.\n";
const std::string GO = "tellics ptell Ok, I'm moving.\n";

TEST(PartnerPlay, SitHoldsBackTheMoveUntilGo) {
  std::string out = run(script({"d", "st 1", PAWN_ENDING, "holding [] []", "ptell sit", "go", "ptell go", "quit"}));
  std::string sitting = between(out, SIT, GO);
  EXPECT_EQ(sitting, "Quarlo: Quarlo: ") << out;  // "go" came and went without a search
  std::string after = between(out, GO, "");
  EXPECT_NE(after.find("Material_outgoing:0\n"), std::string::npos) << out;
  EXPECT_NE(after.find("\nNodes: "), std::string::npos) << out;
  EXPECT_NE(after.find("\nHash : "), std::string::npos) << out;
}

TEST(PartnerPlay, InXboardModeSittingSearchesInTheBackground) {
  std::string out = run_in_parts(
      {script({"xboard", "st 1", PAWN_ENDING, "holding [] []", "ptell sit", "go"}), script({"ptell go", "quit"})});
  std::string sitting = between(out, SIT, GO);
  // The background search started and printed its header; no move was played.
  EXPECT_NE(sitting.find("Material_outgoing:0\n"), std::string::npos) << out;
  EXPECT_EQ(sitting.find("move "), std::string::npos) << out;
  EXPECT_EQ(sitting.find("Nodes: "), std::string::npos) << out;
  std::string after = between(out, GO, "");
  EXPECT_NE(after.find("\nNodes: "), std::string::npos) << out;
  EXPECT_NE(after.find("\nmove "), std::string::npos) << out;
}

TEST(PartnerPlay, NoBackgroundSearchWhileEditing) {
  std::string out = run_in_parts({script({"xboard", PAWN_ENDING, "ptell sit", "edit"}), script({"quit"})});
  EXPECT_EQ(between(out, SIT, ""), "") << out;
}

TEST(PartnerPlay, ItsOwnDecisionToSitIsToldAndWaits) {
  std::string out =
      run(script({"d", "partner Pal", "st 1", MATED_NEXT, "holding [] [r]", "go", "ptell hi", "ptell go", "quit"}));
  const std::string told = "tellics ptell I'll have to sit...(dead)\n";
  // Told once after "go"; then it waits (the greeting comes without a
  // search); "go" from the partner makes it think, and sit, again.
  std::string first = between(out, "Quarlo: Material_outgoing:", "tellics ptell Greetings.\n");
  EXPECT_EQ(count_of(first, told), 1) << out;
  EXPECT_EQ(count_of(out, told), 2) << out;
  EXPECT_EQ(out.find("Nodes: "), std::string::npos) << out;
  EXPECT_EQ(out.find("\nh1g1\n"), std::string::npos) << out;

  // A Quarlo partner understands both of the messages it sends when it sits.
  for (const char* message : {"tellics ptell I'll have to sit...(dead)",
                              "tellics ptell I'll have to sit...(lose piece that mates you)"}) {
    new_game(0);
    partner.partner_sitting = partner.partner_dead = 0;
    modes.sit_mode = 1;
    std::string line = std::string(message).substr(std::string("tellics ").size());
    EXPECT_EQ(say(line.c_str()), "") << message;
    EXPECT_EQ(partner.partner_sitting, 1) << message;
    EXPECT_EQ(modes.sit_mode, 0) << message;
  }
  partner.partner_sitting = partner.partner_dead = 0;
}

class PartnerSearch : public ::testing::Test {
 protected:
  void SetUp() override { reset_time_control(); }
  void TearDown() override {
    reset_time_control();
    modes.xboard_on = 0;
    partner.partner_sitting = partner.partner_dead = 0;
    modes.sit_mode = 0;
    std::memset(pos.ghost_holding, 0, sizeof pos.ghost_holding);
    input_use_text("");
  }
  Move think_quietly() {
    output_capture_begin();
    Move m = think();
    output_capture_end();
    return m;
  }
};

TEST_F(PartnerSearch, ThePartnersSittingMakesTheSearchFast) {
  for (const char* message : {"ptell dead", "ptell i'll have to sit...(piece)"}) {
    search_position("4k3/8/8/8/8/8/4P3/4K3 w - -", "holding [] []");
    settings.tc_minutes = 2;
    think_quietly();
    EXPECT_EQ(search_input.time_for_move, 200);
    say(message);
    think_quietly();
    EXPECT_EQ(search_input.time_for_move, 70) << message;
    // Until a new game.
    say("new");
    search_position("4k3/8/8/8/8/8/4P3/4K3 w - -", "holding [] []");
    settings.tc_minutes = 2;
    think_quietly();
    EXPECT_EQ(search_input.time_for_move, 200);
  }
}

TEST_F(PartnerSearch, TheEngineDropsOnlyWhatItReallyHolds) {
  // A real queen in hand: dropped on the back rank, mate.
  search_position("6k1/5ppp/8/8/8/8/5PPP/6K1 w - -", "holding [Q] []");
  settings.fixed_move_time = 20;
  Move m = think_quietly();
  EXPECT_EQ(m.from_square, 0);
  EXPECT_EQ(m.promoted_piece, white_queen);
  EXPECT_EQ(game_state, 3);
  // Only a ghost queen: it may come, but it is not there to drop.
  search_position("6k1/5ppp/8/8/8/8/5PPP/6K1 w - -", "holding [] []");
  say("ptell coming [Q][]");
  ASSERT_EQ(pos.holding[0][white_queen], 1);
  settings.fixed_move_time = 20;
  m = think_quietly();
  EXPECT_NE(m.from_square, 0);
  EXPECT_EQ(game_state, 0);
}

TEST(PartnerPlay, PiecePricesInTheStatistics) {
  // The engine plays White; Black to move leaves his knight hanging, and
  // the partner prices knights high.
  const std::string knight = "d\nst 1\nblack\nsetboard 4k3/8/8/3n4/8/2N5/8/4K3 b - -\nholding [] []\n";
  std::string out = run(knight + "ptell ++n\ne8f8\nquit\n");
  EXPECT_NE(out.find("\nc3d5\n"), std::string::npos) << out;
  EXPECT_NE(out.find("White hand: 600  Black hand : 0\n"), std::string::npos) << out;
  out = run(knight + "ptell ++n\nptell x\ne8f8\nquit\n");
  EXPECT_NE(out.find("White hand: 300  Black hand : 0\n"), std::string::npos) << out;
  // A queen dropped for mate is debited at the partner's price.
  out = run("d\nst 1\nblack\nsetboard 6k1/5ppp/8/8/8/8/5PPP/6K1 b - -\nholding [Q] []\nptell +q\ng8h8\nquit\n");
  EXPECT_NE(out.find("White hand: -900  Black hand : 0\n"), std::string::npos) << out;
  EXPECT_NE(out.find("1-0 {White Mates}\n"), std::string::npos) << out;
}

}  // namespace
