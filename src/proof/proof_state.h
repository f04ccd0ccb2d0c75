// State of the mate prover kept across commands.
#pragma once
#include <cstdint>

namespace quarlo {

// The forced-win kibitz has been sent in this game.
extern int32_t forced_win_announced;

}  // namespace quarlo
