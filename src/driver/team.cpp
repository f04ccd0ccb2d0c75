#include "driver/team.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "driver/config.h"
#include "driver/game_record.h"
#include "driver/modes.h"
#include "driver/partner_state.h"
#include "driver/think.h"
#include "driver/xboard.h"
#include "platform/clock.h"
#include "platform/output.h"
#include "position/hand.h"
#include "position/movegen.h"
#include "position/position.h"
#include "search/iterate.h"
#include "search/search.h"

namespace quarlo {

TeamState team;

namespace {

struct TeamParams {
  int32_t team_play = 1;
  int32_t sit_floor = 100;     // centiseconds the clock keeps while it sits and loses the race
  // ... and while it may still win it (20, enough to send a move, gave the
  // close sit-offs back between two Quarlos; against Fairy-Stockfish the
  // second all the time is what was measured best).
  int32_t sit_last = 100;
  int32_t sit_margin = 200;    // more than the clock it races, to sit
  int32_t probe_depth = 4;     // of the searches that find the pieces that matter; 0 none
  int32_t probe_clock = 1500;  // below this clock no pieces are looked for
  int32_t piece_signs = 2;     // "+n" (good) or "++n" (very good) for the kinds told
  int32_t danger_kinds = 5;    // told only when at most this many kinds would mate it
  // To whom the pieces are told: 1 a person, 2 a Quarlo too, whose search
  // then weighs them as piece values (measured no gain between two strong
  // engines: off by default for them).
  int32_t piece_tells = 1;
};
const TeamParams DEFAULT_PARAMS;
TeamParams TP;

#define TEAM_PARAM(field, name, lo, hi) {name, &TP.field, DEFAULT_PARAMS.field, lo, hi}
const StrongParam PARAMS[] = {
    TEAM_PARAM(team_play, "team_play", 0, 1),
    TEAM_PARAM(sit_floor, "team_sit_floor", 0, 6000),
    TEAM_PARAM(sit_last, "team_sit_last", 0, 6000),
    TEAM_PARAM(sit_margin, "team_sit_margin", 0, 6000),
    TEAM_PARAM(probe_depth, "team_probe_depth", 0, 6),
    TEAM_PARAM(probe_clock, "team_probe_clock", 0, 1000000),
    TEAM_PARAM(piece_signs, "team_piece_signs", 1, 2),
    TEAM_PARAM(danger_kinds, "team_danger_kinds", 0, 5),
    TEAM_PARAM(piece_tells, "team_piece_tells", 0, 2),
};
#undef TEAM_PARAM
constexpr int PARAM_COUNT = sizeof PARAMS / sizeof PARAMS[0];

constexpr int64_t RACE_CLOCK_LIFE = 3000;  // centiseconds

// Mated within three plies: the engine sits (as the move's search decides).
constexpr int32_t DEAD_BELOW = INF - 4;

constexpr int KINDS = 5;
const char KIND_LETTERS[KINDS + 1] = "pnbrq";
const char* const KIND_NAMES[KINDS] = {"pawn", "knight", "bishop", "rook", "queen"};

bool starts(const char* text, const char* word) { return std::strncmp(text, word, std::strlen(word)) == 0; }

void tell(const char* format, ...) __attribute__((format(printf, 1, 2)));
void tell(const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  out("tellics ptell %s\n", text);
}

// A partner that is a program: acknowledgements and chatter are noise to it.
bool program_partner() { return team.engine_partner || team.quarlo_partner; }

// "time 1234": a clock in centiseconds after the word, or -1.
int32_t clock_after(const char* text, size_t word) {
  const char* p = text + word;
  while (*p == ' ') ++p;
  char* end;
  const long v = std::strtol(p, &end, 10);
  if (end == p || v < 0 || v > 100000000) return -1;
  while (*end == ' ') ++end;
  return *end == '\0' ? static_cast<int32_t>(v) : -1;
}

// The engine's own clock now: the interface's last word, less the time
// since, while the engine is on move.
int32_t own_clock_now() {
  int64_t c = settings.engine_clock;
  if (comp_color == pos.white_to_move) c -= centis_since(settings.engine_clock_at);
  return static_cast<int32_t>(std::max<int64_t>(c, 0));
}

// "sit (his clock 83.50)": the clock named, in centiseconds, or -1.
int32_t named_clock(const char* text) {
  const char* c = std::strstr(text, "clock ");
  if (!c) return -1;
  int whole = 0, part = 0;
  if (std::sscanf(c + 6, "%d.%2d", &whole, &part) < 1 || whole < 0 || whole > 1000000 || part < 0) return -1;
  return whole * 100 + part;
}

int own_side() { return comp_color == 1 ? 0 : 1; }

// The side to move's score of a short search, with one more piece of a kind
// in a side's hand (kind -1: none).
int32_t probe_score(int kind, int side, int32_t depth) {
  int32_t code = 0;
  if (kind >= 0) {
    code = piece_from_letter(static_cast<char>(KIND_LETTERS[kind] - 'a' + 'A'), side);
    add_to_hand(code, side);
  }
  SearchInput in = driver_search_input();
  in.post_on = 0;
  in.background_search = 0;
  in.analyze_on = 0;
  Move m;
  int32_t s = 0;
  const bool has_move = search_to_depth(depth, in, &m, &s);
  if (kind >= 0) remove_from_hand(code, side);
  return has_move ? s : -INF;
}

// "knight", "knight or bishop", "knight, bishop or rook".
void kind_list(char* text, size_t size, uint32_t kinds) {
  int n = 0, total = 0;
  for (int k = 0; k < KINDS; ++k) total += (kinds >> k) & 1;
  text[0] = '\0';
  for (int k = 0; k < KINDS; ++k) {
    if (!((kinds >> k) & 1)) continue;
    const size_t used = std::strlen(text);
    const char* sep = n == 0 ? "" : (n == total - 1 ? " or " : ", ");
    std::snprintf(text + used, size - used, "%s%s", sep, KIND_NAMES[k]);
    ++n;
  }
}

void letters(char* text, uint32_t kinds) {
  int n = 0;
  for (int k = 0; k < KINDS; ++k)
    if ((kinds >> k) & 1) text[n++] = KIND_LETTERS[k];
  text[n] = '\0';
}

// The pieces that matter on this board, told when they change: in the
// requests this engine understands to a partner that does, in words to a
// person, and not at all to a program that knows neither.
void tell_pieces(uint32_t needed, uint32_t dangerous) {
  // Too many kinds that mate it say no more than "give nothing".
  if (__builtin_popcount(dangerous) > TP.danger_kinds) dangerous = 0;
  const uint32_t gone = team.told_dangerous & ~dangerous & ~team.seen_dangerous;
  team.seen_dangerous = dangerous;
  dangerous |= team.told_dangerous & ~gone;
  if (needed == team.told_needed && dangerous == team.told_dangerous) return;
  if (team.engine_partner && !team.quarlo_partner) return;
  const bool dropped = (team.told_needed & ~needed) || (team.told_dangerous & ~dangerous);
  char text[64];
  if (team.quarlo_partner) {
    if (dropped) tell("x");
    if (needed && (dropped || needed != team.told_needed)) {
      letters(text, needed);
      tell("%s%s", TP.piece_signs == 1 ? "+" : "++", text);
    }
    if (dangerous && (dropped || dangerous != team.told_dangerous)) {
      letters(text, dangerous);
      tell("%s%s", TP.piece_signs == 1 ? "-" : "--", text);
    }
  } else {
    if (needed && needed != team.told_needed) {
      kind_list(text, sizeof text, needed);
      tell("I need a %s: it mates or saves my board.", text);
    }
    if (dangerous && dangerous != team.told_dangerous) {
      kind_list(text, sizeof text, dangerous);
      tell("Do not give away a %s: it mates me.", text);
    }
    if (!needed && !dangerous) tell("x (no piece matters on my board now)");
  }
  team.told_needed = needed;
  team.told_dangerous = dangerous;
}

// A piece more in the engine's hand that turns the board (a mate, or out of
// a mate), and one more in the opponent's hand that mates the engine. Short
// searches, stopped early when they take more than a sliver of the clock.
void look_for_pieces() {
  const int32_t depth = TP.probe_depth;
  const WallTime start = wall_now();
  const int32_t allowed = std::max(3, settings.engine_clock / 300);
  const int own = own_side();
  // The searches score for the side to move; these are the engine's view.
  const int32_t view = comp_color == pos.white_to_move ? 1 : -1;
  auto probe = [&](int kind, int side) { return view * probe_score(kind, side, depth); };
  const int32_t base = probe(-1, own);
  uint32_t needed = 0, dangerous = 0;
  for (int k = 0; k < KINDS && centis_since(start) < allowed; ++k) {
    if (base <= MATE_FOUND) {
      const int32_t v = probe(k, own);
      // A mate, or no longer the mate soon that makes it sit.
      if (v > MATE_FOUND || (base < -DEAD_BELOW && v >= -DEAD_BELOW)) needed |= 1u << k;
    }
    if (base >= -MATE_FOUND && centis_since(start) < allowed) {
      const int32_t v = probe(k, 1 - own);
      if (v < -MATE_FOUND) dangerous |= 1u << k;
    }
  }
  ply = 0;
  tell_pieces(needed, dangerous);
}

// A clock is told again when it moved by a fortieth, and by half a second
// at least.
// The clock a sit keeps. Behind the clock it races (or not knowing it), the
// wait is lost: it stops a second before its flag and the opponent must
// find the mate. Ahead, the other sitter's flag falls first, so it sits on
// to the last moment that still lets a move out.
int32_t sit_floor() {
  const int32_t race = team_race_clock();
  return race > 0 && own_clock_now() > race ? std::min(TP.sit_last, TP.sit_floor) : TP.sit_floor;
}

bool differs(int32_t now, int32_t told) { return told < 0 || std::abs(now - told) >= std::max(50, now / 40); }

}  // namespace

const StrongParam* team_params(int* count) {
  *count = PARAM_COUNT;
  return PARAMS;
}

void team_reset_params() { TP = DEFAULT_PARAMS; }

bool team_play_on() { return strong_mode && TP.team_play; }

void team_new_game() {
  const TeamState kept = team;
  team = TeamState{};
  team.engine_partner = kept.engine_partner;
  team.quarlo_partner = kept.quarlo_partner;
}

void team_forget_partner() { team = TeamState{}; }

// The handshake names the short words' dialect first: Fairy-Stockfish tells
// its clocks, and reads ours, to a partner that speaks its protocol.
void team_greet() {
  if (team_play_on()) tell("partner Fairy-Stockfish protocol: Quarlo is an engine that speaks it. Ask it 'help' for supported commands.");
}

bool team_clock_allows_sit(const char* text) {
  if (!strong_mode || !settings.engine_clock_known) return true;
  int32_t race = named_clock(text);
  if (race < 0) race = team_race_clock() - 1;
  if (race < 0) return true;
  const int32_t margin = team_play_on() ? TP.sit_margin : 200;
  return settings.engine_clock > race + margin;
}

bool team_ptell(const char* text) {
  if (!team_play_on()) return false;
  if (starts(text, "partner ") && std::strstr(text, " is an engine")) {
    team.engine_partner = 1;
    if (std::strstr(text, "quarlo")) team.quarlo_partner = 1;
    return true;
  }
  if (starts(text, "hello! i am quarlo")) {
    team.quarlo_partner = 1;
    return true;
  }
  if (starts(text, "time ") || starts(text, "otim ")) {
    const int32_t c = clock_after(text, 5);
    if (c < 0) return false;
    if (text[0] == 't') {
      team.partner_clock = c;
      team.partner_clock_known = 1;
    } else {
      team.partner_opponent_clock = c;
      team.partner_opponent_clock_known = 1;
      team.partner_opponent_clock_at = wall_now();
    }
    return true;
  }
  if (std::strcmp(text, "hurry") == 0) {
    // A person's "hurry": stop any sit he asked for, and play fast.
    if (modes.sit_mode == SIT_PARTNER) modes.sit_mode = SIT_NONE;
    team.partner_wants_fast = 1;
    if (!program_partner()) tell("Ok, I play fast.");
    return true;
  }
  if (std::strcmp(text, "fast") == 0 || std::strcmp(text, "slow") == 0) {
    team.partner_wants_fast = text[0] == 'f';
    if (!program_partner()) tell(text[0] == 'f' ? "Ok, I play fast." : "Ok, I play at my own pace again.");
    return true;
  }
  return false;
}

bool team_quiet() { return team_play_on() && program_partner(); }

void team_partner_plays_normally() {
  if (!team_play_on()) return;
  partner.partner_dead = 0;
  partner.partner_sitting = 0;
  team.partner_wants_fast = 0;
}

void team_tell_dead() {
  if (team.engine_partner)
    tell("dead");
  else
    tell("I'll have to sit...(dead)");
}

void team_tell_moving_again() {
  if (team.engine_partner)
    tell("x");
  else
    tell("Ok, I'm moving.");
}

void team_mating(bool mating) {
  if (mating && !partner.asked_to_sit && partner.partner_known && settings.opponent_clock_known) {
    const int32_t his = std::max(settings.opponent_clock, 0);
    // A partner with less time than the opponent would lose the wait.
    if (team_play_on() && team.partner_clock_known && team.partner_clock <= his + TP.sit_margin) return;
    if (team_play_on() && team.engine_partner)
      tell("sit");
    else
      tell("sit (his clock %d.%02d)", his / 100, his % 100);
    partner.asked_to_sit = 1;
  } else if (!mating && partner.asked_to_sit) {
    tell("go");
    partner.asked_to_sit = 0;
  }
}

void team_after_move(int32_t turn_centis) {
  if (!team_play_on() || !partner.partner_known || game_state != game_on) return;
  if (team.engine_partner && settings.engine_clock_known && settings.opponent_clock_known) {
    const int32_t own =
        std::max(0, settings.engine_clock - turn_centis) + std::min(settings.tc_increment, 10000) * 100;
    const int32_t his = std::max(settings.opponent_clock, 0);
    if (differs(own, team.told_clock) || differs(his, team.told_opponent_clock)) {
      tell("time %d", own);
      tell("otim %d", his);
      team.told_clock = own;
      team.told_opponent_clock = his;
    }
  }
  team_pieces();
}

void team_pieces() {
  if (!team_play_on() || !partner.partner_known || game_state != game_on || TP.probe_depth <= 0) return;
  // Nobody to tell: a program that knows no piece requests, or one that is
  // not to be told them.
  if (team.engine_partner && !team.quarlo_partner) return;
  if (TP.piece_tells < (team.quarlo_partner ? 2 : 1)) return;
  if (!settings.engine_clock_known || settings.engine_clock > TP.probe_clock) look_for_pieces();
}

int32_t team_sit_budget() {
  if (!team_play_on() || modes.sit_mode == SIT_NONE || modes.analyze_on || !settings.engine_clock_known ||
      comp_color != pos.white_to_move)
    return -1;
  return std::max(0, own_clock_now() - sit_floor());
}

bool team_sit_floor_reached() {
  return team_play_on() && settings.engine_clock_known && own_clock_now() <= sit_floor();
}

// The partner tells his opponent's clock after his own move, when it starts
// to run; it runs until that opponent moves and stands while the partner
// thinks: half the time since is a fair guess of what it lost. A clock told
// long ago says nothing any more.
int32_t team_race_clock() {
  if (!team_play_on() || !team.partner_opponent_clock_known) return 0;
  const int64_t since = centis_since(team.partner_opponent_clock_at);
  if (since > RACE_CLOCK_LIFE) return 0;
  return static_cast<int32_t>(std::max<int64_t>(team.partner_opponent_clock - since / 2, 1));
}

}  // namespace quarlo
