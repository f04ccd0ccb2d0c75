// Whoever follows the match game by game (the HTML report): the tournament
// hands it each finished game and the standings, and knows nothing more of
// it.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "game/game_record.h"
#include "tournament/stats.h"

namespace quarlo::match {

class GameWatcher {
 public:
  virtual ~GameWatcher() = default;
  // Before the first game; a resumed match names the PGN of its games so far.
  virtual bool start(const std::string& recorded_pgn, std::string& error) = 0;
  // The standings of a match of two teams, or a tournament's lines.
  virtual void set_counts(const Counts& counts) = 0;
  virtual void set_stats(std::vector<std::pair<std::string, std::string>> stats) = 0;
  virtual bool game(const GameRecord& rec, const std::string& pgn_text, std::string& error) = 0;
  virtual bool finish(std::string& error) = 0;
};

}  // namespace quarlo::match
