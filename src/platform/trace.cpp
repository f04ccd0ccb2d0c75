/*
 * Defines the search trace's switches and line counter, zero at start.
 */
#include "platform/trace.h"

namespace quarlo {

int32_t DebugRun = 0;
int32_t DebugRunST = 0;
int32_t trace_count = 0;

}  // namespace quarlo
