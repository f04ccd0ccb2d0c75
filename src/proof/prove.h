// The mate prover: can the side to move force checkmate?
#pragma once
#include <cstdint>

namespace quarlo {

// Time the prover may take, in centiseconds.
extern int64_t proof_time_limit;

// Prove or disprove a forced mate on the current position within
// proof_time_limit and print the verdict; the position is left as it was.
// tells: also whisper the figures and kibitz a forced win, once a game.
void prove(bool tells);
// Centiseconds from an answer in seconds: its leading decimal number,
// 0 when there is none, never negative.
int64_t answer_to_centis(const char* text);

}  // namespace quarlo
