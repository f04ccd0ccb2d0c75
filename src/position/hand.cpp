/*
 * Keeps the pieces in hand as counts by side and piece code, with a total per side and an
 * incremental key. The parsers turn letters into codes and go through add_to_hand, which keeps
 * count, total and key in step, as remove_from_hand does in reverse. Both parsers start from
 * reset_hands_to_ghosts, so the announced ghost pieces are in the hands before any letter is read.
 */
#include "position/hand.h"

#include <cstring>

#include "platform/output.h"
#include "position/material.h"
#include "position/position.h"

namespace quarlo {

bool new_game_hands = false;
void (*hands_reset_hook)() = nullptr;

// Indexed by piece code, where White's codes are odd and Black's the even ones just above.
// swap_colour gives the same piece in the other colour (9 to 10), demote a pawn of the other
// colour (9 to 2); kings give 0.
const int32_t swap_colour[13] = {0, 2, 1, 4, 3, 0, 0, 8, 7, 10, 9, 12, 11};
const int32_t demote[13] = {0, 2, 1, 2, 1, 0, 0, 2, 1, 2, 1, 2, 1};

namespace {
// Only pawns, knights, rooks, queens and bishops go into a hand.
bool hand_code(int32_t code) { return is_piece(code) && code != white_king && code != black_king; }
}  // namespace

int32_t piece_from_letter(char letter, int side) {
  int32_t white_code;
  switch (letter) {
    case 'B': case 'b': white_code = white_bishop; break;
    case 'N': case 'n': white_code = white_knight; break;
    case 'P': case 'p': white_code = white_pawn; break;
    case 'Q': case 'q': white_code = white_queen; break;
    case 'R': case 'r': white_code = white_rook; break;
    default: return empty_square;
  }
  return side == 0 ? white_code : white_code + 1;
}

void add_to_hand(int32_t code, int side) {
  if (!hand_code(code)) return;
  int32_t c = pos.holding[side][code];
  if (c >= MAX_HAND_COUNT) return;  // beyond what the key table can key
  pos.holding[side][code] = c + 1;
  pos.num_holding[side] += 1;
  // The key holds one entry for each count reached: two pieces of a code contribute
  // zobrist[code][1] ^ zobrist[code][2]. Adding a third only XORs in entry 3, and removing it XORs
  // the same entry out again.
  pos.hold_hash ^= zobrist[code][c + 1];
}

void remove_from_hand(int32_t code, int side) {
  if (!hand_code(code)) return;
  int32_t c = pos.holding[side][code];
  if (c <= 0) return;  // a ghost piece may already have been dropped
  pos.hold_hash ^= zobrist[code][c];
  pos.holding[side][code] = c - 1;
  pos.num_holding[side] -= 1;
}

void empty_hands() {
  std::memset(pos.holding, 0, sizeof pos.holding);
  std::memset(pos.num_holding, 0, sizeof pos.num_holding);
  pos.hold_hash = HOLD_HASH_START;
}

void reset_hands_to_ghosts() {
  // Emptying comes first because add_to_hand counts on from what is there.
  empty_hands();
  pos.white_hand_value = 0;
  pos.black_hand_value = 0;
  if (hands_reset_hook) hands_reset_hook();
  new_game_hands = false;
  for (int side = 0; side < 2; ++side)
    for (int code = 0; code < HAND_CODES; ++code)
      for (int k = 0; k < pos.ghost_holding[side][code]; ++k) add_to_hand(code, side);
}

// The first bracketed group is White's and the second Black's, whatever the case of the letters:
// "[PN][q]" gives White a pawn and a knight, Black a queen. Text that breaks off keeps what was
// added so far.
void parse_holding(const char* text) {
  reset_hands_to_ghosts();
  const char* p = text;
  for (int side = 0; side < 2; ++side) {
    while (*p && *p != '[') ++p;
    if (!*p) return;
    ++p;
    while (*p && *p != ']') {
      int32_t code = piece_from_letter(*p, side);
      if (code == empty_square) return;  // not a piece letter: the parse ends here
      add_to_hand(code, side);
      ++p;
    }
    if (!*p) return;
    ++p;
  }
}

void set_hands_from_fen(const char* begin, const char* end) {
  reset_hands_to_ghosts();
  for (const char* p = begin; p < end; ++p) {
    char c = *p;
    int side = (c >= 'a' && c <= 'z') ? 1 : 0;
    int32_t code = piece_from_letter(c, side);
    if (code != empty_square) add_to_hand(code, side);
  }
}

void print_holdings() {
  out("WP: %d WR: %d WB: %d WN: %d WQ: %d\n", pos.holding[0][white_pawn], pos.holding[0][white_rook],
      pos.holding[0][white_bishop], pos.holding[0][white_knight], pos.holding[0][white_queen]);
  out("BP: %d BR: %d BB: %d BN: %d BQ: %d\n", pos.holding[1][black_pawn], pos.holding[1][black_rook],
      pos.holding[1][black_bishop], pos.holding[1][black_knight], pos.holding[1][black_queen]);
}

uint32_t compute_hold_hash() {
  uint32_t h = HOLD_HASH_START;
  for (int side = 0; side < 2; ++side)
    for (int code = 0; code < HAND_CODES; ++code)
      for (int32_t k = 1; k <= pos.holding[side][code] && k <= MAX_HAND_COUNT; ++k) h ^= zobrist[code][k];
  return h;
}

// Acts only while new_game_hands is set; reset_hands_to_ghosts clears it, so hands set that way
// are not overwritten.
void place_new_game_pawn(int32_t engine_color) {
  if (!new_game_hands) return;
  std::memset(pos.holding, 0, sizeof pos.holding);
  std::memset(pos.num_holding, 0, sizeof pos.num_holding);
  if (engine_color == 1) {
    pos.holding[1][black_pawn] = 1;
    pos.num_holding[1] = 1;
  } else {
    pos.holding[0][white_pawn] = 1;
    pos.num_holding[0] = 1;
  }
}

}  // namespace quarlo
