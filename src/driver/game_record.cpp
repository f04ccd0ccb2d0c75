#include "driver/game_record.h"

#include <cstring>

#include "book/book_state.h"
#include "position/hand.h"
#include "position/makemove.h"

namespace quarlo {

DriverModes modes;

Move game_moves[GAME_RECORD_SIZE];
UndoRecord game_undo[GAME_RECORD_SIZE];

int64_t search_clock_start = 0;
int64_t search_clock_end = 0;

bool record_move(const Move& m, const char* text) {
  if (game_ply >= GAME_RECORD_SIZE - 1) return false;
  game_moves[game_ply] = m;
  // Game moves are made at ply 0, so that undo record 0 is the move's own.
  ply = 0;
  make(&game_moves[game_ply], 0);
  game_undo[game_ply] = undo_stack[0];
  ply = 0;
  ++game_ply;
  key_history[game_ply] = pos.hash;
  rebuild_piece_list();
  root_to_move ^= 1;
  new_game_hands = false;
  modes.setboard_hold = 0;
  if (book_line_moves < BOOK_LINE_MAX_MOVES) {
    if (book_line_moves == 0) book_line[0] = '\0';
    size_t used = std::strlen(book_line);
    size_t room = sizeof book_line - 1 - used;
    std::strncat(book_line, text, room);
  }
  ++book_line_moves;
  return true;
}

bool take_back_ply() {
  if (game_ply <= 0) return false;
  --game_ply;
  undo_stack[0] = game_undo[game_ply];
  // "white" and "black" can have changed the side to move since: the move is
  // taken back by the side whose piece made it.
  const Move& m = game_moves[game_ply];
  const int32_t mover_piece = m.from_square == 0 ? m.promoted_piece : pos.board[m.to_square];
  pos.white_to_move = (mover_piece & 1) ? 0 : 1;
  // Unmade from ply 1 so that unmake reads the restored record 0.
  ply = 1;
  unmake(&game_moves[game_ply], 0);
  ply = 0;
  rebuild_piece_list();
  root_to_move ^= 1;
  modes.setboard_hold = 0;
  return true;
}

}  // namespace quarlo
