#include "driver/commands.h"

#include "book/book_state.h"
#include "book/text_book.h"
#include "driver/game.h"
#include "driver/loop.h"
#include "driver/partner_state.h"
#include "driver/xboard.h"
#include "eval/ecache.h"
#include "eval/material.h"
#include "platform/output.h"
#include "position/fen.h"
#include "position/hand.h"
#include "position/position.h"
#include "proof/proof_state.h"
#include "search/think.h"
#include "search/tt.h"

namespace quarlo {

namespace {
// The engine's colour changed: while the hands are still the new game's,
// the new-game pawn goes to the side the engine does not play.
void set_comp_color(int32_t color) {
  comp_color = color;
  place_new_game_pawn(comp_color);
}

// Steps shared by "new" and "reset": a fresh game on the start position.
void fresh_game() {
  load_material_values();
  init_game();
  hash = compute_hash();
  hold_hash = HOLD_HASH_START;
}
}  // namespace

void cmd_new(const char*) {
  if (xboard_on) out("tellics set 1 Quarlo 0.0.7.Raro07.DebugSearchTree.DudaDavoroziRovedeze&Check (2010)\n");
  if (analyze_on) {
    init_game();
    game_ply = 0;
    return;
  }
  fresh_game();
  if (!keep_tables) {
    clear_tt();
    load_text_book();
    ecache_reset();
  }
  force_on = 0;
  sit_mode = 0;
  partner_sitting = 0;
  partner_dead = 0;
  forced_win_announced = 0;
  fixed_move_time = 0;
  forget_clock();
  root_to_move = 0;
  game_ply = 0;
  // The record starts on the start position, so that a return to it counts
  // towards a repetition like any other position.
  key_history[0] = hash;
  learn_hash = 0;
  reset_ratings();
  reset_piece_values();
  set_comp_color(0);
}

void cmd_reset(const char*) {
  fresh_game();
  clear_tt();
  load_text_book();
  ecache_reset();
  force_on = 0;
  fixed_move_time = 0;
  root_to_move = 0;
  game_ply = 0;
  key_history[0] = hash;
  learn_hash = 0;
  reset_ratings();
  set_comp_color(0);
}

void cmd_fritz(const char*) { keep_tables = 1; }

void cmd_white(const char*) {
  white_to_move = 1;
  root_to_move = 0;
  set_comp_color(0);
}

void cmd_black(const char*) {
  white_to_move = 0;
  root_to_move = 1;
  set_comp_color(1);
}

void cmd_go(const char*) {
  set_comp_color(white_to_move);
  force_on = 0;
}

void cmd_force(const char*) { force_on = 1; }

void cmd_undo(const char*) {
  out("Move number : %d\n", game_ply);
  take_back_ply();
}

void cmd_remove(const char*) {
  if (game_ply < 2) return;
  take_back_ply();
  take_back_ply();
}

void cmd_quit(const char*) { quit_requested = true; }

void cmd_exit(const char*) {
  if (analyze_on) {
    analyze_on = 0;
    background_search = 0;
    time_for_move = 0;
    return;
  }
  quit_requested = true;
}

void cmd_holding(const char* line) { parse_holding(line); }

void cmd_setboard(const char* line) {
  const char* text = line;
  for (int k = 0; k < 9 && *text; ++k) ++text;
  if (!set_board(text)) {
    if (xboard_on)
      out("tellusererror Illegal position\n");
    else
      out("Illegal position: %s\n", text);
    return;
  }
  start_game_record();
}

void print_result_line() {
  switch (game_state) {
    case 1: out("1/2-1/2 {Draw}\n"); break;
    case 2: out("0-1 {Black Mates}\n"); break;
    case 3: out("1-0 {White Mates}\n"); break;
    case 4: out("1/2-1/2 {Fifty move rule}\n"); break;
    case 5: out("1/2-1/2 {3 fold repetition}\n"); break;
    default: break;
  }
}

}  // namespace quarlo
