// bughouse-match: four xboard engines on two boards.
#include <cstdio>

#include "engines/check_engine.h"
#include "tournament/match.h"
#include "platform/version.h"
#include "report/match_report.h"
#include "report/report.h"
#include "util/files.h"

// Parses the command line and runs the first mode that was asked for, in the fixed order of the
// tests below; with none of them set, it plays the match. The chosen mode's return value becomes
// the exit status, while a bad command line gives 2.
int main(int argc, char** argv) {
  using namespace quarlo::match;
  Options opt;
  std::string error;
  if (!parse_options(argc, argv, opt, error)) {
    std::fprintf(stderr, "bughouse-match: %s\nTry 'bughouse-match --help' for the options.\n", error.c_str());
    return 2;
  }
  if (opt.version) {
    std::printf("bughouse-match (Quarlo) %s\n", QUARLO_VERSION);
    return 0;
  }
  if (opt.help != HelpFormat::none) {
    std::fputs(usage_text(opt.help).c_str(), stdout);
    return 0;
  }
  if (!opt.check_pgn.empty()) return check_pgn_file(opt.check_pgn);
  if (!opt.merge.empty()) return merge_states(opt);
  if (opt.stats_only) return print_stats(opt);
  if (!opt.replay.empty()) return quarlo::report::replay_command(opt.replay[0], opt.replay[1], opt.replay[2]);
  if (!opt.from_pgn.empty()) {
    // The report replaces its file as a whole: only a plain file, or none.
    if (!quarlo::util::check_output_file(opt.html, error, true)) {
      std::fprintf(stderr, "bughouse-match: %s\n", error.c_str());
      return 1;
    }
    return quarlo::report::html_from_pgn(opt.html, opt.from_pgn);
  }
  if (opt.check_engine) {
    CheckSettings cs;
    cs.feature_timeout_ms = opt.settings.feature_timeout_ms;
    // Copied only when the user gave a timeout; otherwise the answer timeout that CheckSettings
    // starts with stays in force.
    if (opt.timeout_given) cs.answer_timeout_ms = opt.settings.timeout_ms;
    return check_engine(opt.check_engine_spec, cs);
  }
  if (opt.html.empty()) return run_match(opt);
  // The report lives on this stack frame and is passed by address, so it outlasts the match. Its
  // SPRT and tournament details are set before play begins.
  quarlo::report::MatchReport html(opt.html, opt.event, opt.engines, opt.settings.base_ms, opt.settings.inc_ms);
  html.set_sprt(opt.sprt);
  if (opt.tournament) html.set_tournament(all_engines(opt), team_names(opt));
  return run_match(opt, &html);
}
