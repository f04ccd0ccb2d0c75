/*
 * Keeps evaluation scores in a direct-mapped table, with a parallel array of one-byte tags that is
 * looked at first. A probe compares the tag, then the full key, so a tag match alone is not a hit.
 * Storing overwrites whatever the slot held. Until ecache_allocate succeeds, probes miss and
 * stores do nothing.
 */
#include "eval/ecache.h"

#include <cstdlib>
#include <cstring>

#include "platform/memory.h"
#include "platform/output.h"
#include "position/hand.h"

namespace quarlo {

ECacheEntry* ECache = nullptr;
uint8_t* ecache_tags = nullptr;
uint32_t ECacheSize = 0;
uint32_t ECacheProbes = 0;
uint32_t ECacheHits = 0;
uint64_t ecache_slot_magic = 0;

namespace {
// Nothing stored since the cache was allocated or last emptied: emptying it
// again has nothing to do (the hands are set anew at every new game, also
// for commands that never evaluate).
bool ecache_empty = true;
}  // namespace

bool ecache_allocate(uint32_t entries) {
  ecache_release();
  if (entries == 0) return false;
  ECache = static_cast<ECacheEntry*>(table_alloc(static_cast<size_t>(entries) * sizeof(ECacheEntry)));
  ecache_tags = static_cast<uint8_t*>(table_alloc(entries));
  if (!ECache || !ecache_tags) {
    ecache_release();
    return false;
  }
  ECacheSize = entries;
  ecache_empty = true;
  // This is 2^64 / entries rounded up. The low 64 bits of magic * key hold the fraction of key /
  // entries, which ecache_slot scales back by the size: with 10 entries, key 23 leaves about 0.3
  // and gives slot 3.
  ecache_slot_magic = UINT64_MAX / entries + 1;
  hands_reset_hook = ecache_reset;
  out("Allocated %lu eval cache entries, totalling %lu bytes.\n", static_cast<unsigned long>(ECacheSize),
      static_cast<unsigned long>(ECacheSize) * 8ul);
  return true;
}

void ecache_release() {
  table_free(ECache);
  table_free(ecache_tags);
  ECache = nullptr;
  ecache_tags = nullptr;
  ECacheSize = 0;
}

bool ecache_probe(uint32_t key, int32_t* score) {
  ++ECacheProbes;
  if (!ECache) return false;
  const uint32_t s = ecache_slot(key);
  if (ecache_tags[s] != ecache_tag(key)) return false;
  const ECacheEntry& e = ECache[s];
  if (e.key != key) return false;
  ++ECacheHits;
  *score = e.score;
  return true;
}

void ecache_store(uint32_t key, int32_t score) {
  if (!ECache) return;
  ecache_empty = false;
  const uint32_t s = ecache_slot(key);
  ecache_tags[s] = ecache_tag(key);
  ECacheEntry& e = ECache[s];
  e.key = key;
  e.score = score;
}

void ecache_reset() {
  // With no table there is nothing to clear, so the hook may still fire after a release.
  if (!ECache || ecache_empty) return;
  ecache_empty = true;
  std::memset(ECache, 0, sizeof(ECacheEntry) * ECacheSize);
  std::memset(ecache_tags, 0, ECacheSize);
}

void ecache_report() {
  // The added 1.0 keeps the division defined before the first probe.
  out("ECacheProbes : %ld   ECacheHits : %ld   HitRate : %f%%\n", static_cast<long>(ECacheProbes),
      static_cast<long>(ECacheHits),
      static_cast<double>(ECacheHits) * 100.0 / (static_cast<double>(ECacheProbes) + 1.0));
}

}  // namespace quarlo
