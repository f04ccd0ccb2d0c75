// The engine's signature: fixed-depth searches of the bench positions (nodes,
// quiescence nodes, best move, score) and perft counts, with the table sizes
// pinned. It changes only when the search or the move machinery does
// something different; code that only runs faster leaves it as it is.
#pragma once
#include <string>

namespace quarlo {

// One line per search and per perft, then "total ..." with the node sums.
std::string engine_signature();
// The strong mode's: fixed-depth strong searches of the same positions with
// the default weights and margins.
std::string strong_signature();

}  // namespace quarlo
