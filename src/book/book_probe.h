// Probing the binary book: every legal move is tried and the position it
// leads to looked up; often-played positions are preferred, with a random
// spread.
#pragma once
#include <cstdint>

#include "position/position.h"

namespace quarlo {

// A book move for the side to move, or the empty move. A database that
// another process is writing is waited for up to wait_ms.
Move probe_binary_book(int64_t wait_ms = 0);
// The index of the chosen candidate: each weight gets a random bonus of up
// to 1.35 times the largest; the first of the largest sums wins.
int choose_book_candidate(const uint32_t* weights, int n);

}  // namespace quarlo
