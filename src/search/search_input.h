// What the search is given by the driver: the modes it runs in, the
// partner's state, the configuration switches it uses and its time budget.
#pragma once
#include <cstdint>

namespace quarlo {

struct SearchInput {
  int32_t xboard_on = 0;          // under an interface: input may stop the search
  int32_t post_on = 0;            // thinking output under an interface
  int32_t background_search = 0;  // pondering or analysing: any input ends it
  int32_t analyze_on = 0;
  int32_t partner_sitting = 0;    // the partner waits for pieces
  int32_t partner_dead = 0;       // ... and cannot move at all
  int32_t razor_material = 1;
  int32_t razor_drops = 1;
  int32_t prune_hanging_drops = 0;
  int32_t time_for_move = 0;      // centiseconds
  // The strong mode's search and evaluation instead of the classic ones,
  // with what its clock rules read: the increment, both clocks (0 when not
  // known), whether the time per move is fixed, and what the turn has used
  // already when its search begins again (the hands changed under it).
  int32_t strong = 0;
  int32_t increment = 0;          // centiseconds
  int32_t clock = 0;              // centiseconds
  int32_t opponent_clock = 0;     // centiseconds
  int32_t fixed_time = 0;
  int32_t spent = 0;              // centiseconds
  // The partner's board, as the partner tells it: his opponent's clock (0
  // when not known), which a sit-off on either board races, and that he
  // asked for fast play.
  int32_t race_clock = 0;
  int32_t partner_hurry = 0;
};

// The input of the search under way (or of the last one). The search's
// entry points (iterate.h) set it from the value they are handed; nothing
// else writes it.
extern SearchInput search_input;

}  // namespace quarlo
