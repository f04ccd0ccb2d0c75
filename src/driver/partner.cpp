#include "driver/partner.h"

#include <cstdio>
#include <cstring>

#include "driver/config.h"
#include "driver/game_record.h"
#include "driver/partner_state.h"
#include "driver/team.h"
#include "driver/xboard.h"
#include "platform/output.h"
#include "position/hand.h"
#include "position/material.h"
#include "position/movegen.h"
#include "position/position.h"

namespace quarlo {

namespace {

constexpr int PTELL_TEXT_START = 6;    // the partner's text follows "ptell "
constexpr int COMING_WORD_START = 13;  // the word after "ptell coming "
constexpr int PARTNER_NAME_START = 8;  // the name after "partner "

const char* const HELP_LINES[] = {
    "tellics ptell Commands that I understand are : coming, sitting, sit, go, abort, flag, "
    "+/++/+++/-/--/---{p,n,b,r,q,d,h,trades}, x, dead, help.\n",
    "tellics ptell I am designed to play only bughouse and I prefer gain material.\n",
    "tellics ptell By default i playing like if opponent can get 1 pawn (= 1 ghost pawn).\n",
    "tellics ptell Ptell sitting will clear ghost pieces made by ptell coming and i will play like blitz (drop) "
    "chess.\n",
    "tellics ptell For example If you ptell coming [QN][N] I will play (if black) like if my opponent can get QN "
    "when he wish and I will get N in moment he will drop N.\n",
    "tellics ptell If I will ptell dead and You told me before coming [Q][Q] for example, pt coming and then tell "
    "me Go. Or get me something to drop and tell me Go\n",
    "tellics ptell Too often changing of my speed or huge comunication can sometimes frozen me for some time.\n",
    "tellics ptell If i play in coming mode is not easy to fight against many opponents ghost pieces so I can lose "
    "more material.\n",
    "tellics ptell Playing against opponent first drop of ghost pieces can be hard also if empty board. So ptell "
    "sit or pt sitting in such position rather.\n",
    "tellics ptell Ptell coming means for me the same like Ptell coming [PNQ][PNQ]\n",
    "tellics ptell Beside universal coming [<white ghost pieces>][<black ghost pieces>] syntax here are few "
    "special short substitute commands.\n",
    "tellics ptell Other short options are : coming {trades,pawns,ps,ls,rooks,hs} where trades=[PNBRQ][PNBRQ], "
    "pawns=PS=[PPP][PPP], LS=[NNBBPP][NNBBPP], HS=[RRP][RRP]\n",
    "tellics ptell Other short options are : coming {PNR,PN,PR,BR,PP,PB,NB,NN,P,N,B,R,Q} = for computer opponent "
    "will come P+N+R,..., rook, queen.\n",
    "tellics ptell Have fun!\n",
};

bool starts(const char* text, const char* word) { return std::strncmp(text, word, std::strlen(word)) == 0; }
bool contains(const char* text, const char* word) { return std::strstr(text, word) != nullptr; }

// The text from the given 0-based position, empty when the line is shorter.
const char* from(const char* line, size_t pos) {
  size_t n = std::strlen(line);
  return n > pos ? line + pos : line + n;
}

// Piece codes by kind for a colour (0 White, 1 Black); Black's are White's + 1.
int32_t code_of(int32_t white_code, int colour) { return white_code + colour; }
// Values of White run positive, Black's negative: "grow in size" has a sign.
int32_t sign_of(int colour) { return colour == 0 ? 1 : -1; }
// The engine's colour as a hand index (comp_color is 1 for White).
int own_colour() { return comp_color == 1 ? 0 : 1; }

// ---- "coming" ----

struct ComingWord {
  const char* word;
  const char* brackets;  // both groups, or nullptr for the opponent's group only
  const char* pieces;    // the opponent's pieces
};

// Tried in this order; the first word the request starts with wins.
const ComingWord COMING_WORDS[] = {
    {"trades", "[PNBRQ][PNBRQ]", nullptr},
    {"pawns", "[PPP][PPP]", nullptr},
    {"ps", "[PPP][PPP]", nullptr},
    {"l", "[NNBBPP][NNBBPP]", nullptr},
    {"h", "[RRP][RRP]", nullptr},
    {"rooks", "[RRP][RRP]", nullptr},
    {"pnr", nullptr, "PNR"},
    {"pp", nullptr, "PP"},
    {"pr", nullptr, "PR"},
    {"br", nullptr, "BR"},
    {"pn", nullptr, "PN"},
    {"nn", nullptr, "NN"},
    {"nb", nullptr, "NB"},
    {"pb", nullptr, "PB"},
    {"p", nullptr, "P"},
    {"b", nullptr, "B"},
    {"q", nullptr, "Q"},
    {"r", nullptr, "R"},
    {"n", nullptr, "N"},
};

void coming(const char* line) {
  const char* word = from(line, COMING_WORD_START);
  char group[32];
  const char* brackets = nullptr;
  for (const ComingWord& w : COMING_WORDS) {
    if (!starts(word, w.word)) continue;
    if (w.brackets) {
      brackets = w.brackets;
    } else if (comp_color == 1) {
      std::snprintf(group, sizeof group, "[][%s]", w.pieces);
      brackets = group;
    } else {
      std::snprintf(group, sizeof group, "[%s][]", w.pieces);
      brackets = group;
    }
    break;
  }
  if (!brackets) brackets = (contains(line, "[") || contains(line, "]")) ? line : "[PNQ][PNQ]";
  set_ghost_pieces(brackets);
  report_ghost_pieces();
}

// ---- "+" and "-" ----

struct KindLetter {
  char letter;
  const char* name;
  bool pawn, knight, bishop, rook, queen;
};

const KindLetter KIND_LETTERS[] = {
    {'n', "Knight", false, true, false, false, false},  {'b', "Bishop", false, false, true, false, true},
    {'r', "Rook", false, false, false, true, true},     {'q', "Queen", false, false, false, false, true},
    {'p', "Pawn", true, false, true, false, true},      {'d', "Diagonal", true, false, true, false, true},
    {'h', "Heavy", false, false, false, true, true},
};

void trade_request(bool plus) {
  // "+": the engine's own pieces grow in size; "-": the opponent's.
  int colour = plus ? own_colour() : 1 - own_colour();
  int32_t s = sign_of(colour);
  piece_values[code_of(white_pawn, colour)] += s * (plus ? 25 : 20);
  piece_values[code_of(white_knight, colour)] += s * 50;
  piece_values[code_of(white_bishop, colour)] += s * 50;
  piece_values[code_of(white_rook, colour)] += s * 50;
  piece_values[code_of(white_queen, colour)] += s * 100;
  if (!team_quiet()) out(plus ? "tellics ptell Ok, trading is GOOD\n" : "tellics ptell Ok, trading is BAD\n");
}

void piece_request(const char* text, bool plus) {
  int32_t f;
  const char* phrase;
  if (plus) {
    if (contains(text, "+++")) {
      f = 50000;
      phrase = "mates";
    } else if (contains(text, "++")) {
      f = 300;
      phrase = "is VERY good (ptell me 'x' to play normal again)";
    } else {
      f = 100;
      phrase = "is good (ptell me 'x' to play normal again)";
    }
  } else {
    if (contains(text, "---")) {
      f = 50000;
      phrase = "mates you (ptell me 'x' when it no longer mates you)";
    } else if (contains(text, "--")) {
      f = 300;
      phrase = "is VERY bad (ptell me 'x' when it is no longer bad)";
    } else {
      f = 100;
      phrase = "is bad (ptell me 'x' when it is no longer bad)";
    }
  }
  int colour = plus ? own_colour() : 1 - own_colour();
  int32_t s = sign_of(colour);
  auto set = [&](int32_t white_code) {
    int32_t c = code_of(white_code, colour);
    piece_values[c] = standard_piece_values[c] + s * f;
  };
  for (const KindLetter& k : KIND_LETTERS) {
    if (!std::strchr(text, k.letter)) continue;
    if (k.pawn) set(white_pawn);
    if (k.knight) set(white_knight);
    if (k.bishop) set(white_bishop);
    if (k.rook) set(white_rook);
    if (k.queen) set(white_queen);
    if (!team_quiet()) out("tellics ptell Ok, %s %s\n", k.name, phrase);
  }
}

void value_request(const char* text, bool plus) {
  if (contains(text, "trade") || !std::strpbrk(text, "nbprqdh"))
    trade_request(plus);
  else
    piece_request(text, plus);
}

// ---- the ghost report ----

// Pawns, bishops, knights and rooks always take a place (a blank when there
// are none); the queen only when there is one.
void ghost_text(char* buffer, size_t size, int side) {
  const int32_t* g = pos.ghost_holding[side];
  const int32_t kinds[4] = {white_pawn, white_bishop, white_knight, white_rook};
  const char letters[4] = {'P', 'B', 'N', 'R'};
  size_t used = 0;
  buffer[0] = '\0';
  for (int i = 0; i < 4 && used < size; ++i) {
    int32_t count = g[code_of(kinds[i], side)];
    int n = count > 0 ? std::snprintf(buffer + used, size - used, "%c%d ", letters[i], count)
                      : std::snprintf(buffer + used, size - used, " ");
    if (n > 0) used += static_cast<size_t>(n);
  }
  int32_t queens = g[code_of(white_queen, side)];
  if (queens > 0 && used < size) std::snprintf(buffer + used, size - used, "Q%d ", queens);
}

}  // namespace

void cmd_partner(const char* line) {
  if (std::strlen(line) >= PARTNER_NAME_START && line[PARTNER_NAME_START - 1] == ' ') {
    if (partner.partner_known) return;
    const char* p = line + PARTNER_NAME_START;
    while (*p == ' ' || *p == '\t') ++p;
    size_t n = 0;
    while (p[n] != '\0' && p[n] != ' ' && p[n] != '\t' && n < PARTNER_NAME_SIZE - 1) ++n;
    std::memcpy(partner.partner_name, p, n);
    partner.partner_name[n] = '\0';
    partner.partner_known = 1;
    out("tellics ptell Hello! I am Quarlo and hope you enjoy playing with me.\n");
    out("tellics ptell For help on some commands that I understand, ptell me 'help'\n");
    out("tellics ptell Please note : you *must* use ptell when talking with me, a normal tell will not work.\n");
    out("tellics set f5 bughouse\n");
    out("tellics ptell Hi %s ! \n", partner.partner_name);
    team_greet();
    return;
  }
  partner.partner_name[0] = '\0';
  partner.partner_known = 0;
  team_forget_partner();
  out("tellics set f5 bughouse\n");
}

void handle_ptell(const char* line) {
  const char* text = from(line, PTELL_TEXT_START);
  // The strong mode's team play takes the words it knows first.
  if (team_ptell(text)) return;
  // In the strong mode a kind's letter alone is what players type for "I
  // need one": a piece of that kind is good.
  if (team_play_on() && text[0] != '\0' && text[1] == '\0' && std::strchr("pnbrq", text[0])) {
    value_request(text, true);
    return;
  }

  if (starts(text, "help")) {
    for (const char* help : HELP_LINES) out_text(help);
  } else if (starts(text, "sitting")) {
    set_ghost_pieces("[][]");
    out("tellics ptell Ok, You sitting so my opponent will not get more pieces!\n");
    report_ghost_pieces();
  } else if (starts(text, "coming")) {
    coming(line);
  } else if (starts(text, "sit") && !team_clock_allows_sit(text)) {
    // A strong partner says whose clock the sit races against: with less
    // time than him, waiting would lose the race on this clock.
    if (!team_quiet()) out("tellics ptell My clock is lower than his, I keep moving.\n");
  } else if (starts(text, "sit")) {
    modes.sit_mode = SIT_PARTNER;
    if (!team_quiet()) out("tellics ptell Ok, I sit next move. Tell me when to go.\n");
  } else if (starts(text, "go") || starts(text, "move")) {
    // The strong mode's own sit (mated without help) is not the partner's
    // to end.
    if (!team_play_on() || modes.sit_mode == SIT_PARTNER) modes.sit_mode = SIT_NONE;
    if (!team_quiet()) out("tellics ptell Ok, I'm moving.\n");
  } else if (starts(text, "abort")) {
    out("tellics ptell Requesting abort...\n");
    out("tellics abort\n");
  } else if (starts(text, "flag")) {
    out("tellics ptell Flagging...\n");
    out("tellics flag\n");
  } else if (starts(text, "+")) {
    value_request(text, true);
  } else if (starts(text, "-")) {
    value_request(text, false);
  } else if ((starts(text, "x") || starts(text, "=") || contains(text, "mate me anymore")) &&
             !contains(text, "ptell me")) {
    reset_piece_values();
    team_partner_plays_normally();
    if (!team_quiet()) out("tellics ptell Ok, reverting to STANDARD piece values!\n");
  } else if (starts(text, "i'll have to sit...(dead)") || starts(text, "dead")) {
    partner.partner_sitting = 1;
    partner.partner_dead = 1;
    modes.sit_mode = SIT_NONE;
  } else if (starts(text, "i'll have to sit...(piece)") ||
             starts(text, "i'll have to sit...(lose piece that mates you)")) {
    // The second form is what this engine itself sends when it must sit.
    partner.partner_sitting = 1;
    modes.sit_mode = SIT_NONE;
  } else if (starts(text, "ok, i'm moving")) {
    // The partner plays again: it is neither waiting nor lost any more.
    partner.partner_sitting = 0;
    partner.partner_dead = 0;
  } else if (starts(text, "sorry") || starts(text, "ok")) {
    // acknowledged in silence
  } else if (team_quiet()) {
    // a program's chatter is left unanswered
  } else if (starts(text, "hi") || starts(text, "hello")) {
    out("tellics ptell Greetings.\n");
  } else {
    out("tellics ptell Sorry, but I don't understand that command.\n");
  }
}

void set_ghost_pieces(const char* text) {
  int32_t kept[2][HAND_CODES];
  std::memcpy(kept, pos.ghost_holding, sizeof kept);
  std::memset(pos.ghost_holding, 0, sizeof pos.ghost_holding);

  const char* p = text;
  for (int side = 0; side < 2; ++side) {
    p = std::strchr(p, '[');
    if (!p) break;
    ++p;
    bool bad = false;
    while (*p != ']') {
      int32_t code = piece_from_letter(*p, side);
      if (code == empty_square) {
        bad = true;  // a king, a blank, the end of the text: the request ends here
        break;
      }
      // Bounded like a hand, so that the hand key can cover every piece.
      if (pos.ghost_holding[side][code] < MAX_HAND_COUNT) ++pos.ghost_holding[side][code];
      ++p;
    }
    if (bad) break;
    ++p;
  }

  // The hands carry the ghost pieces on top of the real ones: follow the
  // change even when the request broke off, so that no piece in hand is
  // taken for a real one that is not.
  bool changed = false;
  for (int side = 0; side < 2; ++side)
    for (int code = 0; code < HAND_CODES; ++code) {
      int32_t now = pos.ghost_holding[side][code];
      int32_t before = kept[side][code];
      if (now != before) changed = true;
      for (int32_t k = before; k < now; ++k) add_to_hand(code, side);
      for (int32_t k = now; k < before; ++k) remove_from_hand(code, side);
    }
  // The hands are no longer the new game's: the colour choice must not
  // move the new-game pawn and drop the ghost pieces with it.
  if (changed) new_game_hands = false;
}

void report_ghost_pieces() {
  char white_text[64];
  char black_text[64];
  ghost_text(white_text, sizeof white_text, 0);
  ghost_text(black_text, sizeof black_text, 1);
  if (comp_color == 1)
    out("tellics ptell Ok, I now expect this pieces can coming : Me white [%s] My OPPonent black [%s].\n",
        white_text, black_text);
  else
    out("tellics ptell Ok, I now expect this pieces can coming : My OPPonent White [%s] Me black [%s].\n",
        white_text, black_text);
}

}  // namespace quarlo
