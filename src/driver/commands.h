// Game-flow commands of the command loop.
#pragma once

namespace quarlo {

// What "new" and "reset" both do first: the material values, the start
// position with the new-game pawn for the engine's colour, the book line at
// its start, the keys.
void set_up_new_game();

void cmd_new(const char* line);
void cmd_reset(const char* line);
void cmd_fritz(const char* line);
void cmd_white(const char* line);
void cmd_black(const char* line);
void cmd_go(const char* line);
void cmd_force(const char* line);
void cmd_undo(const char* line);
void cmd_remove(const char* line);
void cmd_quit(const char* line);
void cmd_exit(const char* line);
void cmd_holding(const char* line);
void cmd_setboard(const char* line);
// "result": learn from the result text when learning from results is on.
void cmd_result(const char* line);
// "prove": asks for the time, then proves.
void cmd_prove(const char* line);
// Prove on the current position, with the tells under an interface that
// shows the thinking.
void prove_position();

// The end of the game as a result line, by game_state.
void print_result_line();

}  // namespace quarlo
