// Large zero-filled tables, backed by huge pages where the system offers
// them (the search probes them at random, so fewer page-table walks count).
#pragma once
#include <cstddef>

namespace quarlo {

// nullptr when the memory cannot be had.
void* table_alloc(size_t bytes);
void table_free(void* p);

}  // namespace quarlo
