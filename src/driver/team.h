// The strong mode's team play, on top of the partner requests every mode
// understands: the four clocks (its own board's from the interface, the
// partner's board's from the partner's tells), the sit-off rules they decide,
// the pieces its board needs and the pieces that would mate it, and the short
// words other engines use ("sit", "go", "fast", "slow", "dead", "x", "time N",
// "otim N"). Nothing here runs in the classic mode.
#pragma once
#include <cstdint>

#include "eval/strong_eval.h"
#include "platform/clock.h"

namespace quarlo {

// Who the partner is, by what he said: a partner that speaks the short
// words of engines (he announced "partner NAME is an engine"), and one that
// understands this engine's own requests ("+n", "--b", the long sit tells).
struct TeamState {
  int32_t engine_partner = 0;
  int32_t quarlo_partner = 0;
  // The partner's clocks, in centiseconds, as he last told them.
  int32_t partner_clock = 0;
  int32_t partner_clock_known = 0;
  int32_t partner_opponent_clock = 0;
  int32_t partner_opponent_clock_known = 0;
  WallTime partner_opponent_clock_at{};  // when it was told
  int32_t partner_wants_fast = 0;  // "fast" until "slow" or "x"
  // What was last told, so that only changes are told.
  int32_t told_clock = -1;
  int32_t told_opponent_clock = -1;
  uint32_t told_needed = 0;    // kinds (bit per kind, pawn first) that mate or save this board
  uint32_t told_dangerous = 0; // kinds that would let the opponent mate
  // A kind found dangerous once is told at once, but no longer so only when
  // a second look agrees: the partner's values do not flicker.
  uint32_t seen_dangerous = 0;
};

extern TeamState team;

// The options of the team play: "team_play" 0 turns all of it off.
const StrongParam* team_params(int* count);
void team_reset_params();
bool team_play_on();

// A new game: the clocks and what was told are forgotten, the partner kept.
void team_new_game();
// "partner NAME": the line that tells an engine partner what this one is.
void team_greet();
// The partner is gone.
void team_forget_partner();
// A partner's tell (lower case, after "ptell "): true when the team play
// handled it, false to leave it to the classic handling.
bool team_ptell(const char* text);
// A program for a partner: the engine keeps its acknowledgements to itself.
bool team_quiet();
// "x" from the partner, in the strong mode: besides his piece values, he is
// neither dead, nor sitting, nor in a hurry any more.
void team_partner_plays_normally();
// The same sit rule for "sit (his clock N)" and a bare "sit": the engine
// waits only with more time than the clock it races against.
bool team_clock_allows_sit(const char* text);

// Tells, in the partner's language.
void team_tell_dead();
void team_tell_moving_again();
// Mating by force (or no longer): ask the partner to wait, or to go again.
void team_mating(bool mating);
// After its own move: the clocks, and the pieces that matter on this board.
void team_after_move(int32_t turn_centis);
// The pieces that matter on this board, told when they changed.
void team_pieces();

// While it sits on move: the centiseconds it may still wait before the
// floor, and whether the floor is reached (then it moves).
int32_t team_sit_budget();
bool team_sit_floor_reached();

// The clock of the partner's opponent, for the time rules (0: not known).
int32_t team_race_clock();

}  // namespace quarlo
