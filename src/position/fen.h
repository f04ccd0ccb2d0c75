// Position setup from the first four fields of a FEN or EPD line.
#pragma once

namespace quarlo {

// Replaces board, side to move, castling counters and en passant. Pieces in
// hand written into the placement (a bracketed group or a ninth row) replace
// the hands; without them the hands stay as they were. A placement without
// exactly one king of each colour cannot be played: false, nothing changed.
bool set_board(const char* text);

}  // namespace quarlo
