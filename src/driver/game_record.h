// The game record of the command loop, with its modes (modes.h).
#pragma once
#include <cstdint>

#include "driver/modes.h"
#include "position/history.h"
#include "position/position.h"

namespace quarlo {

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
