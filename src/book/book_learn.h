// Book learning: after a game, the count of the last position in which the
// binary book gave a move is raised after a good result and lowered after a
// bad one, weighed by the two players' ratings.
#pragma once
#include <cstdint>

namespace quarlo {

enum LearnOutcome : int32_t { outcome_lost = 0, outcome_won = 1, outcome_drawn = 2 };

// The learning factor for an outcome and the two ratings.
float learning_factor(int32_t outcome, int32_t engine, int32_t opponent);
// The count after learning with a factor; it stays within 0 and 2^32 - 1.
uint32_t learned_count(uint32_t old, float factor);
// The outcome for the engine of a result text ("1-0", "0-1", "1/2-1/2",
// the first of them found decides), or -1 when it holds none of them.
int32_t result_outcome(const char* text, int32_t engine_color);

// Learn from the game's outcome, with the given ratings.
void book_learn(int32_t outcome, int32_t engine, int32_t opponent);

}  // namespace quarlo
