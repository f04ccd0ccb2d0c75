/*
 * Storage for the prover's node limit and its once-a-game kibitz mark.
 */
#include "proof/proof_state.h"

namespace quarlo {

int32_t proof_node_capacity = DEFAULT_PROOF_NODE_CAPACITY;
int32_t forced_win_announced = 0;

}  // namespace quarlo
