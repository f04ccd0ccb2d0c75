// Shared set-up for in-process tests of the position and driver code.
#pragma once
#include <string>

#include "book/book_state.h"
#include "driver/commands.h"
#include "driver/game_record.h"
#include "eval/ecache.h"
#include "platform/output.h"
#include "position/fen.h"
#include "position/hand.h"
#include "position/material.h"
#include "position/movegen.h"
#include "position/position.h"

namespace quarlo {

// Keys, material table and evaluation cache, once per test binary.
inline void engine_once() {
  static bool done = false;
  if (done) return;
  done = true;
  init_zobrist();
  load_material_values();
  output_capture_begin();
  ecache_allocate(DEFAULT_ECACHE_SIZE);
  output_capture_end();
}

// A new game as "new" sets it up, with the engine playing engine_color.
inline void new_game(int engine_color = 0) {
  engine_once();
  comp_color = engine_color;
  reset_piece_values();
  set_up_new_game();
  ecache_reset();
  ply = 0;
  game_ply = 0;
  key_history[0] = pos.hash;
}

// A position set up as "setboard" does: out of book.
inline void set_position(const char* fen) {
  if (set_board(fen)) book_line_moves = OUT_OF_BOOK;
  ply = 0;
}

}  // namespace quarlo
