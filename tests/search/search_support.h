// Set-up for in-process search tests: the tables, a position with hands.
#pragma once
#include <string>

#include "driver/game_record.h"
#include "driver/partner_state.h"
#include "search/iterate.h"
#include "search/ordering.h"
#include "search/root.h"
#include "search/search.h"
#include "search/tt.h"
#include "support/engine.h"

namespace quarlo {

inline void search_once() {
  engine_once();
  static bool done = false;
  if (done) return;
  done = true;
  output_capture_begin();
  TTSize = DEFAULT_TT_SIZE;
  allocate_tt();
  output_capture_end();
}

// A fresh game, then the position and the hands ("holding" text); the engine
// plays the side to move, in console mode, with no partner state.
inline void search_position(const char* fen, const char* hands) {
  search_once();
  new_game(0);
  set_position(fen);
  parse_holding(hands);
  comp_color = pos.white_to_move;
  root_to_move = pos.white_to_move ? 0 : 1;
  start_game_record();
  modes.xboard_on = 0;
  modes.post_on = 0;
  modes.background_search = 0;
  modes.analyze_on = 0;
  modes.sit_mode = 0;
  partner.partner_sitting = partner.partner_dead = 0;
  search_input = SearchInput{};
  game_state = game_on;
  clear_tt();
  clear_quiescent_table();
}

// A fixed-depth search with its output kept out of the test log.
inline Move quiet_search(int depth, std::string* text = nullptr) {
  output_capture_begin();
  Move m = search_fixed_depth(depth);
  std::string s = output_capture_end();
  if (text) *text = s;
  return m;
}

}  // namespace quarlo
