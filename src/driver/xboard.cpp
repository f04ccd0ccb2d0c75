/*
 * Carries out the interface's text commands: each handler takes the command line, reads its
 * numbers at a fixed character position and stores them in the shared settings and modes. Nothing
 * is computed from them here; move_budget, think and the team play read them when a move is
 * chosen. Numbers that are missing leave the stored values as they were, except for ratings and
 * ping. Only cmd_analyze starts a search itself.
 */
#include "driver/think.h"
#include "driver/xboard.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "book/text_book.h"
#include "driver/config.h"
#include "driver/edit.h"
#include "driver/game_record.h"
#include "driver/strong_options.h"
#include "eval/ecache.h"
#include "platform/clock.h"
#include "platform/output.h"
#include "platform/version.h"
#include "position/material.h"
#include "position/position.h"
#include "search/tt.h"

namespace quarlo {

XboardSettings settings;

namespace {

// The argument text of a command: from the given character position
// (counted from 1), empty when the line is shorter.
const char* argument(const char* line, size_t position) {
  // "level 40 5 0" with position 7 yields "40 5 0"; a bare "level" yields the terminator, which
  // scan_number refuses.
  size_t n = std::strlen(line);
  return n >= position ? line + position - 1 : line + n;
}

// A decimal number as scanf reads one (leading blanks skipped), kept within
// 32 bits. False, with p unchanged, when there is none.
bool scan_number(const char*& p, int32_t* value) {
  const char* q = p;
  while (*q == ' ' || *q == '\t') ++q;
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(q, &end, 10);
  if (end == q) return false;
  // strtol stops at the limits of long, so a number with too many digits also ends at the 32-bit
  // limit of its sign.
  if (v > INT32_MAX) v = INT32_MAX;
  if (v < INT32_MIN) v = INT32_MIN;
  *value = static_cast<int32_t>(v);
  // Left right behind the digits, which is how cmd_level finds the ':' of "2:30".
  p = end;
  return true;
}

int32_t clamp32(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

}  // namespace

void reset_time_control() {
  const XboardSettings start;
  settings.tc_moves = start.tc_moves;
  settings.tc_minutes = start.tc_minutes;
  settings.tc_seconds = start.tc_seconds;
  settings.tc_increment = start.tc_increment;
  settings.fixed_move_time = start.fixed_move_time;
}

// The known flags go back with the values, because move_budget limits its time by the clock only
// while the flag is set.
void forget_clock() {
  const XboardSettings start;
  settings.engine_clock = start.engine_clock;
  settings.engine_clock_known = start.engine_clock_known;
  settings.opponent_clock = start.opponent_clock;
  settings.opponent_clock_known = start.opponent_clock_known;
}

void reset_ratings() {
  const XboardSettings start;
  settings.engine_rating = start.engine_rating;
  settings.opponent_rating = start.opponent_rating;
}

void cmd_xboard(const char*) {
  modes.xboard_on = 1;
  modes.diagram_on ^= 1;
  // An interrupt from the interface would otherwise end the process; sigint=0 is announced only
  // later, in cmd_protover.
  ignore_sigint();
  out("\n");
  out("tellics set f5 bughouse\n");
}

void cmd_protover(const char*) {
  out("feature ping=1 setboard=1 playother=0 san=0 usermove=0 time=1\n");
  out("feature draw=0 sigint=0 sigterm=0 reuse=1 analyze=1\n");
  if (strong_mode)
    out("feature myname=\"" QUARLO_LONG_NAME " strong\"\n");
  else
    out("feature myname=\"" QUARLO_LONG_NAME "\"\n");
  out("feature variants=\"bughouse\"\n");
  if (strong_mode) announce_strong_options();
  // done=1 ends the feature list for the interface, so the strong options have to be announced
  // before it.
  out("feature colors=1 ics=0 name=0 done=1\n");
}

void cmd_rejected(const char*) { out("Interface does not support a required feature...expect trouble.\n"); }

// Under the interface "post" switches on; typed at a terminal it toggles.
void cmd_post(const char*) { modes.post_on = modes.xboard_on ? 1 : modes.post_on ^ 1; }
void cmd_nopost(const char*) { modes.post_on = 0; }
void cmd_hard(const char*) { modes.ponder_on = 1; }
void cmd_easy(const char*) { modes.ponder_on = 0; }

// "level 0 2:30 1" gives 0 moves, 2 minutes, 30 seconds and increment 1, from which move_budget
// takes 150 * 100 / 60 = 250 centiseconds a move.
void cmd_level(const char* line) {
  const char* p = argument(line, 7);
  int32_t v;
  if (std::strchr(p, ':')) {
    if (scan_number(p, &v)) {
      settings.tc_moves = v;
      if (scan_number(p, &v)) {
        settings.tc_minutes = v;
        if (*p == ':') {
          ++p;
          if (scan_number(p, &v)) {
            settings.tc_seconds = v;
            if (scan_number(p, &v)) settings.tc_increment = v;
          }
        }
      }
    }
  } else if (scan_number(p, &v)) {
    settings.tc_moves = v;
    if (scan_number(p, &v)) {
      // A base in whole minutes: the seconds of an earlier control go.
      settings.tc_minutes = v;
      settings.tc_seconds = 0;
      if (scan_number(p, &v)) settings.tc_increment = v;
    }
  }
  // move_budget prefers a fixed time, so one left from "st" would override the new level.
  settings.fixed_move_time = 0;
}

void cmd_st(const char* line) {
  const char* p = argument(line, 4);
  int32_t v;
  // "st 5" is kept as 500 centiseconds; "st 0" gives 0, which move_budget takes as no fixed time.
  if (scan_number(p, &v)) settings.fixed_move_time = clamp32(static_cast<int64_t>(v) * 100);
}

namespace {
// "time N" and "otim N": a clock in centiseconds, and that it is known now.
void read_clock(const char* line, int32_t* clock, int32_t* known) {
  const char* p = argument(line, 6);
  int32_t v;
  if (!scan_number(p, &v)) return;
  *clock = v;
  *known = 1;
}
}  // namespace

void cmd_time(const char* line) {
  read_clock(line, &settings.engine_clock, &settings.engine_clock_known);
  // own_clock_now deducts the time since this moment while the engine is on move, so a sit sees
  // its clock run down.
  settings.engine_clock_at = wall_now();
}

void cmd_otim(const char* line) { read_clock(line, &settings.opponent_clock, &settings.opponent_clock_known); }

void cmd_rating(const char* line) {
  const char* p = argument(line, 8);
  int32_t v;
  if (scan_number(p, &v)) {
    settings.engine_rating = v;
    if (scan_number(p, &v)) settings.opponent_rating = v;
  }
  if (settings.engine_rating == 0) settings.engine_rating = DEFAULT_RATING;
  if (settings.opponent_rating == 0) settings.opponent_rating = DEFAULT_RATING;
}

void cmd_ping(const char* line) {
  const char* p = argument(line, 6);
  int32_t v = 0;
  // Without a number the answer is still sent, as "pong 0", since the interface may be waiting for
  // it.
  scan_number(p, &v);
  out("pong %d\n", v);
}

void cmd_variant(const char* line) {
  if (std::strstr(line, "bughouse")) {
    load_material_values();
    load_text_book();
  }
  // Done for every variant name, and after the loading, so that no score stored before it is
  // reused.
  pos.hash = compute_hash();
  clear_tt();
  pos.hold_hash = HOLD_HASH_START;
  ecache_reset();
}

void cmd_analyze(const char*) {
  modes.analyze_on = 1;
  if (!kings_in_place()) {
    report_illegal_position();
    return;
  }
  // Makes think skip the books and, with analyze mode on, search under BACKGROUND_BUDGET; the move
  // it returns is dropped.
  modes.background_search = 1;
  think();
  ply = 0;
}

}  // namespace quarlo
