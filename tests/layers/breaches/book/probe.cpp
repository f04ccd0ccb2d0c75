// Declares again two counters that the search folder defines.
int32_t probes = 0; extern int32_t nodes;
namespace quarlo { extern int32_t tt_hits; }
