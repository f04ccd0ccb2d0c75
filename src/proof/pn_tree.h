// The proof-number tree: nodes in one arena addressed by 32-bit offsets,
// their evaluation and numbers, expansion, and the most-proving walk.
// The side to move at the root is the attacker; the goal is checkmate.
#pragma once
#include <cstddef>
#include <cstdint>

#include "position/movegen.h"
#include "position/position.h"

namespace quarlo {

constexpr int32_t PN_INFINITY = 100000000;  // the number of a settled node
constexpr int32_t PN_UNKNOWN = 5000;         // a repetition, or no move at all

// What evaluation found in a node's position.
constexpr uint8_t PN_ATTACKER_MATED = 0;
constexpr uint8_t PN_DEFENDER_MATED = 1;
constexpr uint8_t PN_OPEN = 2;
constexpr uint8_t PN_NO_MOVE = 3;  // expanded and found without a legal move

// A node and a child slot cost these many bytes of the arena.
constexpr uint32_t PROOF_NODE_BYTES = 44;
constexpr uint32_t PROOF_SLOT_BYTES = 4;
// The search stops while this much room is left: more than any expansion takes.
constexpr uint32_t PROOF_ARENA_RESERVE = 10000 * PROOF_NODE_BYTES;
static_assert(PROOF_ARENA_RESERVE >= MAX_MOVES * (PROOF_NODE_BYTES + PROOF_SLOT_BYTES));

// Nodes at this ply are left as leaves: their children would need undo
// records beyond the undo stack.
constexpr int PROOF_PLY_LIMIT = MAX_PLY - 1;

constexpr uint32_t PROOF_ROOT = 0;           // offset of the root node
constexpr uint32_t PROOF_NO_NODE = 0xFFFFFFFFu;  // the root's parent

struct ProofNode {
  uint8_t value;
  uint8_t expanded : 1;
  uint8_t evaluated : 1;
  uint16_t child_count;  // legal moves can outnumber 255 when hands are full
  int32_t proof;
  int32_t disproof;
  uint32_t children;  // offset of child_count slots, each a child's offset
  uint32_t parent;
  Move move;  // from the parent to this node; all zero at the root
};
static_assert(sizeof(ProofNode) == PROOF_NODE_BYTES);
static_assert(MAX_MOVES <= UINT16_MAX);

// Counters and limits of the current search.
extern int32_t proof_nodes;      // 1 plus every generated move
extern int64_t proof_generated;  // every generated move
extern int64_t proof_iterations;
extern int32_t proof_highest_ply;
extern uint32_t proof_arena_used;   // bytes handed out after the root
extern uint32_t proof_arena_limit;  // the search stops once use reaches this
extern uint32_t path_keys[MAX_PLY + 1];

// Obtain the arena for proof_node_capacity nodes, zero-filled, with the root
// in front of it. On failure print why and return false.
bool proof_arena_open();
void proof_arena_close();

ProofNode& proof_node(uint32_t offset);
uint32_t proof_child(const ProofNode& n, int k);

// The side to move is the attacker (root_to_move holds the attacker).
bool attacker_to_move();

// These work on the node whose position is on the board.
void evaluate_node(ProofNode& n);
void set_numbers(ProofNode& n);
void expand_node(uint32_t offset);
// The child that carries the node's proof (attacker to move) or disproof.
uint32_t most_proving_child(const ProofNode& n);

// Open the tree on the current position: counters reset, ply 1, the
// attacker noted, the root evaluated and numbered. False when no arena.
bool proof_tree_begin();
// One iteration: walk to the most-proving node, expand it, renumber the
// path back to the root (the board returns to the root position).
void proof_iterate();
// Free the arena and restore ply and the en-passant square.
void proof_tree_end();

}  // namespace quarlo
