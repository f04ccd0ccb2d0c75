/*
 * Scores the global position as outgoing material plus a check penalty, going through the
 * evaluation cache first. Scores are cached in White's view and negated on return when Black is to
 * move.
 */
#include "eval/eval.h"

#include "eval/ecache.h"
#include "platform/output.h"
#include "platform/trace.h"
#include "position/attack.h"
#include "position/material.h"
#include "position/movegen.h"
#include "position/position.h"

namespace quarlo {

int32_t eval() { return eval_with_check(-1); }

int32_t eval_with_check(int32_t in_chk) {
  int32_t score;
  if (ecache_probe(pos.hash, &score)) return pos.white_to_move ? score : -score;
  if (DebugRun) out(" eval Material_outgoin=%d,enscore=%d,comp_color=%d", pos.Material_outgoing, 0, comp_color);
  score = pos.Material_outgoing;
  // Being in check costs the side to move, whichever colour it is.
  if (in_chk < 0) in_chk = in_check();
  // With material 300 and Black in check, 1300 is stored and -1300 returned.
  if (in_chk) score += pos.white_to_move ? -CHECK_PENALTY : CHECK_PENALTY;
  ecache_store(pos.hash, score);
  if (trace_st()) {
    out(" score:%d ", score);
    ++trace_count;
  }
  return pos.white_to_move ? score : -score;
}

}  // namespace quarlo
