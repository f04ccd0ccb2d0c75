// Evaluation cache: direct-mapped, one entry per slot, keyed by the board key.
#pragma once
#include <cstdint>

namespace quarlo {

struct ECacheEntry {
  uint32_t key;
  int32_t score;  // White's view
};

constexpr uint32_t DEFAULT_ECACHE_SIZE = 200000;

extern ECacheEntry* ECache;
// Per slot, the top byte of the entry's key (0 when empty): most probes miss,
// and the tags, small enough to stay in the cache, tell so at once.
extern uint8_t* ecache_tags;
inline uint8_t ecache_tag(uint32_t key) { return static_cast<uint8_t>(key >> 24); }
extern uint32_t ECacheSize;
extern uint32_t ECacheProbes;
extern uint32_t ECacheHits;
// Multiplier for key % ECacheSize without a division.
extern uint64_t ecache_slot_magic;

inline uint32_t ecache_slot(uint32_t key) {
  return static_cast<uint32_t>((static_cast<unsigned __int128>(ecache_slot_magic * key) * ECacheSize) >> 64);
}
inline void ecache_prefetch(uint32_t key) {
  if (ECache) __builtin_prefetch(&ecache_tags[ecache_slot(key)]);
}

// Obtain the table and print its size line. False when it cannot be had.
bool ecache_allocate(uint32_t entries);
void ecache_release();
bool ecache_probe(uint32_t key, int32_t* score);
void ecache_store(uint32_t key, int32_t score);
void ecache_reset();
void ecache_report();

}  // namespace quarlo
