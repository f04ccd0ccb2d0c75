// Setting up a position piece by piece: "edit", "#", "c", placements, ".".
#pragma once

#include "position/position.h"
#include <cstdint>

namespace quarlo {

void cmd_edit(const char* line);        // "edit": start, placing White's pieces
void cmd_edit_color(const char* line);  // "c": switch the colour placed
void cmd_clear_board(const char* line); // "#": empty board, empty hands
void cmd_place(const char* line);       // piece letter, file letter, rank digit
void cmd_edit_done(const char* line);   // ".": the edited position is played from here

// A letter, a letter and a digit: the shape of a placement line.
bool is_placement(const char* line);
// Put a piece ("x": nothing) on a square; anything off the board is ignored.
void place_piece(int32_t color, char letter, char file, char rank);
void clear_board();

// While editing, the piece list is only rebuilt at "." (and "#"): the
// commands that play or walk moves are refused until then. True (and the
// illegal-move line printed) when line is one of them.
bool refused_while_editing(const char* line);

// The answer to a position that kings_in_place refuses.
void report_illegal_position();

}  // namespace quarlo
