/*
 * Reaches search_root through a prototype inside the function, without its header.
 */
#include "book/book.h"
int32_t prove() {
  int32_t search_root(int32_t depth);
  return search_root(1);
}
