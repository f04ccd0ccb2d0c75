/*
 * Keeps the running totals of a match and saves and loads them, with its settings and pair
 * progress, as lines of tab-separated fields. write_state builds the whole text in memory and
 * hands it over for one atomic write; read_state parses it line by line and refuses what does not
 * fit. Order matters within a pairing: its counts line comes first, then its tally, then the lines
 * that fill in that tally. compare_settings then tells whether a saved state belongs to the same
 * match as the present run.
 */
#include "tournament/state.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "game/record_text.h"
#include "util/files.h"
#include "util/text.h"

namespace quarlo::match {

namespace {

// read_state compares the whole first line with this text, so changing it makes every state
// already on disk unreadable.
constexpr const char* HEADER = "bughouse-match state 1";
// The counts of each ending in a state written before adjudication was one.
constexpr size_t ENDINGS_BEFORE_ADJUDICATION = 10;

// Lets the full range through; where a negative number must be refused, the caller checks.
bool num(const std::string& t, long long& v) { return util::read_integer(t, LLONG_MIN, LLONG_MAX, v); }

bool real(const std::string& t, double& v) { return util::read_decimal(t, -HUGE_VAL, HUGE_VAL, v); }

// Seventeen significant digits bring a double back exactly when it is read again; 0.5 still comes
// out as "0.5".
std::string real_text(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

// Each value brings its own leading tab, so the result can follow a key or another join: 3 and 0
// give "\t3\t0". With n = 0 it is empty and the key stands alone on its line.
template <typename T>
std::string join(const T* values, size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += "\t" + std::to_string(values[i]);
  return s;
}

}  // namespace

// An aborted game adds to the games, moves, CPU time and partner messages, but to no points and no
// ending's count.
void Tally::add(const GameRecord& r) {
  ++games;
  moves += static_cast<long long>(r.moves.size());
  runner_cpu_us += r.runner_cpu_us;
  const int e = static_cast<int>(r.ending);
  const int p1 = r.engine_of_seat[0] <= 2 ? 0 : 1;  // the engine pair of team 1
  switch (r.outcome) {
    case Outcome::team1:
      points[p1] += 1;
      ++wins[p1][e];
      // Booked under the pair that won on time, not the one whose flag fell.
      flags_sitting[p1] += flagged_while_sitting(r);
      break;
    case Outcome::team2:
      points[1 - p1] += 1;
      ++wins[1 - p1][e];
      flags_sitting[1 - p1] += flagged_while_sitting(r);
      break;
    case Outcome::draw: points[0] += 0.5; points[1] += 0.5; ++draws[e]; break;
    case Outcome::aborted: ++aborted; break;
  }
  for (int seat = 0; seat < SEATS; ++seat) {
    // Worked out for each seat, since a seat belongs to the other engine pair once the teams swap.
    const int pair = r.engine_of_seat[seat] <= 2 ? 0 : 1;
    ptells_relayed[pair][seat] += r.tells_relayed[seat];
  }
  for (const PartnerTell& t : r.tells) ++ptells_recorded[r.engine_of_seat[t.seat] <= 2 ? 0 : 1][t.seat];
}

// Adds field by field, so a new field of Tally needs a line here as well as in write_state and
// read_state.
void Tally::add(const Tally& t) {
  games += t.games;
  for (int p = 0; p < 2; ++p) {
    points[p] += t.points[p];
    flags_sitting[p] += t.flags_sitting[p];
    for (int e = 0; e < ENDINGS; ++e) wins[p][e] += t.wins[p][e];
    for (int seat = 0; seat < SEATS; ++seat) {
      ptells_relayed[p][seat] += t.ptells_relayed[p][seat];
      ptells_recorded[p][seat] += t.ptells_recorded[p][seat];
    }
  }
  for (int e = 0; e < ENDINGS; ++e) draws[e] += t.draws[e];
  aborted += t.aborted;
  moves += t.moves;
  runner_cpu_us += t.runner_cpu_us;
}

// A draw and an aborted game both give 0.5, so a caller that must tell them apart has to look at
// the outcome itself.
double score_of_engines_12(const GameRecord& r) {
  const bool team1 = r.engine_of_seat[0] <= 2;
  switch (r.outcome) {
    case Outcome::team1: return team1 ? 1 : 0;
    case Outcome::team2: return team1 ? 0 : 1;
    default: return 0.5;
  }
}

// The pointer leads into settings and holds only until that vector changes. Null means the key is
// absent, which differs from a key with an empty value.
const std::string* MatchState::setting(const std::string& key) const {
  for (const auto& [k, v] : settings)
    if (k == key) return &v;
  return nullptr;
}

std::string state_path_for(const std::string& pgn_path) {
  std::string base = pgn_path;
  // The size must exceed 4, so a file named just ".pgn" keeps its name and gives ".pgn.state".
  if (base.size() > 4 && base.compare(base.size() - 4, 4, ".pgn") == 0) base.erase(base.size() - 4);
  return base + ".state";
}

bool write_state(const std::string& path, const MatchState& st, std::string& error) {
  std::string s = std::string(HEADER) + "\n";
  for (const auto& [k, v] : st.settings) {
    s += "setting\t";
    // Keys and values are free text, so they are escaped before they enter a line split at tabs.
    escape_into(s, k);
    s += "\t";
    escape_into(s, v);
    s += "\n";
  }
  s += "pgn-length\t" + std::to_string(st.pgn_length) + "\n";
  // A pairing's lines, one after the other: counts, then its tally.
  for (size_t k = 0; k < st.counts.size(); ++k) {
    const Counts& c = st.counts[k];
    s += "counts\t" + std::to_string(c.wins) + "\t" + std::to_string(c.draws) + "\t" + std::to_string(c.losses) +
         join(c.penta.data(), 5) + "\n";
    // Pairings without a tally get one of zeros, because read_state demands a tally for every
    // counts line.
    const Tally& t = k < st.tallies.size() ? st.tallies[k] : Tally{};
    s += "tally\t" + std::to_string(t.games) + "\t" + real_text(t.points[0]) + "\t" + real_text(t.points[1]) + "\t" +
         std::to_string(t.aborted) + "\t" + std::to_string(t.moves) + "\t" + std::to_string(t.runner_cpu_us) + "\n";
    s += "wins1" + join(t.wins[0], ENDINGS) + "\n";
    s += "wins2" + join(t.wins[1], ENDINGS) + "\n";
    s += "draws" + join(t.draws, ENDINGS) + "\n";
    s += "sitting-flags" + join(t.flags_sitting, 2) + "\n";
    s += "ptells-relayed" + join(t.ptells_relayed[0], SEATS) + join(t.ptells_relayed[1], SEATS) + "\n";
    s += "ptells-recorded" + join(t.ptells_recorded[0], SEATS) + join(t.ptells_recorded[1], SEATS) + "\n";
  }
  s += "done" + join(st.done.data(), st.done.size()) + "\n";
  s += "dropped" + join(st.dropped.data(), st.dropped.size()) + "\n";
  for (const PairSchedule::Half& h : st.halves)
    s += "half\t" + std::to_string(h.pair) + "\t" + std::to_string(h.game) + "\t" + std::to_string(h.attempt) + "\t" +
         real_text(h.score) + "\n";
  s += "decision\t" + st.decision + "\n";
  // Marks the text as complete: read_state rejects a file without this line as cut short.
  s += "end\n";

  return util::write_file_atomic(path, s, error);
}

bool read_state(const std::string& path, MatchState& st, std::string& error) {
  // Starts from an empty state; after a failure st holds whatever was read before the bad line.
  st = MatchState{};
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read the state file " + path;
    return false;
  }
  std::string line;
  int number = 0;
  bool ended = false;
  auto bad = [&](const std::string& what) {
    error = path + ":" + std::to_string(number) + ": " + what;
    return false;
  };
  while (std::getline(in, line)) {
    ++number;
    if (number == 1) {
      if (line != HEADER) return bad("not a bughouse-match state file");
      continue;
    }
    if (ended) return bad("text after the end");
    const std::vector<std::string> f = split_tabs(line);
    const std::string& key = f[0];
    std::vector<long long> v;
    // Fills v with the fields from the given one on and fails on anything negative or not a
    // number. The branches below call it after their size check, so v has the expected length when
    // their bodies index it.
    auto numbers = [&](size_t from) {
      v.clear();
      for (size_t k = from; k < f.size(); ++k) {
        long long x;
        if (!num(f[k], x) || x < 0) return false;
        v.push_back(x);
      }
      return true;
    };
    if (key == "setting" && f.size() == 3) {
      st.settings.emplace_back(f[1], f[2]);
    } else if (key == "pgn-length" && f.size() == 2 && numbers(1)) {
      st.pgn_length = v[0];
    } else if (key == "counts" && f.size() == 9 && numbers(1)) {
      if (st.tallies.size() != st.counts.size()) return bad("counts without a tally");
      Counts& c = st.counts.emplace_back();
      c.wins = v[0];
      c.draws = v[1];
      c.losses = v[2];
      for (int i = 0; i < 5; ++i) c.penta[i] = v[3 + i];
      // Each pair is two games. W-D-L 15-8-9 with pentanomial 1 2 4 6 3 fits: 32 games, 16 pairs.
      if (c.wins + c.draws + c.losses != 2 * c.pairs()) return bad("the game counts do not fit the pair counts");
    } else if (key == "tally" && f.size() == 7 && st.tallies.size() + 1 == st.counts.size()) {
      Tally& t = st.tallies.emplace_back();
      long long a, b, c, d;
      if (!num(f[1], a) || !real(f[2], t.points[0]) || !real(f[3], t.points[1]) || !num(f[4], b) ||
          !num(f[5], c) || !num(f[6], d))
        return bad("damaged tally");
      t.games = a;
      t.aborted = b;
      t.moves = c;
      t.runner_cpu_us = d;
    } else if ((key == "wins1" || key == "wins2" || key == "draws") &&
               (f.size() == 1 + ENDINGS || f.size() == ENDINGS_BEFORE_ADJUDICATION + 1) && numbers(1) &&
               !st.tallies.empty()) {
      // A state from before adjudication was an ending lacks its count.
      Tally& t = st.tallies.back();
      long long* to = key == "wins1" ? t.wins[0] : key == "wins2" ? t.wins[1] : t.draws;
      // Bounded by what the line held: ten numbers fill entries 0 to 9 and the rest keep the zero
      // they began with.
      for (size_t e = 0; e < v.size(); ++e) to[e] = v[e];
    } else if (key == "sitting-flags" && f.size() == 3 && numbers(1) && !st.tallies.empty()) {
      for (int p = 0; p < 2; ++p) st.tallies.back().flags_sitting[p] = v[p];
    } else if ((key == "ptells-relayed" || key == "ptells-recorded") && f.size() == 1 + 2 * SEATS && numbers(1) &&
               !st.tallies.empty()) {
      Tally& t = st.tallies.back();
      auto& to = key == "ptells-relayed" ? t.ptells_relayed : t.ptells_recorded;
      // The line lists all seats of pair 0, then those of pair 1; with four seats, value 5 goes to
      // [1][1].
      for (int k = 0; k < 2 * SEATS; ++k) to[k / SEATS][k % SEATS] = v[static_cast<size_t>(k)];
    } else if ((key == "done" || key == "dropped") && numbers(1)) {
      (key == "done" ? st.done : st.dropped) = v;
    } else if (key == "half" && f.size() == 5) {
      PairSchedule::Half h{};
      long long p, g, a;
      // Pairs count from 0 here, unlike in the results file, and games are 1 or 2.
      if (!num(f[1], p) || !num(f[2], g) || !num(f[3], a) || !real(f[4], h.score) || p < 0 || g < 1 || g > 2 ||
          a < 1)
        return bad("damaged half-finished pair");
      h.pair = p;
      h.game = static_cast<int>(g);
      h.attempt = static_cast<int>(a);
      st.halves.push_back(h);
    } else if (key == "decision" && f.size() == 2 && (f[1].empty() || f[1] == "H0" || f[1] == "H1")) {
      st.decision = f[1];
    } else if (key == "end" && f.size() == 1) {
      ended = true;
    } else {
      return bad("cannot read: " + line.substr(0, 60));
    }
  }
  if (number == 0) return bad("empty");
  if (!ended) return bad("the file ends early");
  // Inside the loop a missing tally is noticed only when the next counts line arrives, so the last
  // pairing is checked here.
  if (st.counts.empty() || st.tallies.size() != st.counts.size()) return bad("no counts");
  return true;
}

std::string compare_settings(const MatchState& saved, const MatchState& now, const std::vector<std::string>& ignore) {
  auto ignored = [&](const std::string& k) {
    for (const std::string& i : ignore)
      if (i == k) return true;
    return false;
  };
  // This pass finds settings that are missing from the state or differ; the second finds those
  // that only the state has. Both skip the ignored keys.
  for (const auto& [k, v] : now.settings) {
    if (ignored(k)) continue;
    const std::string* old = saved.setting(k);
    if (!old) return "the setting " + k + " is missing from the state";
    if (*old != v) return "the setting " + k + " was " + (old->empty() ? "(none)" : *old) + ", now " + (v.empty() ? "(none)" : v);
  }
  for (const auto& [k, v] : saved.settings)
    if (!ignored(k) && !now.setting(k)) return "the state has a setting " + k + " this run does not know";
  return "";
}

}  // namespace quarlo::match
