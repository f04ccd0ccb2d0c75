// "zbook.bin", the binary opening book: a GNU dbm database of positions and
// how often they were played. Keys and counts are 4 bytes, least significant
// byte first, whatever the machine.
#pragma once
#include <gdbm.h>

#include <cstdint>

namespace quarlo {

constexpr const char* BINBOOK_FILE = "zbook.bin";
constexpr int BINBOOK_BLOCK_SIZE = 16384;
constexpr int BINBOOK_MODE = 0664;
// Positions played fewer times are never chosen and are weeded out.
constexpr uint32_t BINBOOK_MIN_PLAYED = 5;

enum class BookOpen { create, read, write };

// The database in the working directory, or nullptr when it cannot be opened.
GDBM_FILE binbook_open(BookOpen mode);
// The same, trying again for up to wait_ms while another process holds the
// database's lock; busy tells whether the lock was the reason it failed.
GDBM_FILE binbook_open_waiting(BookOpen mode, int64_t wait_ms, bool* busy);
void binbook_close(GDBM_FILE db);

// The key of a position: the board key with bit 0 inverted for Black to move.
inline uint32_t book_key(uint32_t board_hash, bool black_to_move) {
  return board_hash ^ (black_to_move ? 1u : 0u);
}

void encode_le32(uint32_t value, unsigned char* bytes);
uint32_t decode_le32(const unsigned char* bytes);

// true and the count when the database holds a well-formed record for key.
bool binbook_fetch(GDBM_FILE db, uint32_t key, uint32_t* times_played);
// Store a record: 0 stored, 1 (insert mode only) the key was there already,
// -1 the store failed.
int binbook_store(GDBM_FILE db, uint32_t key, uint32_t times_played, bool replace);

}  // namespace quarlo
