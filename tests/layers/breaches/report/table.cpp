#include "driver/loop.h"
#include "tournament/game.h"
// Not breaches: this file's static function declared again in a block, a
// member named like another folder's function, and the same name in another
// namespace.
static int read_count(const char* s) { return s[0]; }
int count_all(const char* s) {
  int read_count(const char* s);
  return read_count(s);
}
struct Stats {
  int32_t nodes;
  int32_t search_root(int32_t depth);
};
namespace quarlo::report {
int32_t search_root(int32_t depth);
}
