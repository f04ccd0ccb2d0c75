// The configuration file "Quarlo.rc": table sizes, the prover's node
// capacity and the search and learning switches; then the tables are
// allocated.
#pragma once
#include <cstdint>

namespace quarlo {

constexpr const char* CONFIG_FILE = "Quarlo.rc";
constexpr int32_t DEFAULT_PROOF_NODE_CAPACITY = 200000;

extern int32_t proof_node_capacity;
extern int32_t learn_from_results;

// Read the file (or take the built-in values) and allocate the three
// transposition tables and the evaluation cache. Ends the program with
// status 1 only when even the built-in sizes cannot be allocated.
void read_configuration();

// The largest number of bytes a table from the file may take.
uint64_t table_byte_cap();

}  // namespace quarlo
