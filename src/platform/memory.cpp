#include "platform/memory.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>

namespace quarlo {

namespace {
constexpr size_t HUGE_PAGE = 2u << 20;
}

void* table_alloc(size_t bytes) {
  if (bytes == 0) return nullptr;
  if (bytes < HUGE_PAGE) return std::calloc(1, bytes);
  const size_t rounded = (bytes + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
  void* p = std::aligned_alloc(HUGE_PAGE, rounded);
  if (!p) return nullptr;
#ifdef MADV_HUGEPAGE
  madvise(p, rounded, MADV_HUGEPAGE);
#endif
  std::memset(p, 0, rounded);
  return p;
}

void table_free(void* p) { std::free(p); }

}  // namespace quarlo
