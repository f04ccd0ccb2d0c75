/*
 * Reads the configuration as a fixed sequence of value lines, where a line's position decides what
 * it sets, and then allocates the tables. A single bad number keeps the value already there, while
 * an overlong line rejects the file and puts the built-in sizes and switches back. Allocation
 * comes last, so it sees the final sizes, and a size from the file that cannot be allocated is
 * retried at the built-in one.
 */
#include "driver/config.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "eval/ecache.h"
#include "platform/files.h"
#include "platform/output.h"
#include "proof/proof_state.h"
#include "search/search.h"
#include "search/tt.h"

namespace quarlo {

int32_t razor_material = 1;
int32_t razor_drops = 1;
int32_t prune_hanging_drops = 0;
int32_t strong_mode = 0;
int32_t learn_from_results = 0;

namespace {

constexpr int LINE_SIZE = 256;
// The per-entry figures serve only to test a requested size against the cap.
constexpr uint64_t TT_BYTES_PER_ENTRY = 60;  // three tables of 20-byte entries
constexpr uint64_t ECACHE_BYTES_PER_ENTRY = 8;
constexpr uint64_t PROOF_BYTES_PER_NODE = 64;  // a generous figure for one proof node

// Tables from the file that no part of the engine uses (kept as read).
int32_t reserved_int = 0;
double reserved_float = 0.0;
int32_t reserved_rows7[5][7];
int32_t reserved_rows9[15][9];

// The next line that is not a comment. A line that does not end within the
// reader's bound makes the whole file unusable.
bool next_value_line(FILE* f, char* buf, bool* unusable) {
  int r;
  // A '#' marks a comment only as the first character; after a blank it makes a value line. A
  // result of zero ends the values without marking the file unusable.
  while ((r = read_bounded_line(f, buf, LINE_SIZE)) > 0)
    if (buf[0] != '#') return true;
  if (r < 0) *unusable = true;
  return false;
}

// A leading decimal number (blanks first allowed); words after it are ignored.
bool read_int(const char*& p, int64_t* value) {
  char* end = nullptr;
  // strtoll clamps a number too large for 64 bits to the limit of its range, which the range
  // checks in read_switch and read_size then refuse.
  long long v = std::strtoll(p, &end, 10);
  if (end == p) return false;
  *value = v;
  // Moves past the number, so that read_row can call again for the next one. When no number is
  // found, neither p nor value changes.
  p = end;
  return true;
}

void read_switch(const char* line, int number, int32_t* target) {
  const char* p = line;
  int64_t v;
  if (!read_int(p, &v) || v < INT32_MIN || v > INT32_MAX) {
    out("Quarlo.rc: value line %d is not a number; keeping %d.\n", number, *target);
    return;
  }
  *target = static_cast<int32_t>(v);
}

// A table size from the file: used only when it is a positive number whose
// table fits the cap; otherwise the built-in size stays.
void read_size(const char* line, const char* what, uint64_t bytes_each, int32_t* target) {
  const char* p = line;
  int64_t v;
  // The range tests come first, so the cast to unsigned sees a positive number and the product
  // fits 64 bits. With 8 GiB of memory the cap is 2147483648 bytes, so at 60 bytes each the
  // largest hash size taken is 35791394.
  if (!read_int(p, &v) || v <= 0 || v > INT32_MAX || static_cast<uint64_t>(v) * bytes_each > table_byte_cap()) {
    out("Quarlo.rc: unusable %s; using the built-in %d.\n", what, *target);
    return;
  }
  *target = static_cast<int32_t>(v);
}

void read_row(const char* line, int32_t* row, int n) {
  const char* p = line;
  for (int k = 0; k < n; ++k) {
    int64_t v;
    // A short row keeps its remaining entries: "3 5 x" sets the first two and leaves the others.
    if (!read_int(p, &v)) return;
    row[k] = static_cast<int32_t>(v);
  }
}

void read_file(FILE* f, int32_t* tt_size, int32_t* ecache_size, bool* unusable) {
  char line[LINE_SIZE];
  int number = 0;
  auto next = [&]() {
    ++number;
    return next_value_line(f, line, unusable);
  };
  // The file may end before any value; whatever was not reached keeps its built-in value.
  if (!next()) return;
  read_size(line, "hash table size", TT_BYTES_PER_ENTRY, tt_size);
  if (!next()) return;
  read_size(line, "eval cache size", ECACHE_BYTES_PER_ENTRY, ecache_size);
  if (!next()) return;
  read_size(line, "proof node capacity", PROOF_BYTES_PER_NODE, &proof_node_capacity);
  if (!next()) return;
  reserved_float = std::strtod(line, nullptr);
  if (!next()) return;
  reserved_int = static_cast<int32_t>(std::strtol(line, nullptr, 10));
  if (!next()) return;
  // The order of these four switches is the file's format: swapping two reads would change the
  // meaning of existing files.
  read_switch(line, number, &razor_drops);
  if (!next()) return;
  read_switch(line, number, &prune_hanging_drops);
  if (!next()) return;
  read_switch(line, number, &learn_from_results);
  if (!next()) return;
  read_switch(line, number, &razor_material);
  for (auto& row : reserved_rows7) {
    if (!next()) return;
    read_row(line, row, 7);
  }
  for (auto& row : reserved_rows9) {
    if (!next()) return;
    read_row(line, row, 9);
  }
}

[[noreturn]] void give_up(const char* what) {
  out("Cannot allocate the %s even at the built-in size; giving up.\n", what);
  std::exit(1);
}

}  // namespace

uint64_t table_byte_cap() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page_size = sysconf(_SC_PAGESIZE);
  // sysconf gives -1 for a value it cannot tell.
  if (pages <= 0 || page_size <= 0) return 1ull << 30;  // 1 GiB when the machine will not say
  // A quarter of the physical memory.
  return static_cast<uint64_t>(pages) * static_cast<uint64_t>(page_size) / 4;
}

void read_configuration() {
  int32_t tt_size = DEFAULT_TT_SIZE;
  int32_t ecache_size = static_cast<int32_t>(DEFAULT_ECACHE_SIZE);
  FILE* f = nullptr;
  const FileOpen opened = open_regular_file(CONFIG_FILE, "r", &f);
  if (opened == FileOpen::not_regular) {
    out("%s is not a regular file; using the built-in values.\n", CONFIG_FILE);
  } else if (opened != FileOpen::opened) {
    out("No configuration file!\n");
  } else {
    // Taken before reading because read_file writes these globals directly. The order must match
    // the indexes used to restore them below.
    const int32_t kept[] = {proof_node_capacity, razor_drops, prune_hanging_drops, learn_from_results, razor_material};
    bool unusable = false;
    read_file(f, &tt_size, &ecache_size, &unusable);
    std::fclose(f);
    if (unusable) {
      out("%s has a line longer than %ld bytes; using the built-in values.\n", CONFIG_FILE, LINE_SKIP_LIMIT);
      tt_size = DEFAULT_TT_SIZE;
      ecache_size = static_cast<int32_t>(DEFAULT_ECACHE_SIZE);
      proof_node_capacity = kept[0];
      razor_drops = kept[1];
      prune_hanging_drops = kept[2];
      learn_from_results = kept[3];
      razor_material = kept[4];
    }
  }

  // allocate_tt takes no argument, so the size has to be in TTSize before each call.
  TTSize = tt_size;
  if (!allocate_tt()) {
    // The built-in size has just failed, so there is nothing further to fall back on.
    if (TTSize == DEFAULT_TT_SIZE) give_up("hash tables");
    out("Cannot allocate %d hash entries; using the built-in %d.\n", TTSize, DEFAULT_TT_SIZE);
    TTSize = DEFAULT_TT_SIZE;
    if (!allocate_tt()) give_up("hash tables");
  }
  // The same fallback as for the hash tables, with the size passed as an argument.
  if (!ecache_allocate(static_cast<uint32_t>(ecache_size))) {
    if (ecache_size == static_cast<int32_t>(DEFAULT_ECACHE_SIZE)) give_up("eval cache");
    out("Cannot allocate %d eval cache entries; using the built-in %d.\n", ecache_size,
        static_cast<int32_t>(DEFAULT_ECACHE_SIZE));
    if (!ecache_allocate(DEFAULT_ECACHE_SIZE)) give_up("eval cache");
  }
}

}  // namespace quarlo
