// The command loop's driver state and the game record.
#pragma once
#include <cstdint>

#include "position/position.h"

namespace quarlo {

// Several thousand plies: no real game fills it. The key history has room
// beyond the game for the positions inside a search tree.
constexpr int GAME_RECORD_SIZE = 4096;
constexpr int BOOK_LINE_SIZE = 256;
constexpr int BOOK_LINE_MAX_MOVES = 40;
constexpr int32_t OUT_OF_BOOK = 50;

extern int32_t xboard_on;
extern int32_t force_on;
extern int32_t edit_on;
extern int32_t edit_color;
extern int32_t diagram_on;
extern int32_t post_on;
extern int32_t ponder_on;
extern int32_t background_search;
extern int32_t analyze_on;
extern int32_t comp_color;
extern int32_t root_to_move;
extern int32_t game_state;
// Why the engine holds back its move: 0 it does not, SIT_PARTNER the
// partner asked it to, SIT_OWN its own search found it lost without pieces.
constexpr int32_t SIT_PARTNER = 1;
constexpr int32_t SIT_OWN = 2;
extern int32_t sit_mode;
extern int32_t keep_tables;

extern int32_t game_ply;
extern Move game_moves[GAME_RECORD_SIZE];
extern UndoRecord game_undo[GAME_RECORD_SIZE];
extern uint32_t key_history[GAME_RECORD_SIZE + MAX_PLY + 2];
extern char book_line[BOOK_LINE_SIZE];
extern int32_t book_line_moves;

// Clock readings (ms) around the engine's last own search, for "nps".
extern int64_t search_clock_start;
extern int64_t search_clock_end;

// Play a move into the game record. False (and nothing changed) when the
// record is full. text is what goes into the book line.
bool record_move(const Move& m, const char* text);
// Take back the last ply of the record (false when it is empty).
bool take_back_ply();
// Start a new game record on the current position.
void start_game_record();

}  // namespace quarlo
