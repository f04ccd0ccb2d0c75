/*
 * Defines the book state that probing, building and learning share.
 */
#include "book/book_state.h"

namespace quarlo {

char book_line[BOOK_LINE_SIZE];
int32_t book_line_moves = 0;
uint32_t learn_hash = 0;
int32_t learn_side = 0;

}  // namespace quarlo
