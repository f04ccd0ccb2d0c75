// The command loop's modes and the game record.
#pragma once
#include <cstdint>

#include "position/history.h"
#include "position/position.h"

namespace quarlo {

// The command loop's own modes.
extern int32_t xboard_on;
extern int32_t force_on;
extern int32_t edit_on;
extern int32_t edit_color;
extern int32_t diagram_on;
extern int32_t post_on;
extern int32_t ponder_on;
extern int32_t background_search;
extern int32_t analyze_on;
// Why the engine holds back its move: SIT_NONE it does not, SIT_PARTNER the
// partner asked it to, SIT_OWN its own search found it lost without pieces.
constexpr int32_t SIT_NONE = 0;
constexpr int32_t SIT_PARTNER = 1;
constexpr int32_t SIT_OWN = 2;
extern int32_t sit_mode;
extern int32_t keep_tables;

extern Move game_moves[GAME_RECORD_SIZE];
extern UndoRecord game_undo[GAME_RECORD_SIZE];

// Clock readings (ms) around the engine's last own search, for "nps".
extern int64_t search_clock_start;
extern int64_t search_clock_end;

// Play a move into the game record. False (and nothing changed) when the
// record is full. text is what goes into the book line.
bool record_move(const Move& m, const char* text);
// Take back the last ply of the record (false when it is empty).
bool take_back_ply();

}  // namespace quarlo
