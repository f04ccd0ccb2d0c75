#include "driver/loop.h"

#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "book/book_build.h"
#include "book/book_state.h"
#include "book/learn_file.h"
#include "book/text_book.h"
#include "driver/commands.h"
#include "driver/config.h"
#include "driver/console.h"
#include "driver/display.h"
#include "driver/edit.h"
#include "driver/epd.h"
#include "driver/game_record.h"
#include "driver/partner.h"
#include "driver/partner_state.h"
#include "driver/statistics.h"
#include "driver/strong_options.h"
#include "driver/team.h"
#include "driver/think.h"
#include "driver/xboard.h"
#include "eval/ecache.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/output.h"
#include "platform/trace.h"
#include "platform/version.h"
#include "position/hand.h"
#include "position/material.h"
#include "position/movegen.h"
#include "position/notation.h"
#include "position/position.h"
#include "proof/proof_state.h"
#include "search/poll.h"
#include "search/search.h"
#include "search/tt.h"

namespace quarlo {

bool quit_requested = false;

namespace {

constexpr const char* BANNER = "Quarlo " QUARLO_VERSION ", a bughouse chess engine\n";

enum class Match { whole, first, placement };
enum class When { always, edit_only };

struct Command {
  const char* word;
  Match match;
  int n;  // characters compared for Match::first
  When when;
  void (*handler)(const char* line);
};

void no_effect(const char*) {}
void cmd_move_now(const char* line);

// The command table, tried in this order; the first entry that matches wins.
const Command COMMANDS[] = {
    {"quit", Match::whole, 0, When::always, cmd_quit},
    {"exit", Match::whole, 0, When::always, cmd_exit},
    {"diagram", Match::whole, 0, When::always, cmd_diagram},
    {"d", Match::whole, 0, When::always, cmd_diagram},
    {"perft", Match::first, 5, When::always, cmd_perft},
    {"new", Match::whole, 0, When::always, cmd_new},
    {"xboard", Match::whole, 0, When::always, cmd_xboard},
    {"nodes", Match::whole, 0, When::always, cmd_nodes},
    {"nps", Match::whole, 0, When::always, cmd_nps},
    {"post", Match::whole, 0, When::always, cmd_post},
    {"nopost", Match::whole, 0, When::always, cmd_nopost},
    {"random", Match::whole, 0, When::always, no_effect},
    {"hard", Match::whole, 0, When::always, cmd_hard},
    {"easy", Match::whole, 0, When::always, cmd_easy},
    {"?", Match::whole, 0, When::always, cmd_move_now},
    {"white", Match::whole, 0, When::always, cmd_white},
    {"black", Match::whole, 0, When::always, cmd_black},
    {"force", Match::whole, 0, When::always, cmd_force},
    {"debug", Match::whole, 0, When::always, cmd_debug},
    {"debug2", Match::whole, 0, When::always, cmd_debug2},
    {"debugst", Match::whole, 0, When::always, cmd_debugst},
    {"nodebug", Match::whole, 0, When::always, cmd_nodebug},
    {"nodebugst", Match::whole, 0, When::always, cmd_nodebugst},
    {"go", Match::whole, 0, When::always, cmd_go},
    {"time", Match::first, 4, When::always, cmd_time},
    {"otim", Match::first, 4, When::always, cmd_otim},
    {"level", Match::first, 5, When::always, cmd_level},
    {"rating", Match::first, 6, When::always, cmd_rating},
    {"holding", Match::first, 7, When::always, cmd_holding},
    {"variant", Match::first, 7, When::always, cmd_variant},
    {"analyze", Match::first, 7, When::always, cmd_analyze},
    {"undo", Match::first, 4, When::always, cmd_undo},
    {"remove", Match::first, 5, When::always, cmd_remove},
    {"edit", Match::first, 4, When::always, cmd_edit},
    {".", Match::first, 1, When::edit_only, cmd_edit_done},
    {"c", Match::first, 1, When::edit_only, cmd_edit_color},
    {"#", Match::first, 1, When::edit_only, cmd_clear_board},
    {"", Match::placement, 3, When::edit_only, cmd_place},
    {"partner", Match::first, 7, When::always, cmd_partner},
    {"ptell", Match::first, 5, When::always, handle_ptell},
    {"test", Match::first, 4, When::always, cmd_test},
    {"st", Match::first, 2, When::always, cmd_st},
    {"book", Match::first, 4, When::always, cmd_book},
    {"speed", Match::first, 5, When::always, cmd_speed},
    {"result", Match::first, 6, When::always, cmd_result},
    {"prove", Match::first, 5, When::always, cmd_prove},
    {"ping", Match::first, 4, When::always, cmd_ping},
    {"fritz", Match::first, 5, When::always, cmd_fritz},
    {"reset", Match::first, 5, When::always, cmd_reset},
    {"setboard", Match::first, 8, When::always, cmd_setboard},
    {".", Match::first, 1, When::always, no_effect},
    {"protover 2", Match::first, 10, When::always, cmd_protover},
    {"accepted", Match::first, 8, When::always, no_effect},
    {"option", Match::first, 6, When::always, cmd_option},
    {"rejected", Match::first, 8, When::always, cmd_rejected},
    {"warranty", Match::first, 8, When::always, cmd_warranty},
    {"distribution", Match::first, 12, When::always, cmd_distribution},
    {"help", Match::whole, 0, When::always, cmd_help},
};

bool matches(const Command& c, const char* line) {
  if (c.when == When::edit_only && !modes.edit_on) return false;
  if (c.match == Match::whole) return std::strcmp(line, c.word) == 0;
  if (c.match == Match::placement) return is_placement(line);
  return std::strncmp(line, c.word, static_cast<size_t>(c.n)) == 0;
}

void prompt() {
  if (modes.xboard_on) return;
  if (modes.diagram_on) {
    out("\n");
    print_board(1 - comp_color);
  }
  out("Quarlo: ");
}

// The engine's colour is to move and nothing but a sit can hold it back.
bool on_move() {
  return modes.edit_on == 0 && comp_color == pos.white_to_move && modes.force_on == 0 && modes.setboard_hold == 0 &&
         game_state == game_on && kings_in_place();
}

bool engines_turn() { return on_move() && modes.sit_mode == SIT_NONE; }

// Record and announce the move think chose, with the statistics of its
// search. The empty move is never played.
void play_engine_move(const Move& m) {
  output_hold();  // the statistics and the move leave in one write
  char text[MOVE_TEXT_SIZE];
  move_to_coord(text, m);
  bool played = false;
  if (!is_null_move(m) && record_move(m, text)) {
    played = true;
    ply = 1;  // the repetition test counts the move just made as the root's
    if (is_draw())
      set_game_state(repetition_draw);
    else if (pos.fifty > 100)
      set_game_state(fifty_move_draw);
    ply = 0;
  }
  print_statistics_block(search_clock_end - search_clock_start);
  if (played) {
    if (modes.xboard_on)
      out("move %s\n", text);
    else
      out("\n%s\n", text);
  }
  if (game_state != game_on) print_result_line();
  output_release();
  // The partner hears of the clocks and of the pieces that matter now.
  if (played && modes.xboard_on) team_after_move(static_cast<int32_t>(std::min<int64_t>(
                                      std::max<int64_t>(centis_since(settings.engine_clock_at), 0), INT32_MAX)));
}

// The end of the engine's turn: the result when the game is over, else the move.
void finish_turn(const Move& m) {
  const bool engine_mated =
      (comp_color == 1 && game_state == black_mates) || (comp_color == 0 && game_state == white_mates);
  if (engine_mated || game_state == stalemate_draw || game_state == fifty_move_draw ||
      game_state == repetition_draw) {
    print_result_line();
    return;
  }
  play_engine_move(m);
}

// "?" while the engine sits on move: it plays at once, the move found so
// far or, when there is none, that of a short search.
void move_now(const Move& found) {
  modes.sit_mode = SIT_NONE;
  if (!is_null_move(found)) {
    finish_turn(found);
    return;
  }
  search_clock_start = cpu_millis();
  const Move m = think_move_now();
  search_clock_end = cpu_millis();
  ply = 0;
  finish_turn(m);
}

Move timed_think(int32_t spent = 0) {
  modes.background_search = 0;
  search_clock_start = cpu_millis();
  const Move m = think(spent);
  search_clock_end = cpu_millis();
  ply = 0;
  return m;
}

void take_in_waiting_lines();

// The engine's turn. After a sit of its own, the pieces in hand changed and
// it thinks again: the sit ends when the search no longer finds its reason.
void engine_turn(bool after_own_sit = false) {
  const WallTime turn_start = wall_now();
  Move m = timed_think();
  // The strong search stops when pieces arrive while it thinks: the lines
  // waiting are taken in, and it thinks again on the time that is left.
  while (search_flags.hands_changed) {
    search_flags.hands_changed = 0;
    take_in_waiting_lines();
    if (quit_requested || !engines_turn()) return;
    m = timed_think(static_cast<int32_t>(std::min<int64_t>(centis_since(turn_start), INT32_MAX)));
  }
  if (modes.sit_mode) {
    // It decided to sit, unless "?" came while it thought.
    if (search_flags.move_now_requested) move_now(m);
    return;
  }
  if (after_own_sit && !is_null_move(m)) {
    if (team_play_on())
      team_tell_moving_again();
    else
      out("tellics ptell Ok, I'm moving.\n");
  }
  finish_turn(m);
}

// Pondering, waiting while it sits, or analysis: a search whose move is not
// played, until input arrives.
void background_turn() {
  // Not while a position is being edited: its piece list is stale.
  if (!modes.xboard_on || game_state != game_on || modes.edit_on || !kings_in_place()) return;
  const bool pondering = modes.ponder_on && !modes.edit_on && !modes.force_on && game_ply > 0;
  if (!(modes.sit_mode || pondering || modes.analyze_on)) return;
  const int64_t clock_start = cpu_millis();
  // In the strong mode a sit on move lasts until input comes or the clock
  // reaches its floor: then the engine moves.
  const bool sit_on_clock = modes.sit_mode && !modes.analyze_on && on_move() && team_sit_budget() >= 0;
  Move m;
  for (;;) {
    modes.background_search = 1;
    m = think();
    modes.background_search = 0;
    ply = 0;
    if (!sit_on_clock || search_flags.move_now_requested || quit_requested) break;
    if (team_sit_floor_reached()) {
      search_flags.move_now_requested = 1;
      break;
    }
    if (input_waiting()) break;
  }
  if (search_flags.move_now_requested && modes.sit_mode && !modes.analyze_on && on_move()) {
    search_clock_start = clock_start;
    search_clock_end = cpu_millis();
    move_now(m);
  }
}

// Every whole line that is waiting, handled as the loop would.
void take_in_waiting_lines() {
  char line[LINE_KEEP + 1];
  while (!quit_requested && input_line_waiting()) {
    if (!read_line(line)) {
      quit_requested = true;
      return;
    }
    handle_line(line);
  }
}

void cmd_move_now(const char*) {
  if (modes.sit_mode && !modes.analyze_on && on_move()) move_now(Move{});
}

// The lines that bring pieces in hand or ghost pieces.
bool hands_line(const char* line) {
  // Looked at before the line is lower-cased for the command table.
  return strncasecmp(line, "holding", 7) == 0 || strncasecmp(line, "ptell coming", 12) == 0 ||
         strncasecmp(line, "ptell sitting", 13) == 0;
}

void opponent_move(char* line) {
  Move m;
  if (kings_in_place() && find_move(line, &m) && record_move(m, line)) {
    if (modes.diagram_on) {
      out("\n");
      print_board(1 - comp_color);
    }
    return;
  }
  out("Illegal move: %s\n", line);
}

}  // namespace

namespace {
void dispatch_line(char* line) {
  if (!modes.edit_on && is_move_text(line)) {
    opponent_move(line);
    return;
  }
  // An option's value may be a file name: of an option line only the name
  // is lower-cased.
  const bool keep_value = strong_mode && strncasecmp(line, "option", 6) == 0;
  if (!std::strstr(line, "setboard"))
    for (char* p = line; *p && !(keep_value && *p == '='); ++p)
      *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
  if (refused_while_editing(line)) return;
  for (const Command& c : COMMANDS) {
    if (matches(c, line)) {
      c.handler(line);
      return;
    }
  }
  if (!modes.xboard_on) out("Illegal move: %s\n", line);
}
}  // namespace

void handle_line(char* line) {
  // Only a line that brings pieces, while the engine sits by its own
  // decision, can end the sit.
  if (modes.sit_mode != SIT_OWN || !hands_line(line)) {
    dispatch_line(line);
    return;
  }
  int32_t hands[2][HAND_CODES], ghosts[2][HAND_CODES];
  std::memcpy(hands, pos.holding, sizeof hands);
  std::memcpy(ghosts, pos.ghost_holding, sizeof ghosts);
  dispatch_line(line);
  if (modes.sit_mode == SIT_OWN && on_move() &&
      (std::memcmp(hands, pos.holding, sizeof hands) != 0 || std::memcmp(ghosts, pos.ghost_holding, sizeof ghosts) != 0))
    engine_turn(true);
}

void startup() {
  DebugRun = 0;
  DebugRunST = 0;
  read_configuration();
  init_zobrist();
  load_material_values();
  if (!load_text_book()) out("No .OPN opening book found.\n");
  open_learn_file();
  out_text(BANNER);
  init_game();
  book_line_moves = 0;
  key_history[0] = pos.hash;
  // The main tables come zeroed from their allocation (read_configuration):
  // clearing them again would touch memory that a command such as perft
  // never uses.
  settings = XboardSettings{};
  modes = DriverModes{};
  std::memset(game_moves, 0, sizeof game_moves);
  std::memset(game_undo, 0, sizeof game_undo);
  pos.hold_hash = HOLD_HASH_START;
  ECacheProbes = 0;
  ECacheHits = 0;
  search_counters.TTProbes = search_counters.TTHits = search_counters.TTStores = 0;
  learn_hash = 0;
  ply = 0;
  comp_color = root_to_move = 0;
  game_ply = 0;
  partner = PartnerState{};
  forced_win_announced = 0;
  quit_requested = false;
}

void run_command_loop() {
  char line[LINE_KEEP + 1];
  while (!quit_requested) {
    if (engines_turn()) engine_turn();
    background_turn();
    prompt();
    if (!read_line(line)) {
      // End of input: the interface has gone; leave as "quit" does.
      quit_requested = true;
      break;
    }
    handle_line(line);
  }
}

void shutdown() {
  close_learn_file();
  release_tt();
  ecache_release();
}

}  // namespace quarlo
