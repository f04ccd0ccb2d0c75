#pragma once
#include <array>
#include <string>
#include <vector>

#include "tournament/match.h"
#include "tournament/state.h"

namespace quarlo::match {

// The teams of a match or a tournament and the pairings in which they meet.
struct Teams {
  std::vector<std::string> names;
  std::vector<Pairing> pairings;
  bool tournament = false;

  explicit Teams(const Options& opt)
      : names(team_names(opt)), pairings(make_pairings(static_cast<int>(opt.teams.size()), opt.kind)),
        tournament(opt.tournament) {}
  // From a saved state's settings.
  explicit Teams(const MatchState& st) {
    for (int t = 1; const std::string* name = st.setting("team" + std::to_string(t)); ++t) names.push_back(*name);
    const std::string* kind = st.setting("tournament");
    tournament = kind != nullptr;
    if (!tournament) names = {"engines 1+2", "engines 3+4"};
    pairings = make_pairings(static_cast<int>(names.size()),
                             kind && *kind == "gauntlet" ? TournamentKind::gauntlet : TournamentKind::round_robin);
  }
  int count() const { return static_cast<int>(pairings.size()); }
  const std::string& first(int k) const { return names[static_cast<size_t>(pairings[static_cast<size_t>(k)].first)]; }
  const std::string& second(int k) const {
    return names[static_cast<size_t>(pairings[static_cast<size_t>(k)].second)];
  }
  // "2: Quarlo vs Fairy-Stockfish"; empty in a match of four --engines.
  std::string label(int k) const {
    return tournament ? std::to_string(k + 1) + ": " + first(k) + " vs " + second(k) : std::string();
  }
  // The number (from 1) of engine 1 to 4 of a game of pairing k.
  int engine_number(int k, int role) const {
    const Pairing& p = pairings[static_cast<size_t>(k)];
    return role <= 2 ? 2 * p.first + role : 2 * p.second + role - 2;
  }
  std::array<int, SEATS> roles(int k) const {
    return {engine_number(k, 1) - 1, engine_number(k, 2) - 1, engine_number(k, 3) - 1, engine_number(k, 4) - 1};
  }
};

}  // namespace quarlo::match
