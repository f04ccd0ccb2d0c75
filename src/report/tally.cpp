// The page's score from the games themselves: who won what, by pairs.
#include <cstdio>
#include <map>
#include <set>

#include "report/report.h"
#include "tournament/stats.h"

namespace quarlo::report {

namespace {

// One decimal is enough for points, which come in halves: 3.5 gives "3.5" and 3 gives "3.0".
// Percentages are rounded to it.
std::string fmt1(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  return buf;
}

// The points of the first team in a game: 1, 0.5, 0, or -1 without a result.
double first_team_score(const GameText& g, int team_one) {
  // The result read with the moves counts first, and the Result tag fills in when that is missing
  // or "*". tally_games chooses in the same way; the two must agree, or the pairs would contradict
  // the score line.
  const std::string result = g.result.empty() || g.result == "*" ? g.tag("Result") : g.result;
  if (result == "1/2-1/2") return 0.5;
  if (result != "1-0" && result != "0-1") return -1;
  // "1-0" is a win for the seats of team 1, and team_one says which team sat there. With "0-1" and
  // SECOND_TEAM both comparisons are false, hence equal, and the first team gets 1: it sat as team
  // 2 and won.
  return (result == "1-0") == (team_one == FIRST_TEAM) ? 1 : 0;
}

// Pair number and game of a game, or false when it belongs to no pair.
bool pair_place(const GameText& g, long long& pair, int& game) {
  const std::string& r = g.tag("Round");
  char* end = nullptr;
  const long long n = std::strtoll(r.c_str(), &end, 10);
  // Refuses a Round without a leading number, such as "-", and numbers below 1.
  if (r.empty() || end == r.c_str() || n < 1) return false;
  if (*end == '.') {
    // "12.2" gives pair 12, game 2. Text left after the second number, as in "3.1.1", is refused,
    // and so is "3.", where no digits are read and k is 0.
    const long long k = std::strtoll(end + 1, &end, 10);
    if (*end || (k != 1 && k != 2)) return false;
    pair = n;
    game = static_cast<int>(k);
    return true;
  }
  // A plain round number counts as half of a pair just in the runner's own records; in other
  // files, rounds 1 and 2 need not belong together.
  if (*end || g.tag("Site") != "bughouse-match") return false;
  // Integer division puts an odd round and the next even one together: rounds 5 and 6 both give
  // pair 3, as games 1 and 2.
  pair = (n + 1) / 2;
  game = n % 2 ? 1 : 2;
  return true;
}

// Collects the scores by pair number first, so the two games of a pair may stand anywhere in the
// list and in either order.
match::Counts pair_counts(const std::vector<GameText>& games, const std::vector<int>& team_one) {
  std::map<long long, std::array<double, 2>> pairs;
  for (size_t i = 0; i < games.size(); ++i) {
    long long pair = 0;
    int game = 0;
    if (!pair_place(games[i], pair, game)) continue;
    // Both slots start at -1, the same value as a game without a result. For a pair already in the
    // map emplace changes nothing and returns the existing entry; if a round occurs twice, the
    // later game's score replaces the earlier one.
    auto it = pairs.emplace(pair, std::array<double, 2>{-1, -1}).first;
    it->second[static_cast<size_t>(game - 1)] = first_team_score(games[i], i < team_one.size() ? team_one[i] : FIRST_TEAM);
  }
  match::Counts c;
  // A pair counts when both games have a score; one that is half played or has an unfinished game
  // is left out.
  for (const auto& [pair, score] : pairs)
    if (score[0] >= 0 && score[1] >= 0) match::add_pair(c, score[0], score[1]);
  return c;
}

}  // namespace

// Needs the labels of s.teams to be set already, since they become part of the texts built here.
void tally_games(const std::vector<GameText>& games, const std::vector<int>& team_one, PageSummary& s) {
  double points[2] = {0, 0};
  int wins[2] = {0, 0}, draws = 0, unfinished = 0;
  // Remembers the endings in the order they first occur, because the map sorts them by name.
  std::vector<std::string> order;
  std::map<std::string, std::array<int, 4>> by_ending;  // team wins, team wins, draws, unfinished
  for (size_t i = 0; i < games.size(); ++i) {
    const GameText& g = games[i];
    // Games beyond the end of team_one count as having the first team in team 1's seats.
    const int t1 = i < team_one.size() ? team_one[i] : FIRST_TEAM;
    const std::string result = g.result.empty() || g.result == "*" ? g.tag("Result") : g.result;
    const std::string ending = ending_of(g);
    if (!by_ending.count(ending)) {
      order.push_back(ending);
      by_ending[ending] = {0, 0, 0, 0};
    }
    std::array<int, 4>& row = by_ending[ending];
    if (result == "1-0" || result == "0-1") {
      // t1 is the team in team 1's seats and 1 - t1 the other: with t1 = 1, a "0-1" gives winner
      // 0, the first team.
      const int winner = result == "1-0" ? t1 : 1 - t1;
      points[winner] += 1;
      ++wins[winner];
      ++row[static_cast<size_t>(winner)];
    } else if (result == "1/2-1/2") {
      points[0] += 0.5;
      points[1] += 0.5;
      ++draws;
      ++row[2];
    } else {
      // Whatever is not one of the three results lands here, "*" included; it gives no points and
      // stays out of the percentage.
      ++unfinished;
      ++row[3];
    }
  }
  s.score = s.teams[0].label + " " + fmt1(points[0]) + " - " + fmt1(points[1]) + " " + s.teams[1].label;
  const int decided = wins[0] + wins[1] + draws;
  std::string wdl = std::to_string(wins[0]) + " won, " + std::to_string(draws) + " drawn, " + std::to_string(wins[1]) +
                    " lost";
  // Draws are part of decided, so 3 won, 1 drawn and 2 lost make 3.5 of 6, "58.3%". Without a
  // decided game the share is left out, which also avoids a division by zero.
  if (decided) wdl += " (" + fmt1(100.0 * points[0] / decided) + "%)";
  if (unfinished) wdl += "; " + std::to_string(unfinished) + " without a result";
  std::vector<std::pair<std::string, std::string>> lines = {{s.teams[0].label + ": won, drawn, lost", wdl}};
  // Counts given by the runner take the place of those worked out from the games, so the pair
  // lines can rest on other data than the score line.
  const match::Counts counts = s.counts_given ? s.counts : pair_counts(games, team_one);
  // Elo, likelihood of superiority and SPRT are all worked out from pairs, so none of them is
  // shown before the first complete pair.
  if (counts.pairs() > 0) {
    // The index is twice the first team's points in the pair: a loss and a draw make 0.5 and go to
    // p[1], a win and a loss make 1 and share p[2] with two draws.
    const auto& p = counts.penta;
    lines.push_back({"Pairs: LL, LD, DD+WL, WD, WW", std::to_string(p[0]) + ", " + std::to_string(p[1]) + ", " +
                                                         std::to_string(p[2]) + ", " + std::to_string(p[3]) + ", " +
                                                         std::to_string(p[4]) + " (" + std::to_string(counts.pairs()) +
                                                         (counts.pairs() == 1 ? " pair)" : " pairs)")});
    const match::EloSummary sum = match::summarize(counts);
    std::string elo = match::elo_text(sum.elo);
    elo += sum.has_interval ? " (95%: " + match::elo_text(sum.elo_low) + " to " + match::elo_text(sum.elo_high) + ")"
                            : " (no interval yet: every pair scored the same)";
    lines.push_back({"Elo of " + s.teams[0].label, elo});
    lines.push_back({"Likelihood of superiority", fmt1(100.0 * sum.los) + "%"});
    if (s.sprt.on) {
      const match::SprtState st = match::sprt_state(s.sprt, counts);
      char buf[160];
      // The strings from elo_text are temporaries that live until this call ends, so their c_str()
      // pointers stay valid for it. A text longer than buf would be cut, not overrun it.
      std::snprintf(buf, sizeof buf, "LLR %.3f (%.3f, %.3f), elo0 %s, elo1 %s: %s", st.llr, st.lower, st.upper,
                    match::elo_text(s.sprt.elo0).c_str(), match::elo_text(s.sprt.elo1).c_str(),
                    st.result == match::SprtResult::accept_h1   ? "H1 accepted"
                    : st.result == match::SprtResult::accept_h0 ? "H0 accepted"
                                                                 : "going on");
      lines.push_back({"SPRT", buf});
    }
  }
  // Goes in front of lines the caller has already put there. Stats are added to while the endings
  // below are rebuilt, so a second call on the same summary would repeat these lines.
  s.stats.insert(s.stats.begin(), lines.begin(), lines.end());
  s.endings_head = {"ending", s.teams[0].label + " won", s.teams[1].label + " won", "drawn", "no result"};
  s.endings.clear();
  for (const std::string& e : order) {
    // Each name in order was given its row in the same step, so this lookup finds one and adds
    // nothing.
    const std::array<int, 4>& r = by_ending[e];
    s.endings.push_back({e, std::to_string(r[0]), std::to_string(r[1]), std::to_string(r[2]), std::to_string(r[3])});
  }
}

// Takes one game as the reference for who the two teams are, then compares each game with it. The
// result has one entry per game, in the order of games.
std::vector<int> teams_from_names(const std::vector<GameText>& games, PageSummary& s) {
  std::vector<int> team_one;
  if (games.empty()) {
    s.teams[0].label = "Team 1";
    s.teams[1].label = "Team 2";
    return team_one;
  }
  // A multiset ignores who sat in which seat, so partners who swap seats are still the same team,
  // yet it keeps a name that occurs twice: {X, X} differs from {X, Y}.
  auto side = [](const GameText& g, int team) {
    // Team 1 is WhiteA with BlackB, team 2 BlackA with WhiteB.
    return team == 0 ? std::multiset<std::string>{g.tag("WhiteA"), g.tag("BlackB")}
                     : std::multiset<std::string>{g.tag("BlackA"), g.tag("WhiteB")};
  };
  // The first team sits as team 1 in the first game of a pair (engines 1
  // and 2 in the runner's records), or in the file's first game.
  const GameText* ref = &games[0];
  // Looks for the first game 1 of a pair, because a file may begin with a pair's second game,
  // where the teams sit the other way round.
  for (const GameText& g : games) {
    long long pair = 0;
    int game = 0;
    if (pair_place(g, pair, game) && game == 1) {
      ref = &g;
      break;
    }
  }
  const std::multiset<std::string> first = side(*ref, 0), second = side(*ref, 1);
  const bool by_name = first != second;
  // Teams of the same names are told apart by the pairs: the seats change
  // between a pair's two games.
  bool by_pair = false;
  for (const GameText& g : games) {
    long long pair = 0;
    int game = 0;
    const bool paired = pair_place(g, pair, game);
    by_pair = by_pair || paired;
    // By name, the teams have changed seats when both sides match the reference crosswise; a game
    // with other names falls to FIRST_TEAM. Without distinct names, game 2 of a pair is the
    // changed one, and unpaired games count as unchanged.
    if (by_name ? side(g, 0) == second && side(g, 1) == first : paired && game == 2)
      team_one.push_back(SECOND_TEAM);
    else
      team_one.push_back(FIRST_TEAM);
  }
  const bool runner = games[0].tag("Site") == "bughouse-match";
  for (int t = 0; t < 2; ++t) {
    const std::multiset<std::string>& names = t == 0 ? first : second;
    if (!by_name) {
      // The engine numbers are used for the runner's own records with at least one paired game;
      // elsewhere the teams get neutral names.
      s.teams[t].label = by_pair && runner ? (t == 0 ? "Engines 1+2" : "Engines 3+4") : (t == 0 ? "Team 1" : "Team 2");
    } else {
      std::string label;
      // The names come out in the multiset's sorted order, not by seat, and a missing name shows
      // as "?".
      for (const std::string& n : names) label += (label.empty() ? "" : " + ") + (n.empty() ? "?" : n);
      s.teams[t].label = label;
    }
    const GameText& g = *ref;
    // Lists the engines by their seats in the reference game. The game's tags supply just the
    // name, so command and settings stay empty.
    for (const char* seat : t == 0 ? std::vector<const char*>{"WhiteA", "BlackB"} : std::vector<const char*>{"BlackA", "WhiteB"})
      s.teams[t].engines.push_back({g.tag(seat), "", {}});
  }
  return team_one;
}

}  // namespace quarlo::report
