/*
 * Keeps search results for the strong mode in one lazily allocated array of four-entry buckets.
 * strong_key mixes the global position into 64 bits: the low bits choose the bucket, the upper
 * half identifies the entry inside it. Probe and store share the table pointer and the age
 * counter, which a new search advances so that replacement can tell current entries from old ones.
 * While the table is null, probes miss and stores do nothing.
 */
#include "search/strong_tt.h"

#include <cstring>

#include "platform/memory.h"

namespace quarlo {

namespace {

constexpr int BUCKET = 4;
// 2^19 buckets of 64 bytes: 32 MB.
constexpr uint64_t BUCKETS = uint64_t{1} << 19;
constexpr uint64_t SIDE_KEY = 0x9d39247e33776d41ull;
constexpr uint64_t EP_KEY = 0x2af7398005aaa5c7ull;

struct alignas(64) Bucket {
  StrongTTEntry e[BUCKET];
};

Bucket* table = nullptr;
uint8_t age = 0;

inline Bucket& bucket_of(uint64_t key) { return table[key & (BUCKETS - 1)]; }

}  // namespace

uint64_t strong_key() {
  uint64_t k = static_cast<uint64_t>(pos.hash) << 32 | pos.hold_hash;
  k *= 0xbf58476d1ce4e5b9ull;
  // The product's low bits depend on hold_hash alone; folding upper bits down lets the board hash
  // take part in choosing the bucket.
  k ^= k >> 31;
  if (!pos.white_to_move) k ^= SIDE_KEY;
  if (pos.ep_square) k ^= EP_KEY * static_cast<uint64_t>(pos.ep_square);
  return k;
}

bool strong_tt_ready() {
  if (table) return true;
  // Fresh table memory reads as zero (and lies on huge pages): nothing to clear.
  table = static_cast<Bucket*>(table_alloc(BUCKETS * sizeof(Bucket)));
  age = 0;
  return table != nullptr;
}

void strong_tt_clear() {
  if (table) std::memset(static_cast<void*>(table), 0, BUCKETS * sizeof(Bucket));
  age = 0;
}

void strong_tt_new_search() { age = static_cast<uint8_t>(age + 1); }

// The result points into the table itself, so a later store may overwrite it.
const StrongTTEntry* strong_tt_probe(uint64_t key) {
  if (!table) return nullptr;
  const uint32_t check = static_cast<uint32_t>(key >> 32);
  Bucket& b = bucket_of(key);
  for (StrongTTEntry& e : b.e)
    if (e.check == check && e.bound != 0) {
      e.age = age;  // still in use
      return &e;
    }
  return nullptr;
}

void strong_tt_store(uint64_t key, uint32_t move, int32_t score, int32_t depth, int bound) {
  if (!table) return;
  const uint32_t check = static_cast<uint32_t>(key >> 32);
  Bucket& b = bucket_of(key);
  StrongTTEntry* slot = &b.e[0];
  int worst = 1 << 30;
  for (StrongTTEntry& e : b.e) {
    if (e.check == check || e.bound == 0) {
      slot = &e;
      break;
    }
    // Old searches' entries go first, then the shallowest.
    const int worth = e.depth - 8 * static_cast<uint8_t>(age - e.age);
    // With the byte cast the age difference survives wrapping: 1 - 255 counts as 2. A depth 20
    // entry two searches old is worth 4 and goes before a current one of depth 5.
    if (worth < worst) {
      worst = worth;
      slot = &e;
    }
  }
  // Keep a deeper exact result of this search over a shallow bound.
  if (slot->check == check && slot->bound != 0 && slot->age == age && bound != STRONG_TT_EXACT &&
      slot->depth > depth + 2)
    return;
  // A result without a move keeps the one already known for this key.
  if (move == 0 && slot->check == check) move = slot->move;
  slot->check = check;
  slot->move = move;
  slot->score = score;
  slot->depth = static_cast<int8_t>(depth < -1 ? -1 : (depth > 127 ? 127 : depth));
  slot->bound = static_cast<uint8_t>(bound);
  slot->age = age;
}

}  // namespace quarlo
