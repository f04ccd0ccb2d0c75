/*
 * Grows a proof-number tree for a forced mate by the side to move at the root. proof_tree_begin
 * opens the arena and numbers the root, each proof_iterate walks down to one leaf, expands it and
 * renumbers the way back, and proof_tree_end frees the arena. Nodes store moves, not positions, so
 * the evaluation and numbering functions rely on the global board and ply matching the node they
 * are given. The driving loop must stop once proof_arena_used reaches proof_arena_limit, because
 * allocation itself checks no bound.
 */
#include "proof/pn_tree.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/output.h"
#include "position/attack.h"
#include "position/history.h"
#include "position/makemove.h"
#include "proof/proof_state.h"

namespace quarlo {

int32_t proof_nodes = 1;
int64_t proof_generated = 0;
int64_t proof_iterations = 0;
int32_t proof_highest_ply = 0;
uint32_t proof_arena_used = 0;
uint32_t proof_arena_limit = 0;
uint32_t path_keys[MAX_PLY + 1];

namespace {
unsigned char* arena = nullptr;
uint32_t arena_capacity = 0;  // bytes that may be handed out after the root
int32_t saved_ply = 0;
int32_t saved_ep = 0;
int32_t saved_loudnesses = 0;

// The moves of the node being expanded, and a list for the tests that
// evaluation and numbering make inside it. Kept off the stack.
Move expand_list[MAX_MOVES];
// Separate from expand_list, which expand_node is still walking when a child's legal moves are
// counted.
Move scratch_list[MAX_MOVES];

// Largest capacity whose arena offsets (root included) fit in 32 bits.
constexpr int64_t MAX_CAPACITY = static_cast<int64_t>(UINT32_MAX) / PROOF_NODE_BYTES - 1;
// One node above the reserve, 10001, so that the limit is greater than zero.
constexpr int64_t MIN_CAPACITY = PROOF_ARENA_RESERVE / PROOF_NODE_BYTES + 1;

// The root lies at offset 0 outside the count, so the first call returns 44. Sizes are multiples
// of 4, which keeps nodes and slots aligned.
uint32_t take(uint32_t bytes) {
  uint32_t offset = PROOF_NODE_BYTES + proof_arena_used;
  proof_arena_used += bytes;
  return offset;
}

uint32_t* slots(const ProofNode& n) { return reinterpret_cast<uint32_t*>(arena + n.children); }

// Both operands are at most PN_INFINITY, so the sum of 200000000 still fits in 32 bits before it
// is capped.
int32_t capped_sum(int32_t a, int32_t b) {
  int32_t s = a + b;
  return s > PN_INFINITY ? PN_INFINITY : s;
}

// Legal moves of the side to move, counted up to stop_at.
int count_legal(int stop_at) {
  gen(scratch_list);
  const int n = numb_moves;
  int legal = 0;
  for (int i = 0; i < n && legal < stop_at; ++i) {
    make(scratch_list, i);
    if (check_legal(scratch_list, i)) ++legal;
    unmake(scratch_list, i);
  }
  return legal;
}

// The root is at ply 1. Only entries below the current ply belong to this path; later ones may be
// left from other walks.
bool repeats_on_path() {
  for (int p = 1; p < ply; ++p)
    if (path_keys[p] == pos.hash) return true;
  return false;
}
}  // namespace

bool proof_arena_open() {
  const int64_t capacity = proof_node_capacity;
  // Tested in 64 bits before the narrowing below, so the byte count cannot wrap.
  if (capacity < MIN_CAPACITY || capacity > MAX_CAPACITY) {
    out("Proof search not started: proof_node_capacity %d is outside %lld..%lld.\n", proof_node_capacity,
        static_cast<long long>(MIN_CAPACITY), static_cast<long long>(MAX_CAPACITY));
    return false;
  }
  arena_capacity = static_cast<uint32_t>(capacity) * PROOF_NODE_BYTES;
  arena = static_cast<unsigned char*>(std::calloc(1, static_cast<size_t>(arena_capacity) + PROOF_NODE_BYTES));
  if (!arena) {
    out("Proof search not started: no memory for %d nodes.\n", proof_node_capacity);
    return false;
  }
  proof_arena_used = 0;
  proof_arena_limit = arena_capacity - PROOF_ARENA_RESERVE;
  return true;
}

void proof_arena_close() {
  std::free(arena);
  arena = nullptr;
  arena_capacity = 0;
}

// The arena never moves while open, so a reference stays valid across later calls to take.
ProofNode& proof_node(uint32_t offset) { return *std::launder(reinterpret_cast<ProofNode*>(arena + offset)); }

uint32_t proof_child(const ProofNode& n, int k) { return slots(n)[k]; }

// root_to_move is 0 for White and 1 for Black, the reverse of white_to_move.
bool attacker_to_move() { return (pos.white_to_move ? 0 : 1) == root_to_move; }

// Only a side in check needs its moves generated, and one legal move is enough to stop. A side
// without moves but not in check is marked open here; expand_node finds that out later.
void evaluate_node(ProofNode& n) {
  const int32_t ep = pos.ep_square;
  n.evaluated = 1;
  if (!in_check())
    n.value = PN_OPEN;
  else if (count_legal(1) > 0)
    n.value = PN_OPEN;
  else
    n.value = attacker_to_move() ? PN_ATTACKER_MATED : PN_DEFENDER_MATED;
  pos.ep_square = ep;
}

// The side to move needs one good child but must refute all of the other side's hopes, so its own
// number is the minimum and the other the sum. Children with proof and disproof (1,3) and (2,1)
// give (1,4) when the attacker moves and (3,1) when the defender does.
void set_numbers(ProofNode& n) {
  const bool attacker = attacker_to_move();
  if (n.expanded) {
    if (n.child_count == 0) {
      n.proof = attacker ? PN_INFINITY : 0;
      n.disproof = attacker ? 0 : PN_INFINITY;
      return;
    }
    const uint32_t* s = slots(n);
    int32_t best = PN_INFINITY;
    int32_t sum = 0;
    for (int k = 0; k < n.child_count; ++k) {
      const ProofNode& c = proof_node(s[k]);
      const int32_t mine = attacker ? c.proof : c.disproof;
      const int32_t theirs = attacker ? c.disproof : c.proof;
      if (mine < best) best = mine;
      sum = capped_sum(sum, theirs);
    }
    n.proof = attacker ? best : sum;
    n.disproof = attacker ? sum : best;
    return;
  }
  if (!n.evaluated) {
    n.proof = n.disproof = 1;
    return;
  }
  switch (n.value) {
    case PN_ATTACKER_MATED:
      n.proof = PN_INFINITY;
      n.disproof = 0;
      return;
    case PN_DEFENDER_MATED:
      n.proof = 0;
      n.disproof = PN_INFINITY;
      return;
    case PN_NO_MOVE:
      n.proof = n.disproof = PN_UNKNOWN;
      return;
    default:
      break;
  }
  // A repetition settles nothing, so both numbers are merely large: the search turns to other
  // lines first without counting this one as proved or disproved.
  if (repeats_on_path()) {
    n.proof = n.disproof = PN_UNKNOWN;
    return;
  }
  const int32_t ep = pos.ep_square;
  const int32_t m = count_legal(MAX_MOVES);
  pos.ep_square = ep;
  // An open leaf is weighted by depth and mobility. At ply 13 with 30 legal moves, d is 2: the
  // attacker to move gets proof 3 and disproof 32, the defender the reverse.
  const int32_t d = ply / 6;
  if (m == 0) {
    n.proof = n.disproof = 1;
  } else if (attacker) {
    n.proof = d + 1;
    n.disproof = d + m;
  } else {
    n.proof = d + m;
    n.disproof = d + 1;
  }
}

void expand_node(uint32_t offset) {
  // The children test their repetitions against this position too.
  path_keys[ply] = pos.hash;
  gen(expand_list);
  const int n = numb_moves;
  ProofNode& parent = proof_node(offset);
  // Room is taken for every pseudo-legal move, since the legal ones are not yet known and the
  // slots must lie together ahead of the child nodes. With 30 moves, 28 of them legal, this costs
  // 120 bytes plus 28 times 44.
  parent.children = take(static_cast<uint32_t>(n) * PROOF_SLOT_BYTES);
  uint32_t* s = slots(parent);
  int count = 0;
  for (int i = 0; i < n; ++i) {
    make(expand_list, i);
    if (check_legal(expand_list, i)) {
      const uint32_t child_offset = take(PROOF_NODE_BYTES);
      ProofNode& c = proof_node(child_offset);
      c.value = PN_ATTACKER_MATED;
      c.child_count = 0;
      c.expanded = 0;
      c.evaluated = 0;
      c.proof = c.disproof = 1;
      c.children = 0;
      c.parent = offset;
      c.move = expand_list[i];
      s[count++] = child_offset;
      // Both calls read the board and ply, so they must come before unmake.
      evaluate_node(c);
      set_numbers(c);
    }
    unmake(expand_list, i);
  }
  if (count > 0) {
    parent.expanded = 1;
    parent.child_count = static_cast<uint16_t>(count);
  } else {
    // The node stays a leaf, and the next set_numbers gives it PN_UNKNOWN for both numbers.
    parent.expanded = 0;
    parent.evaluated = 1;
    parent.value = PN_NO_MOVE;
  }
  // Counts pseudo-legal moves, so these totals can exceed the nodes actually stored.
  proof_nodes += n;
  proof_generated += n;
}

// Requires numbers that are up to date: the node's minimum then equals that of some child, and the
// first such child in generation order is taken.
uint32_t most_proving_child(const ProofNode& n) {
  const bool attacker = attacker_to_move();
  const uint32_t* s = slots(n);
  for (int k = 0; k < n.child_count; ++k) {
    const ProofNode& c = proof_node(s[k]);
    if (attacker ? c.proof == n.proof : c.disproof == n.disproof) return s[k];
  }
  return s[0];  // numbers always come from the children; never reached
}

bool proof_tree_begin() {
  // Opened before anything is saved or changed, so a failure leaves ply and loudnesses as they
  // were.
  if (!proof_arena_open()) return false;
  proof_nodes = 1;
  proof_generated = 0;
  proof_iterations = 0;
  proof_highest_ply = 0;
  saved_ply = ply;
  saved_ep = pos.ep_square;
  saved_loudnesses = loudnesses;
  // gen must deliver quiet moves and drops too, or positions with a defence would be taken for
  // mate.
  loudnesses = 0;
  ply = 1;
  // Has to precede the evaluation, which asks attacker_to_move.
  root_to_move = pos.white_to_move ? 0 : 1;
  std::memset(path_keys, 0, sizeof path_keys);
  ProofNode& root = proof_node(PROOF_ROOT);
  std::memset(&root, 0, sizeof root);
  root.parent = PROOF_NO_NODE;
  root.proof = root.disproof = 1;
  evaluate_node(root);
  set_numbers(root);
  return true;
}

void proof_iterate() {
  uint32_t offset = PROOF_ROOT;
  while (proof_node(offset).expanded) {
    path_keys[ply] = pos.hash;
    offset = most_proving_child(proof_node(offset));
    make(&proof_node(offset).move, 0);
    if (ply > proof_highest_ply) proof_highest_ply = ply;
  }
  if (ply < PROOF_PLY_LIMIT) expand_node(offset);
  for (;;) {
    ProofNode& n = proof_node(offset);
    // Renumbered before unmake, while the board still shows this node; its parent then sees the
    // new numbers.
    set_numbers(n);
    if (offset == PROOF_ROOT) break;
    unmake(&n.move, 0);
    offset = n.parent;
  }
  ++proof_iterations;
}

// Expects the board back at the root, as proof_iterate leaves it. Node references are dead
// afterwards, so results must be read first; the counters remain.
void proof_tree_end() {
  proof_arena_close();
  ply = saved_ply;
  pos.ep_square = saved_ep;
  loudnesses = saved_loudnesses;
}

}  // namespace quarlo
