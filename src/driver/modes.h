// The command loop's modes: what the protocol and console commands switch,
// read by the loop, think and the commands. The driver owns them; the search
// gets what it needs of them in its input.
#pragma once
#include <cstdint>

namespace quarlo {

// Why the engine holds back its move: SIT_NONE it does not, SIT_PARTNER the
// partner asked it to, SIT_OWN its own search found it lost without pieces.
constexpr int32_t SIT_NONE = 0;
constexpr int32_t SIT_PARTNER = 1;
constexpr int32_t SIT_OWN = 2;

struct DriverModes {
  int32_t xboard_on = 0;
  int32_t force_on = 0;
  int32_t edit_on = 0;
  int32_t edit_color = 0;   // the colour edit mode places
  int32_t diagram_on = 1;   // the console shows the board after each move
  int32_t post_on = 0;
  int32_t ponder_on = 1;
  int32_t background_search = 0;
  int32_t analyze_on = 0;
  int32_t sit_mode = SIT_NONE;
  int32_t keep_tables = 0;  // the tables and the text book carry over to a new game
  // A position set up by "setboard" waits for "go" (or a move, a colour
  // command, "new") before the engine plays in it: an interface that sets up
  // a position with the engine's colour to move and then sends "go" must not
  // get a move for each side.
  int32_t setboard_hold = 0;
};

extern DriverModes modes;

}  // namespace quarlo
