#include "search/poll.h"

#include "platform/input.h"
#include "platform/output.h"
#include "search/thinking.h"

namespace quarlo {

int32_t poll_input(const SearchInput& input) {
  output_flush_due();
  // At the console the search is never interrupted.
  if (!input.xboard_on) return 0;
  // A background search asked to move now stops, whatever follows the "?".
  if (input.background_search && search_flags.move_now_requested) return 1;
  if (!input_waiting()) return 0;
  const int c = input_peek();
  if (c == '?') {
    input_get();
    search_flags.move_now_requested = 1;
    return 1;
  }
  if (c == '.') {
    input_get();
    // Drop the end of the line if it is there; never wait for it.
    if (input_waiting() && input_peek() == '\r') input_get();
    if (input_waiting() && input_peek() == '\n') input_get();
    print_stat01();
    return 0;
  }
  // Anything else (end of input included) is for the command loop.
  return input.background_search ? 1 : 0;
}

int32_t poll_input() { return poll_input(search_input); }

}  // namespace quarlo
