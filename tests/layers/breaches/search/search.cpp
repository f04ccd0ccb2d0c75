/*
 * Defines nodes and search_root, which other folders declare again themselves.
 */
#include "book/book.h"
int32_t nodes = 0;
int32_t search_root(int32_t depth) { return depth; }
