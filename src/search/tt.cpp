/*
 * Stores and finds search results by position in three parallel tables that share one slot index:
 * a depth-preferred and an always-replace table for the main search, and one for the quiescence
 * search. Small tag arrays are checked first, so that most mismatches are settled without reading
 * an entry; the full hashes and the side to move then decide. Stores and probes take the position
 * and ply from global state, so they must run while the node's own position is on the board. The
 * tables are allocated and released together.
 */
#include "search/tt.h"

#include <cstdlib>
#include <cstring>

#include "platform/memory.h"
#include "platform/output.h"
#include "position/position.h"
#include "search/search_state.h"
#include "search/search_input.h"

namespace quarlo {

int32_t TTSize = DEFAULT_TT_SIZE;
TTEntry* tt_depth_preferred = nullptr;
TTEntry* tt_always_replace = nullptr;
TTEntry* tt_quiescent = nullptr;
// One word serves both main tables: the low byte tags the depth-preferred entry of the slot, the
// high byte the always-replace entry.
uint16_t* tt_main_tags = nullptr;
uint8_t* tt_quiescent_tags = nullptr;

uint64_t tt_slot_magic = 0;

namespace {

constexpr uint32_t ONMOVE_BIT = 1u;
constexpr uint32_t THREAT_BIT = 2u;
constexpr int ALWAYS_REPLACE_TAG_SHIFT = 8;
constexpr uint16_t DEPTH_PREFERRED_TAG_MASK = 0x00FFu;

inline uint32_t slot() { return tt_slot(pos.hash); }
inline uint32_t side_bit() { return pos.white_to_move ? 0u : 1u; }

// Alpha must be the bound the node started with. Had the caller passed an alpha already raised to
// the score, an exact result would be filed as an upper bound. For a window of 10 to 50, 10 is
// upper, 30 exact and 50 lower.
inline int bound_kind(int32_t score, int32_t alpha, int32_t beta) {
  if (score <= alpha) return TT_UPPER;
  if (score >= beta) return TT_LOWER;
  return TT_EXACT;
}

// Mate scores are kept as distances from the node that stores them.
inline int32_t to_table(int32_t score) {
  // A winning mate score S found at ply 5 is stored as S + 5; read back at ply 3 it becomes S + 2,
  // as the mate is then two plies nearer the root. Losing scores mirror this.
  if (score > MATE_BOUND) return score + ply;
  if (score < -MATE_BOUND) return score - ply;
  return score;
}
inline int32_t from_table(int32_t score) {
  if (score > MATE_BOUND) return score - ply;
  if (score < -MATE_BOUND) return score + ply;
  return score;
}

// A move index has to fit the byte; one that does not is no move at all.
inline uint8_t move_byte(int32_t best) {
  return (best >= 0 && best < TT_NO_MOVE) ? static_cast<uint8_t>(best) : static_cast<uint8_t>(TT_NO_MOVE);
}

inline bool same_position(const TTEntry& e) {
  return e.hash == pos.hash && e.hold_hash == pos.hold_hash && (e.flags & ONMOVE_BIT) == side_bit();
}

TTEntry* obtain(int32_t entries) {
  return static_cast<TTEntry*>(table_alloc(static_cast<size_t>(entries) * sizeof(TTEntry)));
}

// Changes just the byte of the table being written. With tag 0xAB, the word 0x1234 becomes 0xAB34
// for always-replace and 0x12AB for depth-preferred.
inline void set_main_tag(uint32_t s, bool always_replace, uint32_t key) {
  uint16_t& t = tt_main_tags[s];
  if (always_replace)
    t = static_cast<uint16_t>((t & DEPTH_PREFERRED_TAG_MASK) | (tt_tag(key) << ALWAYS_REPLACE_TAG_SHIFT));
  else
    t = static_cast<uint16_t>((t & ~DEPTH_PREFERRED_TAG_MASK) | tt_tag(key));
}

}  // namespace

bool allocate_tt() {
  release_tt();
  if (TTSize <= 0) return false;
  // 2^64 / TTSize rounded up, for example 2^62 for 4 entries. It belongs to this TTSize, so the
  // size must not change without a new allocation.
  tt_slot_magic = UINT64_MAX / static_cast<uint32_t>(TTSize) + 1;
  tt_depth_preferred = obtain(TTSize);
  tt_always_replace = obtain(TTSize);
  tt_main_tags = static_cast<uint16_t*>(table_alloc(static_cast<size_t>(TTSize) * sizeof(uint16_t)));
  // All or nothing: a failure here or below releases every table, which is why the clearing
  // functions can test a single pointer.
  if (!tt_depth_preferred || !tt_always_replace || !tt_main_tags) {
    release_tt();
    return false;
  }
  out("Allocated 2*%d hash entries, totalling %lu bytes.\n", TTSize, static_cast<unsigned long>(TTSize) * 40ul);
  tt_quiescent = obtain(TTSize);
  tt_quiescent_tags = static_cast<uint8_t*>(table_alloc(static_cast<size_t>(TTSize)));
  if (!tt_quiescent || !tt_quiescent_tags) {
    release_tt();
    return false;
  }
  out("Allocated %d quiescenthash entries, totalling %lu bytes.\n", TTSize,
      static_cast<unsigned long>(TTSize) * 20ul);
  return true;
}

void release_tt() {
  table_free(tt_depth_preferred);
  table_free(tt_always_replace);
  table_free(tt_quiescent);
  table_free(tt_main_tags);
  table_free(tt_quiescent_tags);
  tt_depth_preferred = tt_always_replace = tt_quiescent = nullptr;
  tt_main_tags = nullptr;
  tt_quiescent_tags = nullptr;
}

void store_tt(int32_t score, int32_t alpha, int32_t beta, int32_t best, int32_t threat, int32_t depth) {
  ++search_counters.TTStores;
  const uint32_t s = slot();
  TTEntry* e = &tt_depth_preferred[s];
  // The entry in place is compared by depth alone, whatever position it holds: over a depth 6
  // entry, a depth 5 result goes to always-replace, while another depth 6 overwrites it. A
  // background search leaves the depth-preferred table untouched.
  const bool always_replace = e->depth > depth || search_input.background_search;
  if (always_replace) e = &tt_always_replace[s];
  set_main_tag(s, always_replace, pos.hash);
  e->depth = static_cast<int8_t>(depth);
  e->best = move_byte(best);
  // Bit 0 is the side to move, bit 1 the threat, bits 2 and 3 the bound kind; probe_tt unpacks the
  // same layout.
  e->flags = static_cast<uint8_t>(side_bit() | ((static_cast<uint32_t>(threat) & 1u) << 1) |
                                  (static_cast<uint32_t>(bound_kind(score, alpha, beta)) << 2));
  e->hash = pos.hash;
  e->hold_hash = pos.hold_hash;
  e->score = to_table(score);
}

int probe_tt(int32_t depth, int32_t* score, int32_t* best, int32_t* threat) {
  ++search_counters.TTProbes;
  const uint32_t s = slot();
  const uint32_t tags = tt_main_tags[s];
  const uint32_t tag = tt_tag(pos.hash);
  const TTEntry* e = &tt_depth_preferred[s];
  if ((tags & DEPTH_PREFERRED_TAG_MASK) != tag || !same_position(*e)) {
    // The node stores into this slot when it is done; the store reads the
    // depth-preferred entry's depth.
    __builtin_prefetch(e, 1);
    // Tried just when the depth-preferred entry belongs to another position. A match there ends
    // the lookup even if it proves too shallow.
    e = &tt_always_replace[s];
    if ((tags >> ALWAYS_REPLACE_TAG_SHIFT) != tag || !same_position(*e)) return TT_MISS;
  }
  ++search_counters.TTHits;
  *best = e->best;
  *threat = (e->flags & THREAT_BIT) ? 1 : 0;
  // A stored threat asks for one ply more: a probe at depth 4 then needs an entry of depth 5.
  const int32_t needed = *threat ? depth + 1 : depth;
  // Best and threat are already filled in, so the caller can still use the move; score is left
  // alone.
  if (e->depth < needed) return TT_SHALLOW;
  *score = from_table(e->score);
  return static_cast<int>((e->flags >> 2) & 3u);
}

void qstore_tt(int32_t score, int32_t alpha, int32_t beta, int32_t best) {
  ++search_counters.TTStores;
  const uint32_t s = slot();
  tt_quiescent_tags[s] = tt_tag(pos.hash);
  TTEntry& e = tt_quiescent[s];
  // Quiescence entries have no depth, so this field carries the move byte. An index of 200 sits
  // here as -56, and the unsigned cast in qprobe_tt restores it.
  e.depth = static_cast<int8_t>(move_byte(best));
  // No threat bit here, so the bound kind starts at bit 1, unlike in the main tables.
  e.flags = static_cast<uint8_t>(side_bit() | (static_cast<uint32_t>(bound_kind(score, alpha, beta)) << 1));
  e.hash = pos.hash;
  e.hold_hash = pos.hold_hash;
  e.score = to_table(score);
}

int qprobe_tt(int32_t* score, int32_t* best) {
  ++search_counters.TTProbes;
  const uint32_t s = slot();
  const TTEntry& e = tt_quiescent[s];
  if (tt_quiescent_tags[s] != tt_tag(pos.hash)) {
    // A node that gets past its stand-pat score stores here when it is done.
    __builtin_prefetch(&e, 1);
    return TT_MISS;
  }
  if (!same_position(e)) return TT_MISS;
  ++search_counters.TTHits;
  *score = from_table(e.score);
  *best = static_cast<uint8_t>(e.depth);  // the move byte, never negative
  int kind = static_cast<int>((e.flags >> 1) & 3u);
  // A slot written with no bound at all (an emptied entry whose keys happen to
  // match) carries nothing to use.
  return kind == 0 ? TT_MISS : kind;
}

// Works from the given keys, not the board. The score goes in without the ply shift, so a mate
// score must already count from the learned position; onmove follows side_bit, 0 for white.
void store_learned(int32_t depth, int32_t onmove, int32_t best, uint32_t key, uint32_t hold_key, int32_t score) {
  const uint32_t s = tt_slot(key);
  set_main_tag(s, true, key);
  TTEntry& e = tt_always_replace[s];
  e.depth = static_cast<int8_t>(depth);
  e.best = static_cast<uint8_t>(best);
  e.flags = static_cast<uint8_t>((static_cast<uint32_t>(onmove) & 1u) | (static_cast<uint32_t>(TT_EXACT) << 2));
  e.hash = key;
  e.hold_hash = hold_key;
  e.score = score;
}

void clear_tt() {
  if (!tt_depth_preferred) return;
  std::memset(tt_depth_preferred, 0, sizeof(TTEntry) * static_cast<size_t>(TTSize));
  std::memset(tt_always_replace, 0, sizeof(TTEntry) * static_cast<size_t>(TTSize));
  std::memset(tt_main_tags, 0, sizeof(uint16_t) * static_cast<size_t>(TTSize));
}

void clear_depth_table() {
  if (!tt_depth_preferred) return;
  std::memset(tt_depth_preferred, 0, sizeof(TTEntry) * static_cast<size_t>(TTSize));
  // Keeps the always-replace tags, without which those entries could no longer be found. think()
  // loads learned positions there just before this clearing.
  for (int32_t s = 0; s < TTSize; ++s) tt_main_tags[s] &= static_cast<uint16_t>(~DEPTH_PREFERRED_TAG_MASK);
}

// Entries and tags are emptied together, as a tag has to describe the entry in its slot.
void clear_quiescent_table() {
  if (!tt_quiescent) return;
  std::memset(tt_quiescent, 0, sizeof(TTEntry) * static_cast<size_t>(TTSize));
  std::memset(tt_quiescent_tags, 0, static_cast<size_t>(TTSize));
}

}  // namespace quarlo
