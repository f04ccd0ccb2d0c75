// The page's score from the games themselves: who won what, by pairs, and
// in a tournament by pairing and by team.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

#include "report/report.h"
#include "tournament/stats.h"

namespace quarlo::report {

namespace {

// One decimal suits points, which come in halves, and percentages: 3 gives "3.0".
std::string fmt1(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  return buf;
}

// A "*" counts as no answer, so the Result tag is asked as well. The outcome may still be "*" or
// empty, which team_one_score turns into -1.
std::string result_of(const PgnGame& g) { return g.result.empty() || g.result == "*" ? g.tag("Result") : g.result; }

// The points of team 1 (WhiteA + BlackB) in a game: 1, 0.5, 0, or -1
// without a result.
double team_one_score(const PgnGame& g) {
  // The values are exactly 1, 0.5, 0 and -1, so callers may compare them with ==. -1 keeps an
  // unfinished game apart from a loss.
  const std::string result = result_of(g);
  if (result == "1/2-1/2") return 0.5;
  if (result != "1-0" && result != "0-1") return -1;
  return result == "1-0" ? 1 : 0;
}

// Pair number and game of a game, or false when it belongs to no pair.
bool pair_place(const PgnGame& g, long long& pair, int& game) {
  // The outputs are set only on success. "3.2" is pair 3, game 2; "3.2x", "3.5" and "0.1" belong
  // to no pair.
  const std::string& r = g.tag("Round");
  char* end = nullptr;
  const long long n = std::strtoll(r.c_str(), &end, 10);
  if (r.empty() || end == r.c_str() || n < 1) return false;
  if (*end == '.') {
    // end + 1 is worked out before the call moves end on. An empty game number, as in "3.", reads
    // as 0 and is refused.
    const long long k = std::strtoll(end + 1, &end, 10);
    if (*end || (k != 1 && k != 2)) return false;
    pair = n;
    game = static_cast<int>(k);
    return true;
  }
  // A plain number tells of pairs only in the runner's own records; elsewhere it may be any round.
  if (*end || g.tag("Site") != "bughouse-match") return false;
  // Rounds 5 and 6 both give pair 3, as 6 / 2 and 7 / 2 rounded down; the odd round is game 1.
  pair = (n + 1) / 2;
  game = n % 2 ? 1 : 2;
  return true;
}

// "2: Quarlo vs Fairy" -> pairing 1 (from 0) of teams "Quarlo" and "Fairy".
bool read_pairing(const std::string& tag, int& k, std::string& first, std::string& second) {
  char* end = nullptr;
  const long n = std::strtol(tag.c_str(), &end, 10);
  // The upper bound lets n - 1 fit an int. end[1] is looked at only after end[0] proved to be a
  // colon, so the read stays within the string.
  if (end == tag.c_str() || n < 1 || n > 1000000 || end[0] != ':' || end[1] != ' ') return false;
  const std::string rest = end + 2;
  // Splits at the first " vs "; the 4 below is its length. In "2: X vs Y" rest is "X vs Y", vs is
  // 1 and the second name starts at 5.
  const size_t vs = rest.find(" vs ");
  if (vs == std::string::npos) return false;
  k = static_cast<int>(n - 1);
  first = rest.substr(0, vs);
  second = rest.substr(vs + 4);
  return true;
}

// The order, from both games lost to both won, has to match the "LL, LD, DD+WL, WD, WW" headings
// that the callers put over this text.
std::string pairs_text(const match::Counts& c) {
  const auto& p = c.penta;
  return std::to_string(p[0]) + ", " + std::to_string(p[1]) + ", " + std::to_string(p[2]) + ", " +
         std::to_string(p[3]) + ", " + std::to_string(p[4]) + " (" + std::to_string(c.pairs()) +
         (c.pairs() == 1 ? " pair)" : " pairs)");
}

std::string elo_line(const match::Counts& c) {
  const match::EloSummary sum = match::summarize(c);
  std::string elo = match::elo_text(sum.elo);
  elo += sum.has_interval ? " (95%: " + match::elo_text(sum.elo_low) + " to " + match::elo_text(sum.elo_high) + ")"
                          : " (no interval yet: every pair scored the same)";
  return elo;
}

}  // namespace

std::string ending_of(const PgnGame& g) {
  const std::string& t = g.tag("Termination");
  return t.empty() ? "not given" : t;
}

// Enters a game into the row of its ending, the running points and, when it is paired, its slot in
// the pair. Pairs are not valued here but in fill, because the two games may come in either order
// or one may be absent.
void Tally::add(const PgnGame& g, int team_one) {
  int pairing = -1;
  std::string first, second;
  if (read_pairing(g.tag("Pairing"), pairing, first, second)) {
    // emplace keeps the names first seen for a pairing number; later games do not change them.
    pairing_teams_.emplace(pairing, std::make_pair(first, second));
  } else {
    pairing = -1;
  }
  long long pair = 0;
  int game = 0;
  const bool paired = pair_place(g, pair, game);
  // The team sitting as team 1: in a tournament, the pairing's first team
  // in game 1 of a pair and its second in game 2.
  std::string names[2] = {"0", "1"};
  if (pairing >= 0) {
    // For "1: X vs Y" and Round "4.2", Y sits as team 1, so names becomes {Y, X}.
    const bool swapped = paired && game == 2;
    names[0] = swapped ? second : first;
    names[1] = swapped ? first : second;
    // Team 1 holds WhiteA and BlackB, team 2 BlackA and WhiteB.
    const char* seats[2][2] = {{"WhiteA", "BlackB"}, {"BlackA", "WhiteB"}};
    for (int t = 0; t < 2; ++t)
      for (const char* seat : seats[t]) {
        // Players stay in the order first seen, without repeats: an engine on both seats of a team
        // is listed once.
        std::vector<std::string>& players = players_[names[t]];
        const std::string& name = g.tag(seat);
        bool known = false;
        for (const std::string& p : players) known = known || p == name;
        if (!known && !name.empty()) players.push_back(name);
      }
  } else if (team_one == SECOND_TEAM) {
    // The summary's second team sat as team 1, so names[0] has to be "1" for a 1-0 to count for
    // it.
    std::swap(names[0], names[1]);
  }
  const std::string ending = ending_of(g);
  // The map sorts by text, so the order of appearance is kept apart. The test must come before the
  // [] below, which creates the entry.
  if (!by_ending_.count(ending)) order_.push_back(ending);
  std::map<std::string, long long>& row = by_ending_[ending];
  const double score = team_one_score(g);
  if (score == 1 || score == 0) {
    const std::string& winner = names[score == 1 ? 0 : 1];
    ++row["w" + winner];
    // Points by index belong to a match, where the names are "0" and "1". A tournament's scores
    // come from pairs_ instead.
    if (pairing < 0) {
      const int w = winner == "0" ? 0 : 1;
      points_[w] += 1;
      ++wins_[w];
    }
  } else if (score == 0.5) {
    ++row["="];
    points_[0] += 0.5;
    points_[1] += 0.5;
    ++draws_;
  } else {
    ++row["*"];
    ++unfinished_;
  }
  // A game outside a pair has counted for points and endings by now, but plays no part in the pair
  // statistics.
  if (!paired) return;
  // The key is the pair number alone, so a tournament's pairs must be numbered through all its
  // pairings. A repeated pair and game number replaces the earlier score.
  PairScore& ps = pairs_[pair];
  ps.pairing = pairing;
  // The score of the match's first team, or of the pairing's first team.
  const bool first_is_team_one = pairing >= 0 ? game == 1 : team_one == FIRST_TEAM;
  // Scores are turned to the first team's view. In game 2 of a tournament pair a 0-1 gives team 1
  // a 0 and the first team 1 - 0 = 1. The -1 is kept as it is, since 1 - -1 would pass for a
  // score.
  ps.score[game - 1] = score < 0 ? -1 : first_is_team_one ? score : 1 - score;
}

// The team labels of s must be set before the call for a match, since they go into the score, the
// statistics and the headings.
void Tally::fill(PageSummary& s) const {
  if (tournament()) {
    fill_tournament(s);
    return;
  }
  s.score = s.teams[0].label + " " + fmt1(points_[0]) + " - " + fmt1(points_[1]) + " " + s.teams[1].label;
  // Unfinished games are left out of the percentage: 3 won, 1 drawn and 2 lost give 3.5 points of
  // 6, so 58.3%. The test below avoids a division by zero.
  const int decided = wins_[0] + wins_[1] + draws_;
  std::string wdl = std::to_string(wins_[0]) + " won, " + std::to_string(draws_) + " drawn, " +
                    std::to_string(wins_[1]) + " lost";
  if (decided) wdl += " (" + fmt1(100.0 * points_[0] / decided) + "%)";
  if (unfinished_) wdl += "; " + std::to_string(unfinished_) + " without a result";
  std::vector<std::pair<std::string, std::string>> lines = {{s.teams[0].label + ": won, drawn, lost", wdl}};
  match::Counts counts = s.counts;
  if (!s.counts_given) {
    // Only pairs with both scores count; a slot still at -1 means that its game has no result or
    // has not come.
    counts = {};
    for (const auto& [pair, ps] : pairs_)
      if (ps.score[0] >= 0 && ps.score[1] >= 0) match::add_pair(counts, ps.score[0], ps.score[1]);
  }
  if (counts.pairs() > 0) {
    lines.push_back({"Pairs: LL, LD, DD+WL, WD, WW", pairs_text(counts)});
    lines.push_back({"Elo of " + s.teams[0].label, elo_line(counts)});
    const match::EloSummary sum = match::summarize(counts);
    lines.push_back({"Likelihood of superiority", fmt1(100.0 * sum.los) + "%"});
    if (s.sprt.on) {
      const match::SprtState st = match::sprt_state(s.sprt, counts);
      char buf[160];
      // The strings behind the c_str() pointers are temporaries that live until the call ends, so
      // they cannot be taken out as pointers beforehand.
      std::snprintf(buf, sizeof buf, "LLR %.3f (%.3f, %.3f), elo0 %s, elo1 %s: %s", st.llr, st.lower, st.upper,
                    match::elo_text(s.sprt.elo0).c_str(), match::elo_text(s.sprt.elo1).c_str(),
                    st.result == match::SprtResult::accept_h1   ? "H1 accepted"
                    : st.result == match::SprtResult::accept_h0 ? "H0 accepted"
                                                                 : "going on");
      lines.push_back({"SPRT", buf});
    }
  }
  // Goes in front of lines the caller already has. These are added, while the endings are
  // replaced, so a second call on the same s would repeat the statistics.
  s.stats.insert(s.stats.begin(), lines.begin(), lines.end());
  s.endings_head = {"ending", s.teams[0].label + " won", s.teams[1].label + " won", "drawn", "no result"};
  s.endings.clear();
  for (const std::string& e : order_) {
    const auto& r = by_ending_.at(e);
    // Looks up with find because this method is const and [] is not; a kind of outcome that did
    // not occur shows as 0.
    auto n = [&](const char* key) {
      const auto it = r.find(key);
      return std::to_string(it == r.end() ? 0 : it->second);
    };
    s.endings.push_back({e, n("w0"), n("w1"), n("="), n("*")});
  }
}

void Tally::fill_tournament(PageSummary& s) const {
  s.tournament = true;
  // The teams in the order of the pairings that name them: the order of
  // the tournament's --team switches.
  std::vector<std::string> names;
  // Gives a name its index at first sight and keeps it. Pairings X-Y, X-Z and Y-Z make names X, Y,
  // Z and the index pairs (0,1), (0,2), (1,2).
  auto index_of = [&](const std::string& name) {
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == name) return static_cast<int>(i);
    names.push_back(name);
    return static_cast<int>(names.size() - 1);
  };
  std::vector<match::Pairing> pairings;
  std::vector<int> pairing_of;  // pairing number (from 0) by place in pairings
  // The map runs by pairing number, whatever order the games came in, and the braces below
  // evaluate left to right, so the first team is entered before the second.
  for (const auto& [k, teams] : pairing_teams_) {
    pairings.push_back({index_of(teams.first), index_of(teams.second)});
    pairing_of.push_back(k);
  }
  // pairings, pairing_of and counts share one index. Pairing numbers may have gaps, so the place
  // in these lists is not the number itself.
  std::vector<match::Counts> counts(pairings.size());
  for (const auto& [pair, ps] : pairs_) {
    // Half-finished pairs are passed over. A pair whose games had no readable Pairing tag carries
    // -1 and matches no pairing below.
    if (ps.score[0] < 0 || ps.score[1] < 0) continue;
    for (size_t i = 0; i < pairing_of.size(); ++i)
      if (pairing_of[i] == ps.pairing) match::add_pair(counts[i], ps.score[0], ps.score[1]);
  }
  // Every team with the players its games named.
  if (s.all_teams.empty())
    for (const std::string& n : names) {
      Team t{n, {}};
      const auto it = players_.find(n);
      if (it != players_.end())
        for (const std::string& p : it->second) t.engines.push_back({p, "", {}});
      s.all_teams.push_back(t);
    }
  s.score = std::to_string(names.size()) + " teams, " + std::to_string(pairings.size()) +
            (pairings.size() == 1 ? " pairing" : " pairings");
  s.pairings_head = {"pairing", "first team", "second team", "score", "won, drawn, lost", "pairs: LL, LD, DD+WL, WD, WW",
                     "Elo of the first team"};
  s.pairings.clear();
  for (size_t i = 0; i < pairings.size(); ++i) {
    const match::Counts& c = counts[i];
    // Made of complete pairs only. With 3 wins, 2 draws and 1 loss pts is 4 of 6 games, shown as
    // "4.0 - 2.0".
    const double pts = static_cast<double>(c.wins) + 0.5 * static_cast<double>(c.draws);
    const double games = static_cast<double>(c.wins + c.draws + c.losses);
    s.pairings.push_back({std::to_string(pairing_of[i] + 1), names[static_cast<size_t>(pairings[i].first)],
                          names[static_cast<size_t>(pairings[i].second)], fmt1(pts) + " - " + fmt1(games - pts),
                          std::to_string(c.wins) + ", " + std::to_string(c.draws) + ", " + std::to_string(c.losses),
                          pairs_text(c), c.pairs() ? elo_line(c) : "no pairs yet"});
  }
  s.cross_head = {"team"};
  for (const std::string& n : names) s.cross_head.push_back(n);
  s.cross = match::cross_table_cells(names, pairings, counts);
  // The cells come without the team's name, which goes in front to fill the "team" column; the
  // rows have to be in the order of names.
  for (size_t r = 0; r < s.cross.size(); ++r) s.cross[r].insert(s.cross[r].begin(), names[r]);
  s.ranking_head = {"place", "team", "points", "pentanomial", "Elo against the field", "LOS"};
  s.ranking = match::ranking_rows(names, pairings, counts);
  s.endings_head = {"ending"};
  for (const std::string& n : names) s.endings_head.push_back(n + " won");
  s.endings_head.push_back("drawn");
  s.endings_head.push_back("no result");
  s.endings.clear();
  for (const std::string& e : order_) {
    const auto& r = by_ending_.at(e);
    auto n = [&](const std::string& key) {
      const auto it = r.find(key);
      return std::to_string(it == r.end() ? 0 : it->second);
    };
    std::vector<std::string> row = {e};
    // Runs through names as the heading did, so each count lands under its own team.
    for (const std::string& t : names) row.push_back(n("w" + t));
    row.push_back(n("="));
    row.push_back(n("*"));
    s.endings.push_back(row);
  }
}

void tally_games(const std::vector<PgnGame>& games, const std::vector<int>& team_one, PageSummary& s) {
  Tally t;
  // A team_one list shorter than the games counts the remaining ones as played with the first team
  // as team 1.
  for (size_t i = 0; i < games.size(); ++i) t.add(games[i], i < team_one.size() ? team_one[i] : FIRST_TEAM);
  t.fill(s);
}

namespace {

// Team 1 is WhiteA with BlackB, team 2 BlackA with WhiteB.
std::multiset<std::string> side_of(const std::array<std::string, 4>& seats, int team) {
  // A multiset ignores who of the two holds which seat but still counts a name twice: {X, X}
  // differs from {X, Y}.
  return team == 0 ? std::multiset<std::string>{seats[0], seats[3]} : std::multiset<std::string>{seats[1], seats[2]};
}

std::array<std::string, 4> seats_of(const PgnGame& g) {
  // The order is that of SEAT_TAG; side_of and name_teams index into it by number.
  return {g.tag("WhiteA"), g.tag("BlackA"), g.tag("WhiteB"), g.tag("BlackB")};
}

}  // namespace

void TeamFinder::look(const PgnGame& g) {
  long long pair = 0;
  int game = 0;
  const bool paired = pair_place(g, pair, game);
  // One paired game is enough to set this for the file, while runner_ is judged from the first
  // game alone.
  by_pair_ = by_pair_ || paired;
  if (!first_seen_) {
    first_seen_ = true;
    runner_ = g.tag("Site") == "bughouse-match";
  }
  // The first team sits as team 1 in the first game of a pair (engines 1
  // and 2 in the runner's records), or in the file's first game.
  if (!have_ref_ || (!ref_is_pair_start_ && paired && game == 1)) {
    // In a file that starts with Round "1.2" its seats serve until "1.1" arrives and replaces
    // them. A later "2.1" changes nothing, since the reference is then a pair's start.
    ref_ = seats_of(g);
    have_ref_ = true;
    ref_is_pair_start_ = paired && game == 1;
  }
}

int TeamFinder::team_one(const PgnGame& g) const {
  const std::multiset<std::string> first = side_of(ref_, 0), second = side_of(ref_, 1);
  long long pair = 0;
  int game = 0;
  const bool paired = pair_place(g, pair, game);
  if (first != second) {
    const std::array<std::string, 4> seats = seats_of(g);
    // Both sides must match crosswise. A game with other players, or with the names mixed between
    // the sides, counts as seated like the reference.
    return side_of(seats, 0) == second && side_of(seats, 1) == first ? SECOND_TEAM : FIRST_TEAM;
  }
  // Teams of the same names are told apart by the pairs: the seats change
  // between a pair's two games.
  return paired && game == 2 ? SECOND_TEAM : FIRST_TEAM;
}

void TeamFinder::name_teams(PageSummary& s) const {
  if (!have_ref_) {
    s.teams[0].label = "Team 1";
    s.teams[1].label = "Team 2";
    return;
  }
  const std::multiset<std::string> first = side_of(ref_, 0), second = side_of(ref_, 1);
  const bool by_name = first != second;
  for (int t = 0; t < 2; ++t) {
    const std::multiset<std::string>& names = t == 0 ? first : second;
    if (!by_name) {
      // The engine numbers are used only for the runner's paired records; other files get neutral
      // labels.
      s.teams[t].label = by_pair_ && runner_ ? (t == 0 ? "Engines 1+2" : "Engines 3+4") : (t == 0 ? "Team 1" : "Team 2");
    } else {
      std::string label;
      // The set iterates in sorted order, so seats "Zed" and "Ant" give "Ant + Zed"; the engines
      // below keep the order of the seats.
      for (const std::string& n : names) label += (label.empty() ? "" : " + ") + (n.empty() ? "?" : n);
      s.teams[t].label = label;
    }
    s.teams[t].engines.clear();
    for (int seat : t == 0 ? std::vector<int>{0, 3} : std::vector<int>{1, 2})
      s.teams[t].engines.push_back({ref_[static_cast<size_t>(seat)], "", {}});
  }
}

std::vector<int> teams_from_names(const std::vector<PgnGame>& games, PageSummary& s) {
  TeamFinder f;
  // Needs a pass of its own: a later game may still replace the reference, so asking team_one
  // earlier could give games of one file different first teams.
  for (const PgnGame& g : games) f.look(g);
  f.name_teams(s);
  std::vector<int> team_one;
  for (const PgnGame& g : games) team_one.push_back(f.team_one(g));
  return team_one;
}

}  // namespace quarlo::report
