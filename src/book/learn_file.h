// "bug.lrn", the file of learned positions: search results (depth, best
// move, score) that are put into the always-replace table before a search.
// Layout: a 4-byte record count, 4 unused bytes, then 20-byte records.
#pragma once
#include <cstdint>
#include <cstdio>

namespace quarlo {

constexpr const char* LEARN_FILE = "bug.lrn";
constexpr int LEARN_HEADER_BYTES = 8;
constexpr int LEARN_RECORD_BYTES = 20;

// Open from start-up to exit; nullptr when it could neither be opened nor
// created.
extern std::FILE* learn_file;

struct LearnedPosition {
  int32_t depth;   // a signed 7-bit number
  int32_t onmove;  // 1 when Black is to move
  uint8_t best;    // best-move byte as the transposition table keeps it
  uint32_t hash;
  uint32_t hold_hash;
  int32_t score;
};

LearnedPosition decode_learned(const unsigned char* record);

// Open "bug.lrn" for update, creating it empty when it is missing.
void open_learn_file();
void close_learn_file();

// Searches with a budget above this many centiseconds load the file.
constexpr int32_t LEARN_LOAD_BUDGET = 100;

// Put every record of the open learning file into the always-replace table.
void load_learned_positions();

// Visit the file's records in order (the count in the header, as far as the
// file holds whole records); their number.
int read_learned_positions(std::FILE* f, void (*visit)(const LearnedPosition&));

}  // namespace quarlo
