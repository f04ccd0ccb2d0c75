// State of the mate prover kept across commands.
#pragma once
#include <cstdint>

namespace quarlo {

constexpr int32_t DEFAULT_PROOF_NODE_CAPACITY = 200000;

// Nodes the prover's tree may hold (set from the configuration file).
extern int32_t proof_node_capacity;
// The forced-win kibitz has been sent in this game.
extern int32_t forced_win_announced;

}  // namespace quarlo
