// Perft (cumulative count of legal move sequences) and the speed test.
#pragma once
#include <cstdint>

namespace quarlo {

extern int64_t perft_nodes;

// The recursive walk: adds every legal move down to depth to perft_nodes.
void perft(int depth);
// The "perft" command: depth from the line, or the previous depth.
void perft_command(const char* line);
// Deepest perft the undo stack allows from the current ply.
int perft_depth_limit();
void speed_test();

}  // namespace quarlo
