/*
 * Puts the runner's results into words and tables on standard output, from tallies and counts
 * filled elsewhere. print_summary adds up the tallies of all pairings, chooses between the match
 * and the tournament form, and leaves the tables to print_table and print_standings, which write
 * through say. game_line, score_line and stats_line only build text for their caller to print. In
 * the pairs of figures, index 0 is the first team of a pairing and index 1 the second.
 */
#include "tournament/console.h"
#include "util/text.h"

#include <algorithm>
#include <cstdio>

namespace quarlo::match {

namespace {

std::string outcome_text(const GameRecord& r) {
  switch (r.outcome) {
    case Outcome::team1: return "team 1 (WhiteA+BlackB) wins";
    case Outcome::team2: return "team 2 (BlackA+WhiteB) wins";
    case Outcome::draw: return "draw";
    case Outcome::aborted: return "aborted";
  }
  // Reached only by a value outside the cases above. With no default in the switch, a compiler can
  // warn when an Outcome without a case is added.
  return "?";
}

// Partner messages by the seat that sent them: relayed to the partner /
// kept in the PGN.
void print_ptell_table(const Tally& t, const std::string& first, const std::string& second) {
  long long any = 0;
  for (int p = 0; p < 2; ++p)
    for (int seat = 0; seat < SEATS; ++seat) any += t.ptells_relayed[p][seat];
  // Relayed messages alone decide whether the table appears; recorded ones without any relayed do
  // not bring it up.
  if (!any) return;
  say("Partner messages (relayed / recorded):");
  char row[128];
  std::snprintf(row, sizeof row, "  %-14s  %15s  %15s", "seat", first.c_str(), second.c_str());
  say(row);
  for (int seat = 0; seat < SEATS; ++seat) {
    std::string cell[2];
    for (int p = 0; p < 2; ++p)
      cell[p] = std::to_string(t.ptells_relayed[p][seat]) + " / " + std::to_string(t.ptells_recorded[p][seat]);
    std::snprintf(row, sizeof row, "  %-14s  %15s  %15s", SEAT_NAME[seat], cell[0].c_str(), cell[1].c_str());
    say(row);
  }
}

void print_table(const Tally& t, const std::string& first = "engines 1+2", const std::string& second = "engines 3+4") {
  say("Result table:");
  char head[256];
  // The widths are minimums: "engines 1+2" fills its 11 characters exactly, while a longer team
  // name pushes the rest of the heading to the right. snprintf cuts what does not fit the buffer.
  std::snprintf(head, sizeof head, "  %-14s  %11s  %11s  %5s", "ending", first.c_str(), second.c_str(), "draws");
  say(head);
  for (int e = 0; e < ENDINGS; ++e) {
    const long long total = t.wins[0][e] + t.wins[1][e] + t.draws[e];
    // An ending that no game had gets no row.
    if (total == 0) continue;
    char row[128];
    std::snprintf(row, sizeof row, "  %-14s  %11lld  %11lld  %5lld", ending_name(static_cast<Ending>(e)),
                  t.wins[0][e], t.wins[1][e], t.draws[e]);
    say(row);
    if (static_cast<Ending>(e) != Ending::time) continue;
    // A flag that fell while the engine waited for pieces is another fault
    // than one that fell while it thought.
    std::snprintf(row, sizeof row, "    %-12s  %11lld  %11lld", "sitting", t.flags_sitting[0], t.flags_sitting[1]);
    say(row);
    // flags_sitting goes by the team that won, like wins, so the rest is a plain difference: 9
    // wins on time with 4 of them sitting leave 5 thinking.
    std::snprintf(row, sizeof row, "    %-12s  %11lld  %11lld", "thinking", t.wins[0][e] - t.flags_sitting[0],
                  t.wins[1][e] - t.flags_sitting[1]);
    say(row);
  }
  char row[128];
  // An aborted game has no winner: the two empty cells bring its count under the last column.
  std::snprintf(row, sizeof row, "  %-14s  %11s  %11s  %5lld", "aborted", "", "", t.aborted);
  if (t.aborted) say(row);
  print_ptell_table(t, first, second);
}

// "median 120 us, maximum 2.3 ms over 5300 moves"
std::string relay_text(std::vector<int32_t> us) {
  if (us.empty()) return "no moves";
  // The vector was passed by value, so the sort leaves the caller's samples in their order.
  std::sort(us.begin(), us.end());
  // 9999 is still written in microseconds; 10000 becomes "10.0 ms".
  auto t = [](int32_t v) { return v < 10000 ? std::to_string(v) + " us" : fmt("%.1f ms", v / 1000.0); };
  // For an even number of samples this is the upper of the two middle ones: 10, 20, 30, 40 give
  // 30.
  return "median " + t(us[us.size() / 2]) + ", maximum " + t(us.back()) + " over " + std::to_string(us.size()) +
         " moves";
}

}  // namespace

std::string fmt(const char* f, double v) {
  char buf[64];
  // The pattern must have exactly one conversion, for a double; a result over 63 characters is
  // cut.
  std::snprintf(buf, sizeof buf, f, v);
  return buf;
}

void say(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  std::fputc('\n', stdout);
  // Flushed at each line, so that the text appears at once even when the output goes to a pipe or
  // a file.
  std::fflush(stdout);
}

std::string game_line(const GameRecord& r, const Teams& teams) {
  // Gives the engine's number for a seat of this game: seats 0 and 1 are board A, 2 and 3 board B.
  auto e = [&](int seat) { return std::to_string(teams.engine_number(r.pairing, r.engine_of_seat[seat])); };
  // The bracket opened before the plies is closed inside the last fmt pattern: 24 and 31 plies in
  // 95300 ms read "[24+31 plies, 95.3 s]".
  std::string s = "Game " + r.round_text() + (teams.tournament ? " [" + r.pairing_label + "]" : std::string()) +
                  " (A: " + e(0) + "-" + e(1) + ", B: " + e(2) + "-" + e(3) + "): " + board_result(r.outcome, BOARD_A) + ", " +
                  outcome_text(r) + ": " + r.reason + " [" + std::to_string(r.plies[0]) + "+" +
                  std::to_string(r.plies[1]) + " plies, " + fmt("%.1f s]", r.duration_ms / 1000.0);
  if (!r.opening.empty()) s += " " + r.opening;
  return s;
}

std::string score_line(const Tally& t, long long total, const std::string& first, const std::string& second) {
  std::string s = "Score after " + std::to_string(t.games) + " of " + std::to_string(total) + " games: " + first + " " +
                  fmt("%.1f", t.points[0]) + " - " + fmt("%.1f", t.points[1]) + " " + second;
  long long draws = 0;
  // Draws are kept per ending, so the total has to be summed.
  for (long long d : t.draws) draws += d;
  s += " (" + std::to_string(draws) + " drawn, " + std::to_string(t.aborted) + " aborted)";
  return s;
}

std::string stats_line(const Counts& c, long long planned) { return pairs_line("engines 1+2", c, planned); }

void print_standings(const Teams& teams, const std::vector<Counts>& counts, const std::vector<long long>& planned) {
  // counts needs an entry for every pairing, in the order of the pairings. planned may be empty,
  // and 0 is then passed on; otherwise it needs as many.
  for (int k = 0; k < teams.count(); ++k)
    say("Pairing " + std::to_string(k + 1) + " (" + teams.first(k) + " vs " + teams.second(k) + "): " +
        pairs_line(teams.first(k), counts[static_cast<size_t>(k)], planned.empty() ? 0 : planned[static_cast<size_t>(k)]));
  say("Cross table (points of the row team against the column team):");
  for (const std::string& l : cross_table_lines(teams.names, teams.pairings, counts)) say(l);
  say("Ranking (Elo against the field):");
  for (const std::string& l : ranking_lines(teams.names, teams.pairings, counts)) say(l);
}

void print_summary(const Options& opt, const Teams& teams, const std::vector<Tally>& tallies,
                   const std::vector<Counts>& counts, const std::vector<long long>& planned, double minutes,
                   const std::vector<int32_t>& relay_us) {
  Tally t;
  long long pairs = 0;
  for (const Tally& x : tallies) t.add(x);
  for (const Counts& c : counts) pairs += c.pairs();
  // With no games and no pairs nothing is printed, the speed and relay lines included.
  if (t.games == 0 && pairs == 0) return;
  if (!teams.tournament) {
    say("Match: " + std::to_string(t.games) + (t.games == 1 ? " game" : " games") + ", engines 1+2 " +
        fmt("%.1f", t.points[0]) + " - " + fmt("%.1f", t.points[1]) + " engines 3+4");
    print_table(t);
    // A plain match has its figures in the first entry of counts and, if given, of planned.
    say(stats_line(counts[0], planned.empty() ? 0 : planned[0]));
  } else {
    say("Tournament: " + std::to_string(t.games) + (t.games == 1 ? " game" : " games") + " of " +
        std::to_string(teams.names.size()) + " teams in " + std::to_string(teams.count()) + " pairings");
    for (int k = 0; k < teams.count(); ++k) {
      const Tally& x = tallies[static_cast<size_t>(k)];
      say("Pairing " + std::to_string(k + 1) + ": " + teams.first(k) + " " + fmt("%.1f", x.points[0]) + " - " +
          fmt("%.1f", x.points[1]) + " " + teams.second(k) + " in " + util::count_text(x.games, "game"));
      print_table(x, teams.first(k), teams.second(k));
    }
    print_standings(teams, counts, planned);
  }
  // The test is reported on the first pairing's counts only, in a tournament too.
  if (opt.sprt.on) say(sprt_line(opt.sprt, counts[0]));
  // Negative minutes leave the speed line out. Zero is replaced by a tiny value to avoid dividing
  // by it, and without moves the time per move is shown as 0.0. For example, 90 games in 30
  // minutes give 3.00 per minute.
  if (minutes >= 0)
    say("Speed: " + fmt("%.2f", t.games / (minutes > 0 ? minutes : 1e-9)) + " games per minute; runner " +
        fmt("%.1f", t.moves ? static_cast<double>(t.runner_cpu_us) / static_cast<double>(t.moves) : 0.0) +
        " us of processor time per move over " + std::to_string(t.moves) + " moves");
  if (!relay_us.empty()) say("Relay: from reading a move to writing it to the opponent, " + relay_text(relay_us));
}

}  // namespace quarlo::match
