/*
 * Holds the global position and builds its derived parts from the board: the piece list with its
 * slot masks, the material sum and the hash key. init_zobrist has to run before init_game, whose
 * final compute_hash reads the table. Code that edits the board directly must call
 * rebuild_piece_list and recompute the key, or the lists and hash no longer describe the board.
 */
#include "position/position.h"

#include <cstring>

#include "position/hand.h"
#include "position/history.h"
#include "position/material.h"
#include "position/movegen.h"

namespace quarlo {

namespace {
// White's codes from file a to h; adding 1 to each gives Black's piece of the same kind.
constexpr int32_t BACK_RANK[8] = {white_rook, white_knight, white_bishop, white_queen,
                                  white_king, white_bishop, white_knight, white_rook};

uint32_t random_state = 0;
}  // namespace

namespace {
// The values the position had before any game was set up.
constexpr Position unset_position() {
  Position p{};
  p.white_to_move = 1;
  p.white_king_square = sq(4, 0);
  p.black_king_square = sq(4, 7);
  p.hash = HASH_START;
  p.hold_hash = HOLD_HASH_START;
  return p;
}
}  // namespace

// Initialised at compile time, so code running during static initialisation already sees these
// values.
constinit Position pos = unset_position();
int32_t ply = 0;
UndoRecord undo_stack[MAX_PLY];

uint32_t zobrist[ZOBRIST_ROWS][BOARD_SQUARES];

void seed_random(uint32_t s) { random_state = s; }

// A linear congruential step modulo 2^32 that returns bits 16 to 30, a value from 0 to 32767. From
// state 1 the new state is 2745024 and the result 41.
int32_t random_next() {
  random_state = random_state * 214013u + 2531011u;
  return static_cast<int32_t>((random_state >> 16) & 0x7FFF);
}

void init_zobrist() {
  seed_random(1234);
  for (int p = 0; p < ZOBRIST_ROWS; ++p)
    for (int s = 0; s < BOARD_SQUARES; ++s) {
      // Each draw has 15 bits, so bits 15 and 31 of a key are zero. Separate statements fix the
      // order of the draws, on which the keys depend.
      uint32_t a = static_cast<uint32_t>(random_next());
      uint32_t b = static_cast<uint32_t>(random_next());
      zobrist[p][s] = (a << 16) + b;
    }
  pos.hash = HASH_START;
}

// Every square contributes, the frame and empty squares included, so a key updated step by step
// must also exchange the empty_square entries. Side to move, hands and en passant are not part of
// it.
uint32_t compute_hash() {
  uint32_t h = HASH_START;
  for (int s = 0; s < BOARD_SQUARES; ++s) h ^= zobrist[pos.board[s]][s];
  return h;
}

bool kings_in_place() {
  int white = 0, black = 0;
  for (int s = FIRST_SQUARE; s <= LAST_SQUARE; ++s) {
    if (pos.board[s] == white_king) ++white;
    if (pos.board[s] == black_king) ++black;
  }
  // Checked before the king squares are used as indexes, so a stray value cannot read outside the
  // board.
  auto on_board = [](int32_t s) { return s >= FIRST_SQUARE && s <= LAST_SQUARE; };
  return white == 1 && black == 1 && on_board(pos.white_king_square) && on_board(pos.black_king_square) &&
         pos.board[pos.white_king_square] == white_king && pos.board[pos.black_king_square] == black_king;
}

// Numbers the pieces afresh in square order from a1. In the starting position White gets slots 1
// to 16 and Black 17 to 32, so white_slots becomes 0xFFFF.
void rebuild_piece_list() {
  // Slot numbers are about to change, so the promoted flags are first carried over to squares;
  // they then go to whatever piece stands there.
  bool promoted_square[BOARD_SQUARES] = {};
  for (int slot = 1; slot < PIECE_SLOTS; ++slot)
    if (pos.piece_list[slot] != 0 && pos.is_promoted[slot]) promoted_square[pos.piece_list[slot]] = true;
  std::memset(pos.piece_list, 0, sizeof pos.piece_list);
  std::memset(pos.is_promoted, 0, sizeof pos.is_promoted);
  pos.piece_count = 0;
  pos.slots_used = 0;
  pos.white_slots = 0;
  pos.Material = 0;
  for (int s = FIRST_SQUARE; s <= LAST_SQUARE; ++s) {
    int32_t code = pos.board[s];
    if (is_piece(code)) {
      pos.Material += material_values[code];
      ++pos.piece_count;
      pos.piece_list[pos.piece_count] = s;
      pos.slots_used |= uint64_t{1} << (pos.piece_count - 1);
      if (code & 1) pos.white_slots |= uint64_t{1} << (pos.piece_count - 1);
      pos.piece_index[s] = pos.piece_count;
      pos.is_promoted[pos.piece_count] = promoted_square[s] ? 1 : 0;
    } else {
      pos.piece_index[s] = 0;
    }
  }
}

void clear_position() {
  for (int s = 0; s < BOARD_SQUARES; ++s) pos.board[s] = off_board;
  // This range also crosses frame squares, such as 34 to 37 between h1 and a2; file_of is 0 there
  // and they stay off_board.
  for (int s = FIRST_SQUARE; s <= LAST_SQUARE; ++s)
    if (file_of[s] != 0) pos.board[s] = empty_square;
  std::memset(pos.moved, 0, sizeof pos.moved);
  std::memset(pos.piece_list, 0, sizeof pos.piece_list);
  std::memset(pos.piece_index, 0, sizeof pos.piece_index);
  std::memset(pos.is_promoted, 0, sizeof pos.is_promoted);
  pos.piece_count = 0;
  pos.slots_used = 0;
  pos.white_slots = 0;
  std::memset(pos.holding, 0, sizeof pos.holding);
  std::memset(pos.num_holding, 0, sizeof pos.num_holding);
  pos.Material = 0;
  pos.Material_outgoing = 0;
  pos.white_hand_value = 0;
  pos.black_hand_value = 0;
  pos.ep_square = 0;
  pos.fifty = 0;
}

void init_game() {
  clear_position();
  for (int f = 0; f < 8; ++f) {
    pos.board[sq(f, 0)] = BACK_RANK[f];
    pos.board[sq(f, 1)] = white_pawn;
    pos.board[sq(f, 6)] = black_pawn;
    pos.board[sq(f, 7)] = BACK_RANK[f] + 1;
  }
  // clear_position leaves the ghost pieces alone, so they are emptied here.
  std::memset(pos.ghost_holding, 0, sizeof pos.ghost_holding);

  pos.white_to_move = 1;
  pos.white_king_square = sq(4, 0);
  pos.black_king_square = sq(4, 7);
  set_game_state(game_on);
  loudnesses = 0;

  rebuild_piece_list();

  new_game_hands = true;
  place_new_game_pawn(comp_color);

  pos.hash = compute_hash();
}

}  // namespace quarlo
