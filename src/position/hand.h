// Pieces in hand, ghost pieces (announced by the partner), the hand key.
#pragma once
#include <cstdint>

#include "position/position.h"

namespace quarlo {

extern const int32_t swap_colour[13];
extern const int32_t demote[13];

// True while the hands are still those init_game set up (the new-game pawn):
// no "holding" line, no ghost change and no move since.
extern bool new_game_hands;
// Called whenever the hands are set anew: the evaluation cache, which keys
// only the board, empties itself through it once it is allocated.
extern void (*hands_reset_hook)();

int32_t piece_from_letter(char letter, int side);
void add_to_hand(int32_t code, int side);
void remove_from_hand(int32_t code, int side);
// Empty both hands (counts and hand key; the hand values are left).
void empty_hands();
// Empty both hands, then put the ghost pieces in (hand key kept right).
void reset_hands_to_ghosts();
void parse_holding(const char* text);
void print_holdings();
// The hand key of the hands as they stand, computed from the counts.
uint32_t compute_hold_hash();
// Put the new-game pawn in the hand of the side the engine does not play.
void place_new_game_pawn(int32_t engine_color);

inline int side_of(int32_t code) { return (code & 1) ? 0 : 1; }

}  // namespace quarlo

namespace quarlo {
// Hands written into a FEN (a bracketed group or a ninth row): upper case for
// White, lower case for Black. Replaces both hands like a "holding" line.
void set_hands_from_fen(const char* begin, const char* end);
}  // namespace quarlo
