/*
 * Changes the shared game state (pos, modes, settings, the game record) in answer to command
 * lines. The handlers that hand the engine a turn do not search themselves: they set the colour
 * and the holds, and the command loop tests these before it reads the next line. A new game is
 * built in order, first the position, then the record and learning state that start from it, and
 * the engine's colour last.
 */
#include "driver/commands.h"

#include <cstring>

#include "book/book_learn.h"
#include "book/book_state.h"
#include "book/text_book.h"
#include "driver/config.h"
#include "driver/game_record.h"
#include "driver/loop.h"
#include "driver/partner_state.h"
#include "driver/team.h"
#include "driver/xboard.h"
#include "eval/ecache.h"
#include "platform/input.h"
#include "platform/output.h"
#include "platform/version.h"
#include "position/fen.h"
#include "position/hand.h"
#include "position/material.h"
#include "position/movegen.h"
#include "position/position.h"
#include "proof/proof_state.h"
#include "proof/prove.h"
#include "search/iterate.h"
#include "search/tt.h"

namespace quarlo {

namespace {
// The engine's colour changed: while the hands are still the new game's,
// the new-game pawn goes to the side the engine does not play.
void set_comp_color(int32_t color) {
  comp_color = color;
  modes.setboard_hold = 0;
  place_new_game_pawn(comp_color);
}
}  // namespace

void set_up_new_game() {
  load_material_values();
  init_game();
  book_line_moves = 0;
  pos.hold_hash = HOLD_HASH_START;
}

void cmd_new(const char*) {
  if (modes.xboard_on) out("tellics set 1 " QUARLO_LONG_NAME " (2010)\n");
  // While analyzing, only the board, the book line and the ply count restart; the mode, clock and
  // tables stay.
  if (modes.analyze_on) {
    init_game();
    book_line_moves = 0;
    game_ply = 0;
    return;
  }
  set_up_new_game();
  if (!modes.keep_tables) {
    clear_tt();
    load_text_book();
    ecache_reset();
  }
  modes.force_on = 0;
  modes.sit_mode = SIT_NONE;
  partner.partner_sitting = 0;
  partner.partner_dead = 0;
  partner.asked_to_sit = 0;
  team_new_game();
  forced_win_announced = 0;
  settings.fixed_move_time = 0;
  forget_clock();
  root_to_move = 0;
  game_ply = 0;
  // The record starts on the start position, so that a return to it counts
  // towards a repetition like any other position.
  key_history[0] = pos.hash;
  learn_hash = 0;
  reset_ratings();
  reset_piece_values();
  set_comp_color(0);
}

// Clears the tables even after "fritz", and leaves the sit and partner modes as they are.
void cmd_reset(const char*) {
  set_up_new_game();
  clear_tt();
  load_text_book();
  ecache_reset();
  modes.force_on = 0;
  settings.fixed_move_time = 0;
  root_to_move = 0;
  game_ply = 0;
  key_history[0] = pos.hash;
  learn_hash = 0;
  reset_ratings();
  set_comp_color(0);
}

void cmd_fritz(const char*) { modes.keep_tables = 1; }

// comp_color is 1 when the engine plays White, so here White is to move and the engine, as Black,
// waits.
void cmd_white(const char*) {
  pos.white_to_move = 1;
  root_to_move = 0;
  set_comp_color(0);
}

void cmd_black(const char*) {
  pos.white_to_move = 0;
  root_to_move = 1;
  set_comp_color(1);
}

void cmd_go(const char*) {
  // Taking the side to move as its own colour puts the engine on turn once force is off.
  set_comp_color(pos.white_to_move);
  modes.force_on = 0;
}

void cmd_force(const char*) {
  modes.force_on = 1;
  modes.setboard_hold = 0;
}

void cmd_undo(const char*) {
  out("Move number : %d\n", game_ply);
  take_back_ply();
}

void cmd_remove(const char*) {
  // Two plies go together so that the same side stays on move: ply 5 becomes 3, while at ply 1
  // nothing is taken back.
  if (game_ply < 2) return;
  take_back_ply();
  take_back_ply();
}

void cmd_quit(const char*) { quit_requested = true; }

void cmd_exit(const char*) {
  // During analysis the first "exit" only ends the analysis; the next one quits.
  if (modes.analyze_on) {
    modes.analyze_on = 0;
    modes.background_search = 0;
    return;
  }
  quit_requested = true;
}

void cmd_holding(const char* line) { parse_holding(line); }

void cmd_setboard(const char* line) {
  const char* text = line;
  // Skips "setboard " (9 characters) but stops at the end of a shorter line, which leaves an empty
  // text.
  for (int k = 0; k < 9 && *text; ++k) ++text;
  if (!set_board(text)) {
    if (modes.xboard_on)
      out("tellusererror Illegal position\n");
    else
      out("Illegal position: %s\n", text);
    return;
  }
  // Being above the book line's move limit, this value also keeps record_move from adding text to
  // the line.
  book_line_moves = OUT_OF_BOOK;
  start_game_record();
  // Holds the engine back, even when its colour is to move, until a colour command, "go", "force"
  // or a recorded move clears it.
  modes.setboard_hold = 1;
}

void print_result_line() {
  switch (game_state) {
    case stalemate_draw: out("1/2-1/2 {Draw}\n"); break;
    case black_mates: out("0-1 {Black Mates}\n"); break;
    case white_mates: out("1-0 {White Mates}\n"); break;
    case fifty_move_draw: out("1/2-1/2 {Fifty move rule}\n"); break;
    case repetition_draw: out("1/2-1/2 {3 fold repetition}\n"); break;
    case game_on: break;
  }
}

void cmd_result(const char* line) {
  if (!learn_from_results) return;
  // The result text starts at the eighth character.
  const char* text = std::strlen(line) > 7 ? line + 7 : "";
  const int32_t outcome = result_outcome(text, comp_color);
  // A negative outcome teaches nothing, so the learning is skipped.
  if (outcome < 0) return;
  book_learn(outcome, settings.engine_rating, settings.opponent_rating);
}

void prove_position() { prove(modes.xboard_on && modes.post_on); }

void cmd_prove(const char*) {
  out("\nMax time to search (s): ");
  // The status line of the input poll counts from here.
  search_start_time = wall_now();
  char answer[LINE_KEEP + 1];
  // End of input counts as an empty answer, so the buffer is never used unset.
  if (!read_line(answer)) answer[0] = '\0';
  proof_time_limit = answer_to_centis(answer);
  out("\n");
  prove_position();
}

}  // namespace quarlo
