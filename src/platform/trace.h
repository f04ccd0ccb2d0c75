// Switches of the search trace. DebugRun prints every node without limit;
// DebugRunST prints ordering and move-machinery lines on a budget.
#pragma once
#include <cstdint>

namespace quarlo {

constexpr int32_t TRACE_LIMIT = 9999;

extern int32_t DebugRun;
extern int32_t DebugRunST;
extern int32_t trace_count;

// A budgeted DebugRunST line may be printed now.
inline bool trace_st() { return DebugRunST != 0 && trace_count < TRACE_LIMIT; }

}  // namespace quarlo
