// The runner's lines on the console: one per game, the scores, the tables
// and the closing summary.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "game/game_record.h"
#include "tournament/teams.h"
#include "tournament/stats.h"

namespace quarlo::match {

std::string fmt(const char* f, double v);
// Output of the runner (never a format made of outside text).
void say(const std::string& text);

std::string game_line(const GameRecord& r, const Teams& teams);
std::string score_line(const Tally& t, long long total, const std::string& first, const std::string& second);
std::string stats_line(const Counts& c, long long planned);
// A tournament's standings: every pairing's statistics, the cross table
// and the ranking.
void print_standings(const Teams& teams, const std::vector<Counts>& counts, const std::vector<long long>& planned);
void print_summary(const Options& opt, const Teams& teams, const std::vector<Tally>& tallies,
                   const std::vector<Counts>& counts, const std::vector<long long>& planned, double minutes,
                   const std::vector<int32_t>& relay_us = {});

}  // namespace quarlo::match
