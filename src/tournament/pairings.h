// Tournaments of teams: which teams meet (every one against every other, or
// the first against the rest), how the pairs of all pairings share one
// numbering, and the tables of a tournament (cross table, ranking against
// the field). No input or output.
#pragma once
#include <string>
#include <vector>

#include "tournament/stats.h"

namespace quarlo::match {

enum class TournamentKind { match, gauntlet, round_robin };

// Two teams that meet: the first sits as team 1 (WhiteA + BlackB) in game 1
// of every pair, as engines 1 and 2 do in a match.
struct Pairing {
  int first = 0, second = 1;  // team indices
};

// match and round_robin: every team against every later one; gauntlet: the
// first team against each other one.
std::vector<Pairing> make_pairings(int teams, TournamentKind kind);

// The pairs of a tournament are numbered in one sequence that goes round
// the pairings, so that they all advance together and a shard K/N plays
// every pairing: pair number g is pair g / M of pairing g % M.
inline int pairing_of_pair(long long g, int pairings) { return static_cast<int>(g % pairings); }
inline long long pair_in_pairing(long long g, int pairings) { return g / pairings; }

// The counts seen from the other team.
Counts mirrored(const Counts& c);

// One team's results against the field: its pairs of every pairing, seen
// from its side.
struct Standing {
  int team = 0;
  Counts field;
  double points = 0;  // games of complete pairs
  long long games = 0;
};

// Best first: by score fraction, then by points, then in the teams' order.
std::vector<Standing> standings(int teams, const std::vector<Pairing>& pairings, const std::vector<Counts>& counts);

// The cross table's cells: row r, column c holds r's points against c
// ("3.5/8"), "-" on the diagonal and "" where the two do not meet.
std::vector<std::vector<std::string>> cross_table_cells(const std::vector<std::string>& names,
                                                        const std::vector<Pairing>& pairings,
                                                        const std::vector<Counts>& counts);
// The ranking's rows: place, team, points of games, pentanomial, Elo
// against the field with its interval, LOS.
std::vector<std::vector<std::string>> ranking_rows(const std::vector<std::string>& names,
                                                   const std::vector<Pairing>& pairings,
                                                   const std::vector<Counts>& counts);

// The cross table: a row per team with its points against each column team
// ("3.5/8", "-" against itself, "" where the two do not meet).
std::vector<std::string> cross_table_lines(const std::vector<std::string>& names, const std::vector<Pairing>& pairings,
                                           const std::vector<Counts>& counts);
// The ranking: place, team, points of games, and Elo against the field with
// its interval and LOS.
std::vector<std::string> ranking_lines(const std::vector<std::string>& names, const std::vector<Pairing>& pairings,
                                       const std::vector<Counts>& counts);

}  // namespace quarlo::match
