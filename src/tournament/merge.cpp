/*
 * Adds up the saved states of one match's shards and prints their statistics as a single result.
 * The states are first checked against each other, then summed pairing by pairing, and the totals
 * go to the same summary that a played match ends with. It writes no state of its own, and any
 * mismatch ends it with status 1 before anything is printed as a result.
 */
#include <cstdio>
#include <cstdlib>

#include "tournament/console.h"
#include "tournament/match.h"
#include "tournament/teams.h"
#include "util/text.h"

namespace quarlo::match {

int merge_states(const Options& opt) {
  std::vector<MatchState> states(opt.merge.size());
  std::string error;
  for (size_t i = 0; i < opt.merge.size(); ++i) {
    if (!read_state(opt.merge[i], states[i], error)) {
      std::fprintf(stderr, "bughouse-match: --merge: %s\n", error.c_str());
      return 1;
    }
    // Each state is held against the first, so all agree with one another; only the shard may
    // differ.
    const std::string differs = compare_settings(states[0], states[i], {"shard"});
    if (!differs.empty()) {
      std::fprintf(stderr, "bughouse-match: --merge: %s and %s differ: %s\n", opt.merge[0].c_str(),
                   opt.merge[i].c_str(), differs.c_str());
      return 1;
    }
    // The same shard twice would count its pairs twice. Two states of unsharded runs both have an
    // empty shard and are refused too.
    for (size_t j = 0; j < i; ++j)
      if (*states[j].setting("shard") == *states[i].setting("shard")) {
        std::fprintf(stderr, "bughouse-match: --merge: %s and %s are the same shard (%s)\n", opt.merge[j].c_str(),
                     opt.merge[i].c_str(), states[i].setting("shard")->c_str());
        return 1;
      }
  }
  // The parser refuses --merge without files, so there is a first state; its teams hold for all.
  const Teams teams(states[0]);
  std::vector<Counts> counts(static_cast<size_t>(teams.count()));
  std::vector<Tally> tallies(counts.size());
  long long pairs_done = 0;
  for (size_t i = 0; i < states.size(); ++i) {
    // Checked before the loop below indexes both lists alike.
    if (states[i].counts.size() != counts.size()) {
      std::fprintf(stderr, "bughouse-match: --merge: %s: its counts are not those of its pairings\n",
                   opt.merge[i].c_str());
      return 1;
    }
    for (size_t k = 0; k < counts.size(); ++k) {
      counts[k].add(states[i].counts[k]);
      tallies[k].add(states[i].tallies[k]);
    }
    pairs_done += static_cast<long long>(states[i].done.size());
  }
  Options shown = opt;
  // The test's bounds come from the state, in the form settings_state writes: "elo0=0 elo1=5
  // alpha=0.05 beta=0.05".
  if (const std::string* sprt = states[0].setting("sprt"); sprt && !sprt->empty()) {
    shown.sprt.on = true;
    std::sscanf(sprt->c_str(), "elo0=%lf elo1=%lf alpha=%lf beta=%lf", &shown.sprt.elo0, &shown.sprt.elo1,
                &shown.sprt.alpha, &shown.sprt.beta);
  }
  const std::string* games = states[0].setting("games");
  // --games counts games per pairing, two to a pair: 200 games are 100 pairs.
  const long long per_pairing = games ? std::atoll(games->c_str()) / 2 : 0;
  say("Merged " + std::to_string(states.size()) + (states.size() == 1 ? " state: " : " states: ") +
      util::count_text(pairs_done, "pair") + " counted of " +
      (games ? std::to_string(per_pairing * teams.count()) : std::string("?")));
  print_summary(shown, teams, tallies, counts, std::vector<long long>(counts.size(), per_pairing), -1);
  return 0;
}

}  // namespace quarlo::match
