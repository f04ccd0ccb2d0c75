#include "position/position.h"

#include <cstring>

#include "driver/game.h"
#include "eval/material.h"
#include "position/hand.h"
#include "position/movegen.h"

namespace quarlo {

namespace {
constexpr int32_t BACK_RANK[8] = {white_rook, white_knight, white_bishop, white_queen,
                                  white_king, white_bishop, white_knight, white_rook};

uint32_t random_state = 0;
}  // namespace

int32_t board[BOARD_SQUARES];

int32_t piece_list[PIECE_SLOTS];
int32_t piece_index[BOARD_SQUARES];
int32_t piece_count = 0;
int32_t is_promoted[PIECE_SLOTS];
uint64_t slots_used = 0;

int32_t white_to_move = 1;
int32_t white_king_square = sq(4, 0);
int32_t black_king_square = sq(4, 7);
int32_t moved[BOARD_SQUARES];
int32_t ep_square = 0;
int32_t fifty = 0;
int32_t ply = 0;
UndoRecord undo_stack[MAX_PLY];

uint32_t zobrist[ZOBRIST_ROWS][BOARD_SQUARES];
uint32_t hash = HASH_START;
uint32_t hold_hash = HOLD_HASH_START;

void seed_random(uint32_t s) { random_state = s; }

int32_t random_next() {
  random_state = random_state * 214013u + 2531011u;
  return static_cast<int32_t>((random_state >> 16) & 0x7FFF);
}

void init_zobrist() {
  seed_random(1234);
  for (int p = 0; p < ZOBRIST_ROWS; ++p)
    for (int s = 0; s < BOARD_SQUARES; ++s) {
      uint32_t a = static_cast<uint32_t>(random_next());
      uint32_t b = static_cast<uint32_t>(random_next());
      zobrist[p][s] = (a << 16) + b;
    }
  hash = HASH_START;
}

uint32_t compute_hash() {
  uint32_t h = HASH_START;
  for (int s = 0; s < BOARD_SQUARES; ++s) h ^= zobrist[board[s]][s];
  return h;
}

bool kings_in_place() {
  int white = 0, black = 0;
  for (int s = FIRST_SQUARE; s <= LAST_SQUARE; ++s) {
    if (board[s] == white_king) ++white;
    if (board[s] == black_king) ++black;
  }
  auto on_board = [](int32_t s) { return s >= FIRST_SQUARE && s <= LAST_SQUARE; };
  return white == 1 && black == 1 && on_board(white_king_square) && on_board(black_king_square) &&
         board[white_king_square] == white_king && board[black_king_square] == black_king;
}

void rebuild_piece_list() {
  bool promoted_square[BOARD_SQUARES] = {};
  for (int slot = 1; slot < PIECE_SLOTS; ++slot)
    if (piece_list[slot] != 0 && is_promoted[slot]) promoted_square[piece_list[slot]] = true;
  std::memset(piece_list, 0, sizeof piece_list);
  std::memset(is_promoted, 0, sizeof is_promoted);
  piece_count = 0;
  slots_used = 0;
  Material = 0;
  for (int s = FIRST_SQUARE; s <= LAST_SQUARE; ++s) {
    int32_t code = board[s];
    if (is_piece(code)) {
      Material += material_values[code];
      ++piece_count;
      piece_list[piece_count] = s;
      slots_used |= uint64_t{1} << (piece_count - 1);
      piece_index[s] = piece_count;
      is_promoted[piece_count] = promoted_square[s] ? 1 : 0;
    } else {
      piece_index[s] = 0;
    }
  }
}

void init_game() {
  for (int s = 0; s < BOARD_SQUARES; ++s) board[s] = off_board;
  for (int f = 0; f < 8; ++f) {
    board[sq(f, 0)] = BACK_RANK[f];
    board[sq(f, 1)] = white_pawn;
    for (int r = 2; r < 6; ++r) board[sq(f, r)] = empty_square;
    board[sq(f, 6)] = black_pawn;
    board[sq(f, 7)] = BACK_RANK[f] + 1;
  }
  std::memset(moved, 0, sizeof moved);
  std::memset(is_promoted, 0, sizeof is_promoted);
  std::memset(piece_list, 0, sizeof piece_list);
  std::memset(piece_index, 0, sizeof piece_index);
  std::memset(holding, 0, sizeof holding);
  std::memset(num_holding, 0, sizeof num_holding);
  std::memset(ghost_holding, 0, sizeof ghost_holding);

  white_to_move = 1;
  ep_square = 0;
  white_king_square = sq(4, 0);
  black_king_square = sq(4, 7);
  game_state = 0;
  loudnesses = 0;

  Material = 0;
  Material_outgoing = 0;
  white_hand_value = 0;
  black_hand_value = 0;

  rebuild_piece_list();

  fifty = 0;
  book_line_moves = 0;

  new_game_hands = true;
  place_new_game_pawn(comp_color);

  hash = compute_hash();
}

}  // namespace quarlo
