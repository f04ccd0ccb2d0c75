// The report of a match as the runner plays it: rewritten after every game
// (reloading itself in a browser while the match runs), and a last time
// without the reload when the match ends.
#pragma once
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "engines/engine_settings.h"
#include "game/game_record.h"
#include "tournament/game_watcher.h"
#include "report/report.h"

namespace quarlo::report {

class MatchReport : public match::GameWatcher {
 public:
  // engines: engine 1 to 4 with their settings.
  MatchReport(std::string path, std::string event, const std::array<match::EngineSpec, match::SEATS>& engines,
              int64_t base_ms, int64_t inc_ms);
  // Writes the first page; false with a message when the file cannot be written.
  bool begin(std::string& error);
  // A finished game and its PGN text as the runner wrote it.
  bool start(const std::string& recorded_pgn, std::string& error) override;
  bool game(const match::GameRecord& rec, const std::string& pgn_text, std::string& error) override;
  // Lines of statistics to show under the score, replacing those before.
  void set_stats(std::vector<std::pair<std::string, std::string>> stats) override { stats_ = std::move(stats); }
  // The games a PGN file already holds (a resumed match's), with the pairs'
  // seats from their Round tags.
  void add_recorded_games(const std::string& pgn_path);
  // The pairs as the runner counted them; the page shows them instead of
  // counting the games itself.
  void set_counts(const match::Counts& counts) override {
    counts_ = counts;
    counts_given_ = true;
  }
  // A tournament: every team is listed with its engines, and the page's
  // tables (pairings, cross table, ranking, endings by team) are counted
  // from the games as a report read back from their PGN counts them.
  void set_tournament(const std::vector<match::EngineSpec>& engines, const std::vector<std::string>& teams);
  // The sequential test the match runs, shown with the statistics.
  void set_sprt(const match::Sprt& sprt) { sprt_ = sprt; }
  // The last page, without the reload.
  bool finish(std::string& error) override;

 private:
  PageSummary summary(bool running) const;
  std::string path_;
  std::string event_;
  std::array<EngineInfo, match::SEATS> engines_;
  std::string control_;
  Report report_;
  Tally tally_;
  std::vector<std::string> notes_;
  std::vector<std::pair<std::string, std::string>> stats_;
  match::Sprt sprt_;
  match::Counts counts_;
  bool counts_given_ = false;
  bool tournament_ = false;
  std::vector<Team> all_teams_;  // of a tournament, each with its two engines
};

// "2:00 + 0 s" for a base and an increment.
std::string control_text(int64_t base_ms, int64_t inc_ms);

}  // namespace quarlo::report
