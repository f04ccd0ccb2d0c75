#include "eval/eval.h"

#include "driver/game.h"
#include "eval/ecache.h"
#include "eval/material.h"
#include "platform/output.h"
#include "position/attack.h"
#include "position/position.h"
#include "search/trace.h"

namespace quarlo {

int32_t eval() {
  int32_t score;
  if (ecache_probe(hash, &score)) return white_to_move ? score : -score;
  if (DebugRun) out(" eval Material_outgoin=%d,enscore=%d,comp_color=%d", Material_outgoing, 0, comp_color);
  score = Material_outgoing;
  // Being in check costs the side to move, whichever colour it is.
  if (in_check()) score += white_to_move ? -CHECK_PENALTY : CHECK_PENALTY;
  ecache_store(hash, score);
  if (trace_st()) {
    out(" score:%d ", score);
    ++trace_count;
  }
  return white_to_move ? score : -score;
}

}  // namespace quarlo
