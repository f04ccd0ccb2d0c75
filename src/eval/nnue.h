// The learned evaluation of the strong mode: one hidden layer over the
// pieces on their squares and the pieces in hand, seen from each side,
// and a linear output over both halves.
//
// Inputs, from the view of one side (its own pieces first, the board turned
// for Black so that its first rank is rank 1):
//   768  a piece of a colour and kind (PNBRQK) on a square
//    48  "at least n of a kind in hand", per colour, n = 1..8 for pawns and
//        1..4 for the other kinds (the pieces really in hand: ghost pieces
//        are not counted)
// An accumulator holds, for each side, the hidden layer's sums before the
// clipping (int16); a move changes a few inputs, so the strong search keeps
// one accumulator per ply and brings it up to date from the one below when
// the evaluation asks for it. The output is the side to move's half and
// the other, each clipped to [0, NNUE_QA], times the output weights.
//
// The weights file (little-endian):
//   char    magic[8]   "QRLONNUE"
//   uint32  version    NNUE_VERSION
//   uint32  inputs     NNUE_INPUTS
//   uint32  hidden     NNUE_HIDDEN
//   int32   qa, qb     the scales of the hidden and the output weights
//   int32   scale      centipawns of an output of 1.0
//   uint32  kind       NNUE_KIND_EVALUATION: the output is the evaluation;
//                      NNUE_KIND_CORRECTION: the output is added to the
//                      hand-written evaluation (version 2 on; a file of
//                      version 1 has no kind and is an evaluation)
//   int16   hidden weights [inputs][hidden], hidden biases [hidden]
//   int16   output weights [2 * hidden] (side to move's half first)
//   int32   output bias
//   uint32  FNV-1a of every byte before it
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "position/position.h"

namespace quarlo {

constexpr int NNUE_VERSION = 2;
constexpr uint32_t NNUE_KIND_EVALUATION = 0;
constexpr uint32_t NNUE_KIND_CORRECTION = 1;
constexpr int NNUE_HIDDEN = 256;
constexpr int NNUE_PIECE_INPUTS = 2 * 6 * 64;
constexpr int NNUE_HAND_CAP[5] = {8, 4, 4, 4, 4};  // P N B R Q
constexpr int NNUE_HAND_INPUTS = 24;               // per colour: the caps summed
constexpr int NNUE_INPUTS = NNUE_PIECE_INPUTS + 2 * NNUE_HAND_INPUTS;
constexpr int32_t NNUE_QA = 511;
constexpr int32_t NNUE_QB = 1024;
// The network's scores stay well inside the search's mate bounds.
constexpr int32_t NNUE_SCORE_LIMIT = 20000;

struct NnueAccumulator {
  alignas(64) int16_t v[2][NNUE_HIDDEN];  // by colour: White's view, Black's
};

// Whether the strong search evaluates with the network (option UseNet).
extern bool nnue_enabled;

// Loads a weights file in place of the network in use. On a fault (no such
// file, a wrong magic, version or size, a damaged checksum) the network in
// use stays and the message says what is wrong.
bool nnue_load_file(const char* path, std::string* error);
// The same from bytes in memory.
bool nnue_load_bytes(const uint8_t* data, size_t size, std::string* error);
// The network built into the program, and its weights file's bytes.
void nnue_load_default();
extern const uint8_t nnue_default_data[];
extern const size_t nnue_default_size;
// Whether the network in use is a correction to the hand-written evaluation.
bool nnue_is_correction();
// "built-in" or the path of the file loaded.
const std::string& nnue_source();

// The input index of a piece (its code) on a square (0..63, a1 first) and of
// the n-th piece of a kind in hand (code of the colour holding it, n from
// 1), from the view of colour `view` (0 White, 1 Black); -1 for a hand
// count past the cap.
int nnue_piece_input(int view, int32_t code, int sq64);
int nnue_hand_input(int view, int32_t code, int n);

// The accumulator of the global position, computed afresh.
void nnue_refresh(NnueAccumulator& acc);
// The output for an accumulator, centipawns from the view of the side to
// move (0 White, 1 Black).
int32_t nnue_output(const NnueAccumulator& acc, int side_to_move);
// The global position's score from the side to move's view, computed afresh.
int32_t nnue_evaluate_fresh();

// The accumulators along the strong search's line, by ply. The search
// calls nnue_root at its root (and whenever the hands changed from
// outside), nnue_push_move right after each make (given the hand count the
// mover had before it of a dropped kind), nnue_push_null after a null move;
// unmaking needs nothing, since the entry below stays as it was.
void nnue_root();
void nnue_push_move(const Move& m, int32_t hand_before);
void nnue_push_null();
// The score at the current ply, from the side to move's view.
int32_t nnue_evaluate();
// For tests: while set, every nnue_evaluate also computes its accumulator
// afresh and counts the evaluations where the two differ.
extern bool nnue_verify;
extern int64_t nnue_mismatches;
// The accumulator at the current ply brought up to date (for tests).
const NnueAccumulator& nnue_current();

}  // namespace quarlo
