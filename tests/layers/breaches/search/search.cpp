#include "book/book.h"
int32_t nodes = 0;
