#include "platform/memory.h"

#include <sys/mman.h>

#include <cstdint>

namespace quarlo {

namespace {
constexpr size_t HUGE_PAGE = 2u << 20;
constexpr int MAX_TABLES = 16;

// The mappings handed out, for table_free.
struct Mapping {
  void* start;
  size_t bytes;
};
Mapping mappings[MAX_TABLES];

void* map_zeroed(size_t bytes) {
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return p == MAP_FAILED ? nullptr : p;
}
}  // namespace

// Fresh anonymous memory reads as zero and costs nothing until it is
// touched: a table that a command never uses is never paid for.
void* table_alloc(size_t bytes) {
  if (bytes == 0) return nullptr;
  int free_entry = -1;
  for (int k = 0; k < MAX_TABLES && free_entry < 0; ++k)
    if (!mappings[k].start) free_entry = k;
  if (free_entry < 0) return nullptr;
  void* p = nullptr;
  size_t length = bytes;
  if (bytes < HUGE_PAGE) {
    p = map_zeroed(bytes);
  } else {
    // Aligned to a huge page: map one more, then give back the ends.
    length = (bytes + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
    void* raw = map_zeroed(length + HUGE_PAGE);
    if (raw) {
      const uintptr_t begin = reinterpret_cast<uintptr_t>(raw);
      const uintptr_t aligned = (begin + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
      if (aligned > begin) munmap(raw, aligned - begin);
      const uintptr_t end = begin + length + HUGE_PAGE;
      if (end > aligned + length) munmap(reinterpret_cast<void*>(aligned + length), end - (aligned + length));
      p = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
      madvise(p, length, MADV_HUGEPAGE);
#endif
    }
  }
  if (!p) return nullptr;
  mappings[free_entry] = {p, length};
  return p;
}

void table_free(void* p) {
  if (!p) return;
  for (Mapping& m : mappings)
    if (m.start == p) {
      munmap(m.start, m.bytes);
      m = {nullptr, 0};
      return;
    }
}

}  // namespace quarlo
