// The xboard protocol commands, the time control and the engine settings
// they keep for the search and the book learning.
#pragma once
#include <cstdint>

#include "platform/clock.h"

namespace quarlo {

constexpr int32_t DEFAULT_RATING = 2000;

constexpr int32_t START_CLOCK = 30000;

struct XboardSettings {
  int32_t tc_moves = 40;         // moves per control, 0 for a whole game
  int32_t tc_minutes = 5;        // base time in whole minutes
  int32_t tc_seconds = 0;        // seconds part of a minutes:seconds base
  int32_t tc_increment = 0;      // seconds added per move
  int32_t fixed_move_time = 0;   // centiseconds per move, 0 none
  // The engine's clock in centiseconds as the last "time" line gave it, and
  // whether one has come since the last "new" (before that the start-up
  // value says nothing about the game).
  int32_t engine_clock = START_CLOCK;
  int32_t engine_clock_known = 0;
  WallTime engine_clock_at{};    // when that line came
  // The opponent's clock from "otim", which only the strong mode reads.
  int32_t opponent_clock = START_CLOCK;
  int32_t opponent_clock_known = 0;
  int32_t engine_rating = DEFAULT_RATING;
  int32_t opponent_rating = DEFAULT_RATING;
};

extern XboardSettings settings;

// The start-up values of the settings above.
void reset_time_control();
void reset_ratings();
// Forget the clock of the last game.
void forget_clock();

void cmd_xboard(const char* line);
void cmd_protover(const char* line);
void cmd_rejected(const char* line);
void cmd_post(const char* line);
void cmd_nopost(const char* line);
void cmd_hard(const char* line);
void cmd_easy(const char* line);
void cmd_level(const char* line);
void cmd_st(const char* line);
void cmd_time(const char* line);
void cmd_otim(const char* line);
void cmd_rating(const char* line);
void cmd_ping(const char* line);
void cmd_variant(const char* line);
void cmd_analyze(const char* line);

}  // namespace quarlo
