// The game around the position: the keys of every position of the game and
// of the search tree below it (for the repetition test), the game ply, the
// side to move at the root, and how the game ended.
#pragma once
#include <cstdint>

#include "position/position.h"

namespace quarlo {

// Several thousand plies: no real game fills it. The key history has room
// beyond the game for the positions inside a search tree.
constexpr int GAME_RECORD_SIZE = 4096;

// The numbers are those the result lines and the learning rely on.
enum GameState : int32_t {
  game_on = 0,
  stalemate_draw = 1,
  black_mates = 2,
  white_mates = 3,
  fifty_move_draw = 4,
  repetition_draw = 5,
};

// The result when the side to move is mated.
inline GameState mate_of_side_to_move() { return pos.white_to_move ? black_mates : white_mates; }
// The result when the side to move mates.
inline GameState mate_by_side_to_move() { return pos.white_to_move ? white_mates : black_mates; }

// How the game stands; set_game_state is its one writer.
extern GameState game_state;
extern int32_t game_ply;
extern int32_t root_to_move;
extern uint32_t key_history[GAME_RECORD_SIZE + MAX_PLY + 2];

// The game ends (or, with game_on, starts) here: by a mate or a draw that the
// root search, the prover or the command loop found, or by a new game.
void set_game_state(GameState state);

// Start the game's history on the current position (game ply and ply 0).
void start_game_record();

}  // namespace quarlo
