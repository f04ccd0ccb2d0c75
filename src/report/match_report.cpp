/*
 * Keeps a match's report page up to date by writing it anew after each game it could read. Games
 * go into report_ and tally_, either from a PGN file recorded earlier or from the text of a game
 * just finished, and both ways use the tolerant reader. For each write, summary gathers the
 * current state into a fresh PageSummary, marked as running until finish. start belongs before the
 * first game, since it takes in the recorded ones; trouble in reading PGN becomes a note on the
 * page, not an error.
 */
#include "report/match_report.h"

#include "util/files.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace quarlo::report {

// Whole seconds only, the rest is cut off: a base of 125900 ms with an increment of 2000 ms gives
// "2:05 + 2 s".
std::string control_text(int64_t base_ms, int64_t inc_ms) {
  char buf[64];
  const long long s = base_ms / 1000;
  std::snprintf(buf, sizeof buf, "%lld:%02lld + %lld s", s / 60, s % 60, static_cast<long long>(inc_ms / 1000));
  return buf;
}

namespace {

EngineInfo engine_info(const match::EngineSpec& spec, const std::string& fallback) {
  EngineInfo info;
  std::string cmd;
  for (const std::string& w : spec.argv) cmd += (cmd.empty() ? "" : " ") + w;
  info.command = cmd;
  info.name = spec.name.empty() ? fallback : spec.name;
  if (!spec.name.empty()) info.settings.push_back("name=" + spec.name);
  for (const auto& [key, value] : spec.options) info.settings.push_back("option." + key + "=" + value);
  for (const std::string& f : spec.files) info.settings.push_back("file=" + f);
  return info;
}

}  // namespace

void MatchReport::set_tournament(const std::vector<match::EngineSpec>& engines, const std::vector<std::string>& teams) {
  tournament_ = true;
  all_teams_.clear();
  for (size_t i = 0; i < engines.size(); ++i) {
    // Engines come in pairs, so an even index opens a team and the odd one after it joins the same
    // team through back(). Indexes 4 and 5 form the third team, called "team 3" when teams holds
    // fewer than three names.
    if (i % 2 == 0) all_teams_.push_back({i / 2 < teams.size() ? teams[i / 2] : "team " + std::to_string(i / 2 + 1), {}});
    all_teams_.back().engines.push_back(engine_info(engines[i], "engine " + std::to_string(i + 1)));
  }
}

MatchReport::MatchReport(std::string path, std::string event,
                         const std::array<match::EngineSpec, match::SEATS>& engines, int64_t base_ms, int64_t inc_ms)
    : path_(std::move(path)), event_(std::move(event)), control_(control_text(base_ms, inc_ms)) {
  for (size_t i = 0; i < engines.size(); ++i) engines_[i] = engine_info(engines[i], "engine " + std::to_string(i + 1));
}

PageSummary MatchReport::summary(bool running) const {
  PageSummary s;
  s.title = event_;
  s.running = running;
  s.control = control_;
  s.teams[0].label = "Engines 1+2";
  s.teams[1].label = "Engines 3+4";
  for (int i = 0; i < match::SEATS; ++i) s.teams[i / 2].engines.push_back(engines_[static_cast<size_t>(i)]);
  s.stats = stats_;
  s.sprt = sprt_;
  s.counts_given = counts_given_;
  s.counts = counts_;
  if (tournament_) {
    s.all_teams = all_teams_;
    s.stats.clear();
  }
  tally_.fill(s);
  if (tournament_ && !tally_.tournament()) {
    // No game yet: the teams, and tables that wait for the games.
    s.tournament = true;
    s.score = std::to_string(all_teams_.size()) + " teams";
  }
  // Set after fill, so the page shows these notes whatever the tally has put into the summary.
  s.notes = notes_;
  return s;
}

void MatchReport::add_recorded_games(const std::string& pgn_path) {
  std::string text;
  if (!util::read_whole_file(pgn_path, text)) {
    notes_.push_back(pgn_path + ": cannot be read; the games recorded before the resume are not shown");
    return;
  }
  std::vector<std::string> errors;
  match::read_pgn_each(text, errors, match::PgnStrictness::tolerant, [&](PgnGame& g) {
    report_.add_game(g);
    // Game 2 of a pair has the seats swapped: engines 3 and 4 are team 1.
    const std::string& round = g.tag("Round");
    // Round "7.2" counts for SECOND_TEAM; "7.1", or a game without the tag, counts for FIRST_TEAM.
    tally_.add(g, round.size() > 2 && round.compare(round.size() - 2, 2, ".2") == 0 ? SECOND_TEAM : FIRST_TEAM);
    return true;
  });
  for (const std::string& e : errors) notes_.push_back(pgn_path + ": " + e);
}

bool MatchReport::begin(std::string& error) { return report_.write(path_, summary(true), error); }

bool MatchReport::game(const match::GameRecord& rec, const std::string& pgn_text, std::string& error) {
  // The names the engines gave, by engine number.
  for (int seat = 0; seat < match::SEATS && !tournament_; ++seat) {
    // Numbers run from 1, and seats change between the games of a pair, so a name is stored by
    // engine and not by seat. A tournament skips this: engines_ has room for four only.
    const int e = rec.engine_of_seat[static_cast<size_t>(seat)];
    if (e >= 1 && e <= match::SEATS && !rec.names[static_cast<size_t>(seat)].empty())
      engines_[static_cast<size_t>(e - 1)].name = rec.names[static_cast<size_t>(seat)];
  }
  std::vector<std::string> errors;
  std::vector<PgnGame> games = match::read_pgn(pgn_text, errors, match::PgnStrictness::tolerant);
  for (const std::string& e : errors) notes_.push_back("game " + rec.round_text() + ": " + e);
  // The match goes on without this game in the report; the notes just added appear with the next
  // page written.
  if (games.empty()) return true;
  report_.add_game(games[0]);
  tally_.add(games[0], rec.engine_of_seat[0] <= 2 ? FIRST_TEAM : SECOND_TEAM);
  return report_.write(path_, summary(true), error);
}

bool MatchReport::finish(std::string& error) { return report_.write(path_, summary(false), error); }

bool MatchReport::start(const std::string& recorded_pgn, std::string& error) {
  // Taken in before the first write, so that a resumed match's first page already shows its
  // earlier games.
  if (!recorded_pgn.empty()) add_recorded_games(recorded_pgn);
  return begin(error);
}

}  // namespace quarlo::report
