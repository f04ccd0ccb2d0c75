// Building the binary book "zbook.bin" from a file of games in PGN.
#pragma once
#include <cstdint>

namespace quarlo {

// Positions after the first plies of a game are counted, no later ones.
constexpr int BOOK_BUILD_PLIES = 40;
// Used when the answer to the KeyCache question is no positive number.
constexpr uint64_t DEFAULT_KEY_CACHE_SIZE = 1u << 20;

extern uint64_t KeyCacheSize;

// The "book" command: asks for the PGN file and the KeyCache size, replays
// every game and writes the database. Ends the program (status 1) when the
// PGN file, the database or the KeyCache cannot be had.
void build_binary_book();
void cmd_book(const char* line);

}  // namespace quarlo
