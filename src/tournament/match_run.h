#pragma once
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "pgn/openings.h"
#include "pgn/pgn.h"
#include "tournament/console.h"
#include "tournament/game_watcher.h"
#include "tournament/match.h"
#include "tournament/teams.h"
#include "tournament/results.h"
#include "tournament/watch.h"

namespace quarlo::match {

// The match as the main process keeps it: which games to hand out, what
// came back, the PGN and the state beside it.
class MatchRun {
 public:
  // The options, openings and plan are kept by reference and the PGN as a plain pointer, so they
  // must outlive this object. Members are initialised in the order of their declaration: teams_
  // stands before schedule_ and the vectors because its count sizes them.
  MatchRun(const Options& opt, const OpeningFile& openings, const OpeningPlan& plan, FILE* pgn)
      : opt_(opt),
        openings_(openings),
        plan_(plan),
        pgn_(pgn),
        teams_(opt),
        schedule_(static_cast<long long>(opt.games / 2) * teams_.count(), opt.shard, MAX_ATTEMPTS),
        state_path_(state_path_for(opt.pgn)),
        counts_(static_cast<size_t>(teams_.count())),
        tally_(static_cast<size_t>(teams_.count())),
        planned_(static_cast<size_t>(teams_.count())) {
    state_ = settings_state(opt, openings.hash);
    const long long all = static_cast<long long>(opt.games / 2) * teams_.count();
    // Counts this process's share of each pairing. A shard starts at its index and steps by the
    // shard count: index 1 of 3 with eight pairs takes pairs 1, 4 and 7.
    for (long long g = opt.shard.on ? opt.shard.index : 0; g < all; g += opt.shard.on ? opt.shard.count : 1)
      ++planned_[static_cast<size_t>(pairing_of_pair(g, teams_.count()))];
  }

  // From a saved state: what has been counted, the PGN's length. False
  // when its pairings are not this run's.
  bool restore(const MatchState& saved) {
    // The check comes before any change, so a refused state leaves this run as it was.
    if (saved.counts.size() != counts_.size()) return false;
    for (long long p : saved.done) schedule_.mark_done(p);
    for (long long p : saved.dropped) schedule_.mark_dropped(p);
    // A half is a pair with one game in. Its score goes back to the schedule so that the other
    // game can still complete the pair.
    for (const PairSchedule::Half& h : saved.halves) schedule_.mark_half(h.pair, h.game, h.attempt, h.score);
    counts_ = saved.counts;
    tally_ = saved.tallies;
    decision_ = saved.decision;
    // A match that the SPRT had already ended must not hand out new games after a restart.
    if (!decision_.empty()) schedule_.stop();
    return true;
  }

  PairSchedule& schedule() { return schedule_; }
  const Teams& teams() const { return teams_; }
  const std::vector<Counts>& counts() const { return counts_; }
  const std::vector<Tally>& tallies() const { return tally_; }
  const std::vector<long long>& planned() const { return planned_; }
  const std::string& decision() const { return decision_; }
  const std::vector<int32_t>& relay_us() const { return relay_us_; }

  bool save(std::string& error) {
    state_.pgn_length = pgn_length_;
    state_.counts = counts_;
    state_.tallies = tally_;
    state_.done = schedule_.done_pairs();
    state_.dropped = schedule_.dropped_pairs();
    state_.halves = schedule_.halves();
    state_.decision = decision_;
    return write_state(state_path_, state_, error);
  }
  void set_pgn_length(long long n) { pgn_length_ = n; }
  // The match report, rewritten after every game.
  void set_report(GameWatcher* html) { html_ = html; }
  // The page that shows the match live (--serve), or nullptr.
  void set_watch(Watch* w) {
    watch_ = w;
    if (watch_) watch_->set_score(score_lines());
  }
  Watch* watch() const { return watch_; }
  // The score of each pairing, as the console prints it after a game.
  std::vector<std::string> score_lines() const {
    std::vector<std::string> lines;
    for (int k = 0; k < teams_.count(); ++k)
      lines.push_back(score_line(tally_[static_cast<size_t>(k)], 2 * planned_[static_cast<size_t>(k)], teams_.first(k),
                                 teams_.second(k)));
    return lines;
  }

  // A game has come back from a slot.
  bool game_done(const GameRecord& r, std::string& error) {
    clear_progress();
    const std::string text = game_pgn(r, opt_.event, opt_.site);
    if (std::fputs(text.c_str(), pgn_) < 0 || std::fflush(pgn_) != 0) {
      error = "cannot write " + opt_.pgn + ": " + std::strerror(errno);
      return false;
    }
    pgn_length_ += static_cast<long long>(text.size());
    if (r.pairing < 0 || r.pairing >= teams_.count()) {
      error = "a game record names pairing " + std::to_string(r.pairing + 1) + " of " + std::to_string(teams_.count());
      return false;
    }
    const size_t k = static_cast<size_t>(r.pairing);
    tally_[k].add(r);
    relay_us_.insert(relay_us_.end(), r.relay_us.begin(), r.relay_us.end());
    say(game_line(r, teams_));
    say(score_line(tally_[k], 2 * planned_[k], teams_.first(r.pairing), teams_.second(r.pairing)));
    // A line that cannot be written stops the match before the state counts
    // the game: a resume plays it again.
    if (results_ && !results_->game(r, teams_.first(r.pairing), teams_.second(r.pairing), error)) return false;
    if (epd_ && !epd_->game(r, error)) return false;
    double scores[2] = {0, 0};
    const Job job{r.pair, r.game, r.attempt};
    switch (schedule_.finish(job, r.outcome == Outcome::aborted, score_of_engines_12(r), scores)) {
      case PairEvent::completed:
        add_pair(counts_[k], scores[0], scores[1]);
        if (results_ &&
            !results_->pair(r, teams_.first(r.pairing), teams_.second(r.pairing), counts_[k], opt_.sprt, error))
          return false;
        if (teams_.tournament)
          print_standings(teams_, counts_, planned_);
        else
          say(stats_line(counts_[0], schedule_.planned()));
        if (opt_.sprt.on) {
          say(sprt_line(opt_.sprt, counts_[0]));
          const SprtState st = sprt_state(opt_.sprt, counts_[0]);
          // A shard sees only part of the evidence: it reports, never stops.
          if (st.result != SprtResult::go_on && !opt_.shard.on && decision_.empty()) {
            decision_ = st.result == SprtResult::accept_h1 ? "H1" : "H0";
            schedule_.stop();
            say("SPRT: " + decision_ + " accepted; the match stops when the games still running have ended");
          }
        }
        break;
      case PairEvent::replayed:
        say("Pair " + std::to_string(r.pair + 1) + " had an aborted game: it is played again from its opening");
        break;
      case PairEvent::dropped:
        say("Pair " + std::to_string(r.pair + 1) + " was aborted " + std::to_string(MAX_ATTEMPTS) +
            " times: it is left out");
        break;
      case PairEvent::none:
        break;
    }
    if (watch_) watch_->finished(r, score_lines());
    if (html_) {
      // The game is in the PGN, from which a resumed match's report is
      // made again: it counts, and the match stops.
      std::string e;
      report_standings();
      if (!html_->game(r, text, e)) {
        if (!save(error)) return false;
        error = e;
        return false;
      }
    }
    return save(error);
  }

  // What a slot needs to play a game of the schedule. Every pairing plays
  // the same openings and random plies, pair for pair.
  GameJob job_for(const Job& j) const {
    GameJob g;
    g.pair = j.pair;
    g.game = j.game;
    g.attempt = j.attempt;
    g.pairing = pairing_of_pair(j.pair, teams_.count());
    // j.pair runs through the pairs of all pairings, own is its number within one pairing. Opening
    // and seed are both taken from own, which is what makes the pairings play alike.
    const long long own = pair_in_pairing(j.pair, teams_.count());
    const int o = plan_.opening_of_pair(own);
    // A negative number means no opening and becomes a null pointer. Otherwise the job points into
    // openings_ and holds no copy.
    g.opening = o < 0 ? nullptr : &openings_.openings[static_cast<size_t>(o)];
    g.seed = pair_seed(opt_.settings.seed, own);
    g.roles = teams_.roles(g.pairing);
    g.pairing_label = teams_.label(g.pairing);
    return g;
  }

  // The report's statistics: the runner's counts of a match, or a
  // tournament's standings.
  void report_standings() {
    if (!html_) return;
    if (!teams_.tournament) {
      html_->set_counts(counts_[0]);
      return;
    }
    std::vector<std::pair<std::string, std::string>> lines;
    for (int k = 0; k < teams_.count(); ++k)
      lines.push_back({"Pairing " + std::to_string(k + 1) + ": " + teams_.first(k) + " vs " + teams_.second(k),
                       pairs_line(teams_.first(k), counts_[static_cast<size_t>(k)], planned_[static_cast<size_t>(k)])});
    const std::vector<std::string> cross = cross_table_lines(teams_.names, teams_.pairings, counts_);
    for (size_t i = 0; i < cross.size(); ++i) lines.push_back({i == 0 ? "Cross table" : "", cross[i]});
    const std::vector<std::string> rank = ranking_lines(teams_.names, teams_.pairings, counts_);
    for (size_t i = 0; i < rank.size(); ++i) lines.push_back({i == 0 ? "Ranking (Elo against the field)" : "", rank[i]});
    html_->set_stats(lines);
  }
  void set_results(ResultsFile* results) { results_ = results; }
  void set_epd(EpdFile* epd) { epd_ = epd; }

  void progress(const std::string& text) {
    // The carriage return without a newline lets the next text overwrite this one, and the
    // trailing blanks cover the end of a slightly longer one.
    std::fprintf(stderr, "\r%s   ", text.c_str());
    progress_shown_ = true;
  }
  void clear_progress() {
    if (!progress_shown_) return;
    std::fputs("\r\033[K", stderr);
    progress_shown_ = false;
  }

  // A pair aborted this often is left out rather than tried for ever.
  static constexpr int MAX_ATTEMPTS = 3;

 private:
  const Options& opt_;
  const OpeningFile& openings_;
  const OpeningPlan& plan_;
  FILE* pgn_;
  Teams teams_;
  PairSchedule schedule_;
  std::string state_path_;
  MatchState state_;
  std::vector<Counts> counts_;  // by pairing
  std::vector<Tally> tally_;
  std::vector<long long> planned_;  // pairs of each pairing played here
  ResultsFile* results_ = nullptr;
  EpdFile* epd_ = nullptr;
  std::string decision_;
  long long pgn_length_ = 0;
  bool progress_shown_ = false;
  GameWatcher* html_ = nullptr;
  Watch* watch_ = nullptr;
  std::vector<int32_t> relay_us_;  // of this run's games
};

}  // namespace quarlo::match
