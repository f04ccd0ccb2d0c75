/*
 * Holds the game's state and key record; start_game_record needs pos.hash to be right already, as
 * it becomes entry 0.
 */
#include "position/history.h"

namespace quarlo {

GameState game_state = game_on;
int32_t game_ply = 0;
int32_t root_to_move = 0;
uint32_t key_history[GAME_RECORD_SIZE + MAX_PLY + 2];

void set_game_state(GameState state) { game_state = state; }

void start_game_record() {
  game_ply = 0;
  ply = 0;
  key_history[0] = pos.hash;
}

}  // namespace quarlo
