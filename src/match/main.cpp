// bughouse-match: four xboard engines on two boards.
#include <cstdio>

#include "match/check_engine.h"
#include "match/match.h"
#include "report/report.h"

// Each mode is tested in turn and the first one set decides the exit status, so a match starts
// when no other mode was asked for. Bad options give status 2, with the usage on stderr.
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
  if (opt.stats_only) return print_stats(opt);
  if (!opt.replay.empty()) return quarlo::report::replay_command(opt.replay[0], opt.replay[1], opt.replay[2]);
  if (!opt.from_pgn.empty()) return quarlo::report::html_from_pgn(opt.html, opt.from_pgn);
  if (opt.check_engine) {
    CheckSettings cs;
    cs.feature_timeout_ms = opt.settings.feature_timeout_ms;
    // Without --timeout, parse_options derives timeout_ms from the time control, so CheckSettings
    // keeps its own default unless the user gave a value.
    if (opt.timeout_given) cs.answer_timeout_ms = opt.settings.timeout_ms;
    return check_engine(opt.check_engine_spec, cs);
  }
  return run_match(opt);
}
