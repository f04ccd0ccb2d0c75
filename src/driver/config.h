// The configuration file "Quarlo.rc": table sizes, the prover's node
// capacity and the search and learning switches; then the tables are
// allocated.
#pragma once
#include <cstdint>

namespace quarlo {

constexpr const char* CONFIG_FILE = "Quarlo.rc";

extern int32_t learn_from_results;
// Pruning switches that the driver hands to the search.
extern int32_t razor_material;
extern int32_t razor_drops;
extern int32_t prune_hanging_drops;
// The strong evaluation and search for the whole run (chosen on the command line).
extern int32_t strong_mode;

// Read the file (or take the built-in values) and allocate the three
// transposition tables and the evaluation cache. Ends the program with
// status 1 only when even the built-in sizes cannot be allocated.
void read_configuration();

// The largest number of bytes a table from the file may take.
uint64_t table_byte_cap();

}  // namespace quarlo
