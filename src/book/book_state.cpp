#include "book/book_state.h"

namespace quarlo {

uint32_t learn_hash = 0;
int32_t learn_side = 0;

}  // namespace quarlo
