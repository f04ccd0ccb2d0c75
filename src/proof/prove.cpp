#include "proof/prove.h"

#include <cstdlib>

#include "platform/clock.h"
#include "platform/input.h"
#include "platform/output.h"
#include "position/history.h"
#include "position/makemove.h"
#include "position/notation.h"
#include "proof/pn_tree.h"
#include "proof/proof_state.h"

namespace quarlo {

int64_t proof_time_limit = 0;

namespace {
// The time is looked at once per this many iterations.
constexpr int64_t TIME_CHECK_INTERVAL = 128;
// Longest answer taken, in seconds (about four months).
constexpr double MAX_ANSWER_SECONDS = 1e7;

// The proved line: from the root, the child carrying the proof at every
// level, printed in coordinate notation; the board returns to the root.
int print_pv() {
  uint32_t line[PROOF_PLY_LIMIT + 1];
  int length = 0;
  uint32_t offset = PROOF_ROOT;
  while (proof_node(offset).expanded && length <= PROOF_PLY_LIMIT) {
    offset = most_proving_child(proof_node(offset));
    char text[MOVE_TEXT_SIZE];
    move_to_coord(text, proof_node(offset).move);
    out("%s ", text);
    make(&proof_node(offset).move, 0);
    line[length++] = offset;
  }
  for (int k = length - 1; k >= 0; --k) unmake(&proof_node(line[k]).move, 0);
  return length;
}

void report(bool tells) {
  const ProofNode& root = proof_node(PROOF_ROOT);
  out("P: %d D: %d N: %d S: %lld Mem: %2.2fM Iters: %lld\n", root.proof, root.disproof, proof_nodes,
      static_cast<long long>(proof_generated), static_cast<double>(proof_nodes) * PROOF_NODE_BYTES / 1048576.0,
      static_cast<long long>(proof_iterations));
  if (tells)
    out("tellics whisper proof %d, disproof %d, %d nodes, %lld iters, highest depth %d\n", root.proof, root.disproof,
        proof_nodes, static_cast<long long>(proof_iterations), proof_highest_ply);
  if (root.proof != 0) {
    out(root.disproof == 0 ? "This position is LOST.\n" : "This position is UNKNOWN.\n");
    return;
  }
  out("This position is WON.\n");
  out("PV: ");
  const int length = print_pv();
  if (tells && !forced_win_announced) {
    forced_win_announced = 1;
    out("\ntellics kibitz Forced win in %d moves.\n", (1 + length) / 2);
  }
  out("\n");
}
}  // namespace

void prove(bool tells) {
  const WallTime start = wall_now();
  if (!kings_in_place()) {
    out("Proof search not started: the position needs one king of each colour.\n");
    return;
  }
  if (!proof_tree_begin()) return;
  ProofNode& root = proof_node(PROOF_ROOT);
  if (root.value == PN_ATTACKER_MATED) {
    set_game_state(mate_of_side_to_move());
    proof_tree_end();
    return;
  }
  while (root.proof != 0 && root.disproof != 0) {
    if (proof_arena_used >= proof_arena_limit) break;
    proof_iterate();
    // Past the limit the search stops at this check whether or not input is
    // waiting: waiting input stays where it is for the command loop.
    if (proof_iterations % TIME_CHECK_INTERVAL == 0 && centis_since(start) > proof_time_limit) break;
  }
  report(tells);
  proof_tree_end();
}

int64_t answer_to_centis(const char* text) {
  char* end = nullptr;
  double seconds = std::strtod(text, &end);
  if (end == text || !(seconds > 0)) return 0;  // no number, negative or NaN
  if (seconds > MAX_ANSWER_SECONDS) seconds = MAX_ANSWER_SECONDS;
  return static_cast<int64_t>(seconds * 100);
}

}  // namespace quarlo
