// The partner channel: greetings, every request and its exact reply, ghost
// pieces in the hands and in the move generator, piece values.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "diag/perft.h"
#include "driver/partner.h"
#include "driver/partner_state.h"
#include "driver_support.h"
#include "position/hand.h"
#include "position/material.h"
#include "support/session.h"

using namespace quarlo;

namespace {

const std::string HELP =
    "tellics ptell Commands that I understand are : coming, sitting, sit, go, abort, flag, "
    "+/++/+++/-/--/---{p,n,b,r,q,d,h,trades}, x, dead, help.\n"
    "tellics ptell I am designed to play only bughouse and I prefer gain material.\n"
    "tellics ptell By default i playing like if opponent can get 1 pawn (= 1 ghost pawn).\n"
    "tellics ptell Ptell sitting will clear ghost pieces made by ptell coming and i will play like blitz (drop) "
    "chess.\n"
    "tellics ptell For example If you ptell coming [QN][N] I will play (if black) like if my opponent can get QN "
    "when he wish and I will get N in moment he will drop N.\n"
    "tellics ptell If I will ptell dead and You told me before coming [Q][Q] for example, pt coming and then tell "
    "me Go. Or get me something to drop and tell me Go\n"
    "tellics ptell Too often changing of my speed or huge comunication can sometimes frozen me for some time.\n"
    "tellics ptell If i play in coming mode is not easy to fight against many opponents ghost pieces so I can lose "
    "more material.\n"
    "tellics ptell Playing against opponent first drop of ghost pieces can be hard also if empty board. So ptell "
    "sit or pt sitting in such position rather.\n"
    "tellics ptell Ptell coming means for me the same like Ptell coming [PNQ][PNQ]\n"
    "tellics ptell Beside universal coming [<white ghost pieces>][<black ghost pieces>] syntax here are few "
    "special short substitute commands.\n"
    "tellics ptell Other short options are : coming {trades,pawns,ps,ls,rooks,hs} where trades=[PNBRQ][PNBRQ], "
    "pawns=PS=[PPP][PPP], LS=[NNBBPP][NNBBPP], HS=[RRP][RRP]\n"
    "tellics ptell Other short options are : coming {PNR,PN,PR,BR,PP,PB,NB,NN,P,N,B,R,Q} = for computer opponent "
    "will come P+N+R,..., rook, queen.\n"
    "tellics ptell Have fun!\n";

const std::string NOT_UNDERSTOOD = "tellics ptell Sorry, but I don't understand that command.\n";

// The ghost report as the engine playing White (Me white) or Black gives it.
std::string report(int engine_color, const std::string& white, const std::string& black) {
  if (engine_color == 1)
    return "tellics ptell Ok, I now expect this pieces can coming : Me white [" + white +
           "] My OPPonent black [" + black + "].\n";
  return "tellics ptell Ok, I now expect this pieces can coming : My OPPonent White [" + white + "] Me black [" +
         black + "].\n";
}

class Partner : public ::testing::Test {
 protected:
  void start(int engine_color) {
    new_game(engine_color);
    std::memset(pos.ghost_holding, 0, sizeof pos.ghost_holding);
    partner.partner_known = 0;
    partner.partner_name[0] = '\0';
    modes.sit_mode = partner.partner_sitting = partner.partner_dead = 0;
    modes.edit_on = 0;
    modes.xboard_on = 0;
  }
  void SetUp() override { start(0); }
  void TearDown() override {
    std::memset(pos.ghost_holding, 0, sizeof pos.ghost_holding);
    reset_piece_values();
    modes.sit_mode = partner.partner_sitting = partner.partner_dead = 0;
    partner.partner_known = 0;
  }
};

TEST_F(Partner, GreetsOnceAndEndsThePartnership) {
  EXPECT_EQ(say("partner BobTheBuilder"),
            "tellics ptell Hello! I am Quarlo and hope you enjoy playing with me.\n"
            "tellics ptell For help on some commands that I understand, ptell me 'help'\n"
            "tellics ptell Please note : you *must* use ptell when talking with me, a normal tell will not work.\n"
            "tellics set f5 bughouse\n"
            "tellics ptell Hi bobthebuilder ! \n");
  EXPECT_EQ(partner.partner_known, 1);
  EXPECT_STREQ(partner.partner_name, "bobthebuilder");
  // A second partner is ignored until the first is dropped.
  EXPECT_EQ(say("partner alice"), "");
  EXPECT_STREQ(partner.partner_name, "bobthebuilder");
  EXPECT_EQ(say("partner"), "tellics set f5 bughouse\n");
  EXPECT_EQ(partner.partner_known, 0);
  EXPECT_STREQ(partner.partner_name, "");
  EXPECT_NE(say("partner alice").find("tellics ptell Hi alice ! \n"), std::string::npos);
}

TEST_F(Partner, PartnerNameIsOneWordAndBounded) {
  std::string line = "partner " + std::string(300, 'z');
  std::string said = say(line.c_str());
  // The line is cut at 255 characters; the name is what is left of it.
  EXPECT_EQ(std::strlen(partner.partner_name), static_cast<size_t>(LINE_KEEP - 8));
  EXPECT_NE(said.find("tellics ptell Hi zzz"), std::string::npos);
  say("partner");
  say("partner carl the second");
  EXPECT_STREQ(partner.partner_name, "carl");
}

struct Exchange {
  const char* line;
  std::string reply;
};

TEST_F(Partner, RequestsAndTheirReplies) {
  const Exchange table[] = {
      {"ptell help", HELP},
      {"ptell help me please", HELP},
      {"ptell sit", "tellics ptell Ok, I sit next move. Tell me when to go.\n"},
      {"ptell go", "tellics ptell Ok, I'm moving.\n"},
      {"ptell move", "tellics ptell Ok, I'm moving.\n"},
      {"ptell good luck", "tellics ptell Ok, I'm moving.\n"},
      {"ptell abort", "tellics ptell Requesting abort...\ntellics abort\n"},
      {"ptell flag him", "tellics ptell Flagging...\ntellics flag\n"},
      {"ptell x", "tellics ptell Ok, reverting to STANDARD piece values!\n"},
      {"ptell =", "tellics ptell Ok, reverting to STANDARD piece values!\n"},
      {"ptell he can't mate me anymore", "tellics ptell Ok, reverting to STANDARD piece values!\n"},
      // "ptell me" in the text: not a revert; nothing later matches either.
      {"ptell x ptell me", NOT_UNDERSTOOD},
      {"ptell dead", ""},
      {"ptell I'll have to sit...(dead)", ""},
      {"ptell I'll have to sit...(piece)", ""},
      {"ptell I'll have to sit...(lose piece that mates you)", ""},
      {"ptell sorry", ""},
      {"ptell ok thanks", ""},
      {"ptell hello", "tellics ptell Greetings.\n"},
      {"ptell hi there", "tellics ptell Greetings.\n"},
      {"ptell HI", "tellics ptell Greetings.\n"},
      {"ptell what now", NOT_UNDERSTOOD},
      {"ptell ", NOT_UNDERSTOOD},
      {"ptell", NOT_UNDERSTOOD},
  };
  for (const Exchange& e : table) EXPECT_EQ(say(e.line), e.reply) << e.line;
}

TEST_F(Partner, SitGoAndThePartnersOwnSitting) {
  struct Case {
    const char* line;
    int32_t sit, partner_sits, dead;
  };
  // Each row starts from the engine sitting and the partner playing.
  const Case table[] = {
      {"ptell sit", 1, 0, 0},
      {"ptell go", 0, 0, 0},
      {"ptell move now", 0, 0, 0},
      {"ptell dead", 0, 1, 1},
      {"ptell i'll have to sit...(dead)", 0, 1, 1},
      {"ptell i'll have to sit...(piece)", 0, 1, 0},
      // What this engine itself sends when it must sit.
      {"ptell I'll have to sit...(lose piece that mates you)", 0, 1, 0},
      {"ptell i'll have to sit...(something else)", 1, 0, 0},
  };
  for (const Case& c : table) {
    modes.sit_mode = 1;
    partner.partner_sitting = partner.partner_dead = 0;
    say(c.line);
    EXPECT_EQ(modes.sit_mode, c.sit) << c.line;
    EXPECT_EQ(partner.partner_sitting, c.partner_sits) << c.line;
    EXPECT_EQ(partner.partner_dead, c.dead) << c.line;
  }
  // Once the partner sits, only a new game clears it...
  say("ptell dead");
  say("ptell go");
  say("ptell sit");
  EXPECT_EQ(partner.partner_sitting, 1);
  EXPECT_EQ(partner.partner_dead, 1);
  say("new");
  EXPECT_EQ(partner.partner_sitting, 0);
  EXPECT_EQ(partner.partner_dead, 0);
  EXPECT_EQ(modes.sit_mode, 0);
  // ...or the partner's word that it plays again, which gets no answer and
  // leaves the engine's own sitting alone.
  for (const char* word : {"ptell Ok, I'm moving.", "ptell ok, i'm moving"}) {
    say("ptell dead");
    modes.sit_mode = 1;
    EXPECT_EQ(say(word), "") << word;
    EXPECT_EQ(partner.partner_sitting, 0) << word;
    EXPECT_EQ(partner.partner_dead, 0) << word;
    EXPECT_EQ(modes.sit_mode, 1) << word;
  }
  // Other words that start with "ok" change nothing.
  say("ptell dead");
  EXPECT_EQ(say("ptell ok, i'm sitting"), "");
  EXPECT_EQ(partner.partner_dead, 1);
}

struct ComingCase {
  const char* request;
  const char* white_when_white;  // engine plays White
  const char* black_when_white;
  const char* white_when_black;  // engine plays Black
  const char* black_when_black;
};

TEST_F(Partner, EveryComingFormWithItsReport) {
  const char* none = "    ";
  const ComingCase table[] = {
      {"ptell coming", "P1  N1  Q1 ", "P1  N1  Q1 ", "P1  N1  Q1 ", "P1  N1  Q1 "},
      {"ptell coming soon", "P1  N1  Q1 ", "P1  N1  Q1 ", "P1  N1  Q1 ", "P1  N1  Q1 "},
      {"ptell coming trades", "P1 B1 N1 R1 Q1 ", "P1 B1 N1 R1 Q1 ", "P1 B1 N1 R1 Q1 ", "P1 B1 N1 R1 Q1 "},
      {"ptell coming pawns", "P3    ", "P3    ", "P3    ", "P3    "},
      {"ptell coming ps", "P3    ", "P3    ", "P3    ", "P3    "},
      {"ptell coming ls", "P2 B2 N2  ", "P2 B2 N2  ", "P2 B2 N2  ", "P2 B2 N2  "},
      {"ptell coming lots", "P2 B2 N2  ", "P2 B2 N2  ", "P2 B2 N2  ", "P2 B2 N2  "},
      {"ptell coming hs", "P1   R2 ", "P1   R2 ", "P1   R2 ", "P1   R2 "},
      {"ptell coming rooks", "P1   R2 ", "P1   R2 ", "P1   R2 ", "P1   R2 "},
      {"ptell coming pnr", none, "P1  N1 R1 ", "P1  N1 R1 ", none},
      {"ptell coming pp", none, "P2    ", "P2    ", none},
      {"ptell coming pr", none, "P1   R1 ", "P1   R1 ", none},
      {"ptell coming br", none, " B1  R1 ", " B1  R1 ", none},
      {"ptell coming pn", none, "P1  N1  ", "P1  N1  ", none},
      {"ptell coming nn", none, "  N2  ", "  N2  ", none},
      {"ptell coming nb", none, " B1 N1  ", " B1 N1  ", none},
      {"ptell coming pb", none, "P1 B1   ", "P1 B1   ", none},
      {"ptell coming p", none, "P1    ", "P1    ", none},
      {"ptell coming b", none, " B1   ", " B1   ", none},
      {"ptell coming q", none, "    Q1 ", "    Q1 ", none},
      {"ptell coming r", none, "   R1 ", "   R1 ", none},
      {"ptell coming n", none, "  N1  ", "  N1  ", none},
      {"ptell coming [QN][N]", "  N1  Q1 ", "  N1  ", "  N1  Q1 ", "  N1  "},
      {"ptell coming [qqrbp][]", "P1 B1  R1 Q2 ", none, "P1 B1  R1 Q2 ", none},
      {"ptell coming [][ppp]", none, "P3    ", none, "P3    "},
      {"ptell coming [n]", "  N1  ", none, "  N1  ", none},
  };
  for (int color : {1, 0}) {
    for (const ComingCase& c : table) {
      start(color);
      const char* w = color == 1 ? c.white_when_white : c.white_when_black;
      const char* b = color == 1 ? c.black_when_white : c.black_when_black;
      EXPECT_EQ(say(c.request), report(color, w, b)) << c.request << " engine colour " << color;
    }
  }
}

TEST_F(Partner, SittingClearsTheGhostsFromTheHands) {
  start(1);
  say("holding [P] [n]");
  uint32_t real_key = pos.hold_hash;
  say("ptell coming [QN][N]");
  EXPECT_EQ(pos.holding[0][white_queen], 1);
  EXPECT_EQ(pos.holding[0][white_knight], 1);
  EXPECT_EQ(pos.holding[0][white_pawn], 1);
  EXPECT_EQ(pos.holding[1][black_knight], 2);
  EXPECT_EQ(pos.num_holding[0], 3);
  EXPECT_EQ(pos.num_holding[1], 2);
  EXPECT_EQ(say("ptell sitting"),
            "tellics ptell Ok, You sitting so my opponent will not get more pieces!\n" +
                report(1, "    ", "    "));
  EXPECT_EQ(pos.holding[0][white_queen], 0);
  EXPECT_EQ(pos.holding[0][white_knight], 0);
  EXPECT_EQ(pos.holding[0][white_pawn], 1);
  EXPECT_EQ(pos.holding[1][black_knight], 1);
  EXPECT_EQ(pos.num_holding[0], 1);
  EXPECT_EQ(pos.num_holding[1], 1);
  EXPECT_EQ(pos.hold_hash, real_key);
}

// The hand key after a ghost change equals the key of the same hands
// given as real pieces by a "holding" line.
uint32_t key_of_real_hands(const char* holding_line) {
  int32_t ghosts[2][HAND_CODES];
  std::memcpy(ghosts, pos.ghost_holding, sizeof ghosts);
  int32_t saved_holding[2][HAND_CODES];
  int32_t saved_num[2];
  std::memcpy(saved_holding, pos.holding, sizeof pos.holding);
  std::memcpy(saved_num, pos.num_holding, sizeof pos.num_holding);
  uint32_t saved_key = pos.hold_hash;
  std::memset(pos.ghost_holding, 0, sizeof pos.ghost_holding);
  parse_holding(holding_line);
  uint32_t key = pos.hold_hash;
  std::memcpy(pos.ghost_holding, ghosts, sizeof ghosts);
  std::memcpy(pos.holding, saved_holding, sizeof pos.holding);
  std::memcpy(pos.num_holding, saved_num, sizeof pos.num_holding);
  pos.hold_hash = saved_key;
  return key;
}

TEST_F(Partner, GhostChangesKeepTheHandKey) {
  start(0);
  say("holding [PR] [q]");
  say("ptell coming [PPN][QB]");
  EXPECT_EQ(pos.hold_hash, key_of_real_hands("holding [PPPRN] [qqb]"));
  say("ptell coming [P][]");
  EXPECT_EQ(pos.hold_hash, key_of_real_hands("holding [PPR] [q]"));
  EXPECT_EQ(pos.holding[0][white_pawn], 2);
  EXPECT_EQ(pos.holding[1][black_queen], 1);
  // A "holding" line puts the ghost pieces on top of the real ones again.
  say("holding [N] []");
  EXPECT_EQ(pos.holding[0][white_pawn], 1);
  EXPECT_EQ(pos.holding[0][white_knight], 1);
  EXPECT_EQ(pos.hold_hash, key_of_real_hands("holding [PN] []"));
}

TEST_F(Partner, BrokenGroupKeepsWhatWasReadAndTheHandsFollow) {
  start(1);
  say("holding [] []");
  say("ptell coming");  // P, N, Q for both sides
  // The king ends the request: White's queen stays, Black gets nothing.
  EXPECT_EQ(say("ptell coming [QK][N]"), report(1, "    Q1 ", "    "));
  EXPECT_EQ(pos.ghost_holding[0][white_queen], 1);
  EXPECT_EQ(pos.ghost_holding[0][white_pawn], 0);
  EXPECT_EQ(pos.ghost_holding[1][black_knight], 0);
  // The hands hold exactly the ghosts: no ghost is mistaken for a real piece.
  for (int side = 0; side < 2; ++side)
    for (int code = 0; code < HAND_CODES; ++code)
      EXPECT_EQ(pos.holding[side][code], pos.ghost_holding[side][code]) << side << " " << code;
  EXPECT_EQ(pos.hold_hash, key_of_real_hands("holding [Q] []"));
  // A group left open at the end of the line ends the same way.
  EXPECT_EQ(say("ptell coming [NN"), report(1, "  N2  ", "    "));
  EXPECT_EQ(pos.holding[0][white_knight], 2);
  EXPECT_EQ(pos.holding[0][white_queen], 0);
}

TEST_F(Partner, GhostCountsAreBoundedLikeHands) {
  start(0);
  say("holding [] []");
  std::string line = "ptell coming [" + std::string(230, 'p') + "][q]";
  say(line.c_str());
  EXPECT_EQ(pos.ghost_holding[0][white_pawn], MAX_HAND_COUNT);
  EXPECT_EQ(pos.holding[0][white_pawn], MAX_HAND_COUNT);
  EXPECT_EQ(pos.hold_hash, key_of_real_hands(("holding [" + std::string(MAX_HAND_COUNT, 'P') + "][q]").c_str()));
  // Real pieces on top of a full row of ghosts stay within the bound too.
  say("holding [PP] []");
  EXPECT_EQ(pos.holding[0][white_pawn], MAX_HAND_COUNT);
  say("ptell sitting");
  EXPECT_EQ(pos.holding[0][white_pawn], 0);
  EXPECT_EQ(pos.holding[1][black_queen], 0);
  EXPECT_EQ(pos.hold_hash, HOLD_HASH_START);
}

TEST_F(Partner, GhostsSurviveTheColourChoice) {
  // Fresh game: the new-game pawn is White's while the engine plays Black.
  start(0);
  say("ptell coming [Q][]");
  say("black");  // the engine now plays White
  EXPECT_EQ(pos.holding[0][white_queen], 1);
  EXPECT_EQ(pos.holding[0][white_pawn], 1);
  EXPECT_EQ(pos.holding[1][black_pawn], 0);
  // Without a ghost change the new-game pawn follows the colour as before.
  start(0);
  say("ptell sitting");
  say("black");
  EXPECT_EQ(pos.holding[0][white_pawn], 0);
  EXPECT_EQ(pos.holding[1][black_pawn], 1);
}

struct ValueCase {
  int engine_color;
  std::initializer_list<const char*> lines;
  std::string replies;
  std::initializer_list<std::pair<int, int32_t>> values;  // code, value; all others standard
};

TEST_F(Partner, PieceValueRequests) {
  const std::string good = "is good (ptell me 'x' to play normal again)";
  const std::string very_good = "is VERY good (ptell me 'x' to play normal again)";
  const std::string bad = "is bad (ptell me 'x' when it is no longer bad)";
  const std::string very_bad = "is VERY bad (ptell me 'x' when it is no longer bad)";
  const ValueCase table[] = {
      {1, {"ptell ++n"}, "tellics ptell Ok, Knight " + very_good + "\n", {{white_knight, 600}}},
      {1, {"ptell ++n", "ptell x"}, "tellics ptell Ok, Knight " + very_good +
          "\ntellics ptell Ok, reverting to STANDARD piece values!\n", {}},
      {1, {"ptell -q"}, "tellics ptell Ok, Queen " + bad + "\n", {{black_queen, -900}}},
      {0, {"ptell +p"}, "tellics ptell Ok, Pawn " + good + "\n",
       {{black_pawn, -180}, {black_bishop, -370}, {black_queen, -900}}},
      {1, {"ptell +trades", "ptell +trades"}, "tellics ptell Ok, trading is GOOD\ntellics ptell Ok, trading is GOOD\n",
       {{white_pawn, 130}, {white_knight, 400}, {white_bishop, 370}, {white_rook, 500}, {white_queen, 1000}}},
      {1, {"ptell -trades"}, "tellics ptell Ok, trading is BAD\n",
       {{black_pawn, -100}, {black_knight, -350}, {black_bishop, -320}, {black_rook, -450}, {black_queen, -900}}},
      {0, {"ptell +"}, "tellics ptell Ok, trading is GOOD\n",
       {{black_pawn, -105}, {black_knight, -350}, {black_bishop, -320}, {black_rook, -450}, {black_queen, -900}}},
      {0, {"ptell -- !"}, "tellics ptell Ok, trading is BAD\n",
       {{white_pawn, 100}, {white_knight, 350}, {white_bishop, 320}, {white_rook, 450}, {white_queen, 900}}},
      {0, {"ptell +++q"}, "tellics ptell Ok, Queen mates\n", {{black_queen, -50800}}},
      {1, {"ptell ---r"}, "tellics ptell Ok, Rook mates you (ptell me 'x' when it no longer mates you)\n",
       {{black_rook, -50400}, {black_queen, -50800}}},
      {1, {"ptell --b"}, "tellics ptell Ok, Bishop " + very_bad + "\n", {{black_bishop, -570}, {black_queen, -1100}}},
      // Letters are taken in the order n, b, r, q, p, d, h; the queen keeps the last.
      {1, {"ptell +qn"}, "tellics ptell Ok, Knight " + good + "\ntellics ptell Ok, Queen " + good + "\n",
       {{white_knight, 400}, {white_queen, 900}}},
      {1, {"ptell ++rq", "ptell +d"},
       "tellics ptell Ok, Rook " + very_good + "\ntellics ptell Ok, Queen " + very_good +
           "\ntellics ptell Ok, Diagonal " + good + "\n",
       {{white_rook, 700}, {white_pawn, 180}, {white_bishop, 370}, {white_queen, 900}}},
      {0, {"ptell -h"}, "tellics ptell Ok, Heavy " + bad + "\n", {{white_rook, 500}, {white_queen, 900}}},
      // A piece request sets from the standard values: it does not pile up.
      {1, {"ptell +n", "ptell ++n"}, "tellics ptell Ok, Knight " + good + "\ntellics ptell Ok, Knight " +
          very_good + "\n", {{white_knight, 600}}},
      // "new" restores the standard values as well.
      {1, {"ptell +trades", "new"}, "tellics ptell Ok, trading is GOOD\n", {}},
  };
  for (const ValueCase& c : table) {
    start(c.engine_color);
    std::string replies;
    for (const char* l : c.lines) replies += say(l);
    std::string name;
    for (const char* l : c.lines) name += std::string(l) + "; ";
    EXPECT_EQ(replies, c.replies) << name;
    int32_t expected[13];
    std::memcpy(expected, standard_piece_values, sizeof expected);
    for (const auto& [code, value] : c.values) expected[code] = value;
    for (int code = 0; code < 13; ++code) EXPECT_EQ(piece_values[code], expected[code]) << name << " code " << code;
  }
}

TEST_F(Partner, PieceValuesPriceCapturesAndDrops) {
  // The engine plays White and White takes a knight: the hand credit
  // follows the partner's price, the outgoing material does not.
  start(1);
  say("setboard 4k3/8/8/3n4/8/2N5/8/4K3 w - -");
  say("holding [Q] []");
  say("ptell ++n");
  say("ptell +q");
  int32_t outgoing = pos.Material_outgoing;
  int32_t material = pos.Material;
  say("c3d5");
  EXPECT_EQ(pos.white_hand_value, 600);
  EXPECT_EQ(pos.Material_outgoing - outgoing, 250);
  EXPECT_EQ(pos.Material - material, 250);  // the board lost a black knight
  say("e8f8");
  say("q@a3");
  EXPECT_EQ(pos.white_hand_value, 600 - 900);
  EXPECT_EQ(pos.Material_outgoing - outgoing, 250);
}

// ---- ghost pieces and the move generator ----

int64_t perft_of(const char* command) {
  std::string said = say(command);
  const char* tag = "Raw nodes for depth ";
  size_t at = said.find(tag);
  if (at == std::string::npos) return -1;
  size_t colon = said.find(':', at);
  return std::stoll(said.substr(colon + 1));
}

TEST_F(Partner, GhostPiecesReachTheMoveGenerator) {
  // White Ka1, Black Kh8: three king moves each, 62 empty squares to drop on.
  const char* position = "setboard 7k/8/8/8/8/8/8/K7 w - -";
  const int64_t kings_only_d2 = 3 + 3 * 3;
  const int64_t black_drops_d2 = 3 + 3 * (3 + 62);

  // The engine plays White (comp_color 1), White to move.
  start(1);
  say(position);
  say("holding [] []");
  EXPECT_EQ(perft_of("perft 2"), kings_only_d2);
  // A ghost queen for the opponent: he may drop it at once.
  say("ptell coming q");
  EXPECT_EQ(perft_of("perft 1"), 3);
  EXPECT_EQ(perft_of("perft 2"), black_drops_d2);
  // A ghost queen for the engine as well: not before the opponent has
  // dropped his, so the first two plies do not change.
  say("ptell coming [Q][Q]");
  EXPECT_EQ(perft_of("perft 1"), 3);
  EXPECT_EQ(perft_of("perft 2"), black_drops_d2);
  // Once Black's ghost queen has been dropped, White may drop its own.
  remove_from_hand(black_queen, 1);
  EXPECT_EQ(perft_of("perft 1"), 3 + 62);
  add_to_hand(black_queen, 1);
  say("ptell sitting");
  EXPECT_EQ(perft_of("perft 2"), kings_only_d2);
  EXPECT_EQ(pos.num_holding[0] + pos.num_holding[1], 0);

  // The engine plays Black: White's ghost queen is the opponent's, at once.
  start(0);
  say(position);
  say("holding [] []");
  say("ptell coming [Q][]");
  EXPECT_EQ(perft_of("perft 1"), 3 + 62);
  say("ptell sitting");
  EXPECT_EQ(perft_of("perft 1"), 3);
}

// ---- whole program ----

TEST(PartnerSession, ThroughTheCommandLoop) {
  quarlo_test::TempDir work;
  quarlo_test::SessionResult r = quarlo_test::run_session(
      "d\n"
      "PARTNER Zed\n"
      "ptell Hello\n"
      "PTELL COMING [QN][N]\n"
      "ptell sitting\n"
      "ptell x\n"
      "ptell what?\n"
      "partner\n"
      "quit\n",
      work);
  ASSERT_EQ(r.exit_status, 0);
  const std::string& out = r.output;
  const char* expected =
      "Quarlo: tellics ptell Hello! I am Quarlo and hope you enjoy playing with me.\n"
      "tellics ptell For help on some commands that I understand, ptell me 'help'\n"
      "tellics ptell Please note : you *must* use ptell when talking with me, a normal tell will not work.\n"
      "tellics set f5 bughouse\n"
      "tellics ptell Hi zed ! \n"
      "Quarlo: tellics ptell Greetings.\n"
      "Quarlo: tellics ptell Ok, I now expect this pieces can coming : My OPPonent White [  N1  Q1 ] "
      "Me black [  N1  ].\n"
      "Quarlo: tellics ptell Ok, You sitting so my opponent will not get more pieces!\n"
      "tellics ptell Ok, I now expect this pieces can coming : My OPPonent White [    ] Me black [    ].\n"
      "Quarlo: tellics ptell Ok, reverting to STANDARD piece values!\n"
      "Quarlo: tellics ptell Sorry, but I don't understand that command.\n"
      "Quarlo: tellics set f5 bughouse\n"
      "Quarlo: ";
  EXPECT_NE(out.find(expected), std::string::npos) << out;
}

}  // namespace
