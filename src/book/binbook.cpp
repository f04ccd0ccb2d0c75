/*
 * Stores the opening book in a GDBM file that maps a 32-bit position key to the number of times it
 * was played. Keys and counts pass through the same four-byte encoding on the way in and out, so
 * storing and fetching must agree on it. Callers open a handle, use it and close it; opening can
 * wait while another process holds the lock.
 */
#include "book/binbook.h"

#include <algorithm>
#include <cstdlib>

#include "platform/clock.h"

namespace quarlo {

namespace {
constexpr int RECORD_PART = 4;
constexpr int32_t LOCK_RETRY_MS = 20;

// The datum only points at the caller's four bytes, which must outlive the GDBM call.
datum datum_of(unsigned char* bytes) { return datum{reinterpret_cast<char*>(bytes), RECORD_PART}; }
}  // namespace

// Lowest byte first whatever the machine's own order: 0x01020304 becomes 04 03 02 01.
void encode_le32(uint32_t value, unsigned char* bytes) {
  for (int i = 0; i < RECORD_PART; ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
}

uint32_t decode_le32(const unsigned char* bytes) {
  uint32_t v = 0;
  for (int i = RECORD_PART - 1; i >= 0; --i) v = (v << 8) | bytes[i];
  return v;
}

GDBM_FILE binbook_open(BookOpen mode) {
  // No fatal-error callback: every failure comes back as a result. Writes
  // are not synchronised one by one (the building would crawl).
  int flags = GDBM_READER;
  // GDBM_NEWDB empties a book that already exists.
  if (mode == BookOpen::create) flags = GDBM_NEWDB;
  if (mode == BookOpen::write) flags = GDBM_WRITER;
  return gdbm_open(BINBOOK_FILE, BINBOOK_BLOCK_SIZE, flags, BINBOOK_MODE, nullptr);
}

// Retries only while the lock is held elsewhere; any other failure returns null at once with busy
// false. A wait of 0 still makes one attempt.
GDBM_FILE binbook_open_waiting(BookOpen mode, int64_t wait_ms, bool* busy) {
  const WallTime start = wall_now();
  for (;;) {
    GDBM_FILE db = binbook_open(mode);
    *busy = !db && (gdbm_errno == GDBM_CANT_BE_READER || gdbm_errno == GDBM_CANT_BE_WRITER);
    if (!*busy) return db;
    const int64_t left = wait_ms - centis_since(start) * 10;
    if (left <= 0) return nullptr;
    sleep_millis(static_cast<int32_t>(std::min<int64_t>(left, LOCK_RETRY_MS)));
  }
}

void binbook_close(GDBM_FILE db) {
  if (db) gdbm_close(db);
}

bool binbook_fetch(GDBM_FILE db, uint32_t key, uint32_t* times_played) {
  unsigned char k[RECORD_PART];
  encode_le32(key, k);
  datum found = gdbm_fetch(db, datum_of(k));
  if (!found.dptr) return false;
  // A record of another size is not one of ours: treat it as absent.
  bool ok = found.dsize == RECORD_PART;
  if (ok) *times_played = decode_le32(reinterpret_cast<const unsigned char*>(found.dptr));
  // GDBM allocates the fetched data with malloc and leaves freeing it to the caller.
  std::free(found.dptr);
  return ok;
}

// Returns 0 when stored, 1 when the key exists and replace is false, and -1 on an error.
int binbook_store(GDBM_FILE db, uint32_t key, uint32_t times_played, bool replace) {
  unsigned char k[RECORD_PART], v[RECORD_PART];
  encode_le32(key, k);
  encode_le32(times_played, v);
  int r = gdbm_store(db, datum_of(k), datum_of(v), replace ? GDBM_REPLACE : GDBM_INSERT);
  if (r == 0) return 0;
  return r > 0 ? 1 : -1;
}

}  // namespace quarlo
