// bughouse-match: four xboard engines on two boards.
#include <cstdio>

#include "match/match.h"

int main(int argc, char** argv) {
  using namespace quarlo::match;
  Options opt;
  std::string error;
  if (!parse_options(argc, argv, opt, error)) {
    std::fprintf(stderr, "bughouse-match: %s\n%s", error.c_str(), usage_text());
    return 2;
  }
  if (opt.help) {
    std::fputs(usage_text(), stdout);
    return 0;
  }
  if (!opt.check_pgn.empty()) return check_pgn_file(opt.check_pgn);
  if (!opt.merge.empty()) return merge_states(opt);
  return run_match(opt);
}
