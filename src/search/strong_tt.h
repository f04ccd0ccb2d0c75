// The transposition table of the strong mode: four entries to a bucket,
// kept from move to move, with the age of each entry's search so that old
// entries give way first.
#pragma once
#include <cstdint>

#include "position/position.h"

namespace quarlo {

constexpr int STRONG_TT_UPPER = 1;
constexpr int STRONG_TT_LOWER = 2;
constexpr int STRONG_TT_EXACT = 3;

struct StrongTTEntry {
  uint32_t check;   // the key's upper half
  uint32_t move;    // packed move (0: none)
  int32_t score;    // mate scores relative to the node
  int8_t depth;
  uint8_t bound;
  uint8_t age;
  uint8_t unused;
};

// The key of the position: board, hands, side to move and en passant square.
uint64_t strong_key();

// Allocate on first use (the classic mode never pays for it). False when the
// memory cannot be had; the search then runs without a table.
bool strong_tt_ready();
void strong_tt_clear();
// A new search: entries of older searches become replaceable first.
void strong_tt_new_search();
// The entry of the key, or null.
const StrongTTEntry* strong_tt_probe(uint64_t key);
void strong_tt_store(uint64_t key, uint32_t move, int32_t score, int32_t depth, int bound);

// Mate scores are kept relative to the node that stores them, so that a
// mate read at another ply keeps its distance from that ply.
constexpr int32_t STRONG_MATE_LIMIT = 1000000 - 1000;
inline int32_t strong_score_to_tt(int32_t score, int32_t at_ply) {
  return score > STRONG_MATE_LIMIT ? score + at_ply : (score < -STRONG_MATE_LIMIT ? score - at_ply : score);
}
inline int32_t strong_score_from_tt(int32_t score, int32_t at_ply) {
  return score > STRONG_MATE_LIMIT ? score - at_ply : (score < -STRONG_MATE_LIMIT ? score + at_ply : score);
}

inline uint32_t pack_move(const Move& m) {
  return 1u << 24 | static_cast<uint32_t>(m.from_square) | static_cast<uint32_t>(m.to_square) << 8 |
         static_cast<uint32_t>(m.promoted_piece) << 16;
}
inline bool is_packed(const Move& m, uint32_t packed) { return packed != 0 && pack_move(m) == packed; }

}  // namespace quarlo
