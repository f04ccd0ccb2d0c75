#include "driver/edit.h"

#include <cctype>
#include <cstring>

#include "book/book_state.h"
#include "driver/game_record.h"
#include "platform/output.h"
#include "position/hand.h"
#include "position/material.h"
#include "position/position.h"
#include "search/tt.h"

namespace quarlo {

namespace {

struct Refused {
  const char* word;
  size_t n;  // characters compared, as the command table compares them
};

// Commands that play, take back or walk moves on the position.
const Refused REFUSED_WHILE_EDITING[] = {
    {"perft", 5}, {"speed", 5}, {"undo", 4}, {"remove", 5}, {"analyze", 7},
    {"prove", 5}, {"test", 4},  {"book", 4},
};

int32_t piece_of_edit_letter(char letter, int32_t color) {
  int32_t white_code;
  switch (letter) {
    case 'p': white_code = white_pawn; break;
    case 'n': white_code = white_knight; break;
    case 'k': white_code = white_king; break;
    case 'r': white_code = white_rook; break;
    case 'q': white_code = white_queen; break;
    case 'b': white_code = white_bishop; break;
    case 'x': return empty_square;
    default: return off_board;  // names no piece
  }
  return color == 0 ? white_code : white_code + 1;
}

// Point each king square at that colour's king when there is one on the
// board: placements may have covered or moved a king after it was placed.
void locate_kings() {
  int32_t white = 0, black = 0;
  for (int s = FIRST_SQUARE; s <= LAST_SQUARE; ++s) {
    if (pos.board[s] == white_king && white == 0) white = s;
    if (pos.board[s] == black_king && black == 0) black = s;
  }
  if (white) pos.white_king_square = white;
  if (black) pos.black_king_square = black;
}

}  // namespace

void cmd_edit(const char*) {
  modes.edit_on = 1;
  modes.edit_color = 0;
}

void cmd_edit_color(const char*) { modes.edit_color ^= 1; }

void cmd_clear_board(const char*) {
  clear_board();
  game_ply = 0;
}

bool is_placement(const char* line) {
  auto letter = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; };
  return letter(line[0]) && letter(line[1]) && std::isdigit(static_cast<unsigned char>(line[2])) != 0;
}

void cmd_place(const char* line) { place_piece(modes.edit_color, line[0], line[1], line[2]); }

void place_piece(int32_t color, char letter, char file, char rank) {
  if (file < 'a' || file > 'h' || rank < '1' || rank > '8') return;  // no square of the board
  int32_t code = piece_of_edit_letter(letter, color);
  if (code == off_board) return;
  int32_t s = FIRST_SQUARE + (file - 'a') + 12 * (rank - '1');
  pos.board[s] = code;
  if (code == white_king) pos.white_king_square = s;
  if (code == black_king) pos.black_king_square = s;
}

void clear_board() {
  clear_position();
  new_game_hands = false;
  learn_hash = 0;
}

void cmd_edit_done(const char*) {
  modes.edit_on = 0;
  std::memset(book_line, 0, sizeof book_line);
  book_line_moves = OUT_OF_BOOK;
  clear_tt();
  pos.ep_square = 0;
  locate_kings();
  rebuild_piece_list();
  pos.hash = compute_hash();
  // The key of the hands as they stand: the empty-hands key after "#".
  pos.hold_hash = compute_hold_hash();
  start_game_record();
  if (!kings_in_place()) report_illegal_position();
}

bool refused_while_editing(const char* line) {
  if (!modes.edit_on) return false;
  for (const Refused& r : REFUSED_WHILE_EDITING) {
    if (std::strncmp(line, r.word, r.n) == 0) {
      out("Illegal move: %s\n", line);
      return true;
    }
  }
  return false;
}

void report_illegal_position() {
  if (modes.xboard_on)
    out("tellusererror Illegal position\n");
  else
    out("Illegal position: each side needs exactly one king.\n");
}

}  // namespace quarlo
