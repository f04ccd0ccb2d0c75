// Transposition tables: a depth-preferred and an always-replace table for the
// full-width search, and a table of its own for the quiescence search. All
// three have TTSize entries and share the slot hash % TTSize.
#pragma once
#include <cstdint>

namespace quarlo {

constexpr int32_t DEFAULT_TT_SIZE = 300000;

// Bound kinds, and the two further probe results.
constexpr int TT_SHALLOW = 0;
constexpr int TT_UPPER = 1;
constexpr int TT_LOWER = 2;
constexpr int TT_EXACT = 3;
constexpr int TT_MISS = 4;

constexpr int32_t TT_NO_MOVE = 255;
// Scores beyond these bounds are mate scores, kept relative to the node.
constexpr int32_t MATE_BOUND = 999500;

// Sixteen bytes, so that an entry of a table (which starts on a page) never
// straddles two cache lines: a probe that reads one touches one line.
struct alignas(16) TTEntry {
  int8_t depth;   // remaining depth; the quiescence table keeps its move here
  uint8_t best;   // move index in the node's generated list, 255 none
  uint8_t flags;  // bit 0 onmove (1 Black); main: bit 1 threat, bits 2-3 type; q: bits 1-2 type
  uint32_t hash;
  uint32_t hold_hash;
  int32_t score;
};
static_assert(sizeof(TTEntry) == 16);

extern int32_t TTSize;
extern TTEntry* tt_depth_preferred;
extern TTEntry* tt_always_replace;
extern TTEntry* tt_quiescent;

// Per slot, the top byte of the key that each table's entry holds (0 for
// an empty entry). Most probes find nothing: the tags, small enough to stay
// in the cache, tell so without reading the entries themselves.
// Main tags: the depth-preferred entry's in the low byte, the always-replace
// entry's in the high byte.
extern uint16_t* tt_main_tags;
extern uint8_t* tt_quiescent_tags;
inline uint8_t tt_tag(uint32_t key) { return static_cast<uint8_t>(key >> 24); }

// Multiplier for the slot computation: hash % TTSize without a division.
extern uint64_t tt_slot_magic;

inline uint32_t tt_slot(uint32_t key) {
  return static_cast<uint32_t>((static_cast<unsigned __int128>(tt_slot_magic * key) * static_cast<uint32_t>(TTSize)) >> 64);
}
// Start fetching what the probe of a position about to be searched reads.
inline void prefetch_quiescent(uint32_t key) { __builtin_prefetch(&tt_quiescent_tags[tt_slot(key)]); }
inline void prefetch_main(uint32_t key) { __builtin_prefetch(&tt_main_tags[tt_slot(key)]); }

// Obtain the three tables (TTSize entries each) and report them. False,
// with nothing allocated, when they cannot be had.
bool allocate_tt();
void release_tt();

void store_tt(int32_t score, int32_t alpha, int32_t beta, int32_t best, int32_t threat, int32_t depth);
int probe_tt(int32_t depth, int32_t* score, int32_t* best, int32_t* threat);
void qstore_tt(int32_t score, int32_t alpha, int32_t beta, int32_t best);
int qprobe_tt(int32_t* score, int32_t* best);
void store_learned(int32_t depth, int32_t onmove, int32_t best, uint32_t hash, uint32_t hold_hash, int32_t score);
void clear_tt();
void clear_depth_table();
void clear_quiescent_table();

}  // namespace quarlo
