// Probing the binary book: every legal move is tried and the position it
// leads to looked up; often-played positions are preferred, with a random
// spread.
#pragma once
#include <cstdint>

#include "position/position.h"

namespace quarlo {

// A book move for the side to move, or the empty move.
Move probe_binary_book();
// The index of the chosen candidate: each weight gets a random bonus of up
// to 1.35 times the largest; the first of the largest sums wins.
int choose_book_candidate(const uint32_t* weights, int n);

}  // namespace quarlo
