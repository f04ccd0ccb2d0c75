/*
 * Turns the results of pairwise matches into rankings and cross tables, as cells or as plain text
 * lines. Pairings and counts are parallel lists joined by index, and each count is seen from the
 * side of the pairing's first team, so the second team gets the mirrored view. Team numbers double
 * as indexes into the names list. The line builders only lay out text, taking their content from
 * the matching cell or row builder, and the ranking rows rest on the sorted standings.
 */
#include "tournament/pairings.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace quarlo::match {

namespace {

// One decimal loses nothing, as points come in halves: 3 wins and 1 draw in 5 games give "3.5/5".
std::string points_text(double points, long long games) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.1f/%lld", points, games);
  return buf;
}

// Text that fills or exceeds the width still gets one space, so neighbouring columns never run
// together, though later ones shift right.
std::string padded(const std::string& s, size_t width) {
  return s.size() >= width ? s + " " : s + std::string(width - s.size(), ' ');
}

double points_of(const Counts& c) { return static_cast<double>(c.wins) + 0.5 * static_cast<double>(c.draws); }

}  // namespace

// The lower team number is always first. Four teams give 6 pairings, or in a gauntlet the 3 that
// involve team 0.
std::vector<Pairing> make_pairings(int teams, TournamentKind kind) {
  std::vector<Pairing> out;
  for (int a = 0; a < teams; ++a)
    for (int b = a + 1; b < teams; ++b)
      if (kind != TournamentKind::gauntlet || a == 0) out.push_back({a, b});
  return out;
}

Counts mirrored(const Counts& c) {
  Counts m;
  m.wins = c.losses;
  m.draws = c.draws;
  m.losses = c.wins;
  // The five buckets are reversed, so 0 trades with 4 and 1 with 3, while the middle one stays.
  for (int i = 0; i < 5; ++i) m.penta[static_cast<size_t>(i)] = c.penta[static_cast<size_t>(4 - i)];
  return m;
}

std::vector<Standing> standings(int teams, const std::vector<Pairing>& pairings, const std::vector<Counts>& counts) {
  std::vector<Standing> out(static_cast<size_t>(teams));
  // Sorting loses the link between position and team, so the number is stored beforehand.
  for (int t = 0; t < teams; ++t) out[static_cast<size_t>(t)].team = t;
  // Stops at the shorter list, so pairings without counts yet add nothing.
  for (size_t k = 0; k < pairings.size() && k < counts.size(); ++k) {
    out[static_cast<size_t>(pairings[k].first)].field.add(counts[k]);
    out[static_cast<size_t>(pairings[k].second)].field.add(mirrored(counts[k]));
  }
  for (Standing& s : out) {
    s.points = points_of(s.field);
    s.games = s.field.wins + s.field.draws + s.field.losses;
  }
  std::stable_sort(out.begin(), out.end(), [](const Standing& a, const Standing& b) {
    // Ranks by score fraction, as teams may have played different numbers of games: 6/10 goes
    // ahead of 10/20. A team without games counts as 0.5, which also avoids dividing by zero.
    // Equal fractions fall back to points, and full ties keep team order through the stable sort.
    const double fa = a.games ? a.points / static_cast<double>(a.games) : 0.5;
    const double fb = b.games ? b.points / static_cast<double>(b.games) : 0.5;
    if (fa != fb) return fa > fb;
    return a.points > b.points;
  });
  return out;
}

std::vector<std::vector<std::string>> cross_table_cells(const std::vector<std::string>& names,
                                                        const std::vector<Pairing>& pairings,
                                                        const std::vector<Counts>& counts) {
  const size_t n = names.size();
  std::vector<std::vector<std::string>> cells(n, std::vector<std::string>(n));
  for (size_t t = 0; t < n; ++t) cells[t][t] = "-";
  for (size_t k = 0; k < pairings.size() && k < counts.size(); ++k) {
    const Counts& c = counts[k];
    const long long games = c.wins + c.draws + c.losses;
    const size_t a = static_cast<size_t>(pairings[k].first), b = static_cast<size_t>(pairings[k].second);
    // Cells are assigned, not summed, so a repeated pairing would show its last result only, while
    // standings adds them up. Pairs without counts stay empty.
    cells[a][b] = points_text(points_of(c), games);
    cells[b][a] = points_text(points_of(mirrored(c)), games);
  }
  return cells;
}

std::vector<std::string> cross_table_lines(const std::vector<std::string>& names, const std::vector<Pairing>& pairings,
                                           const std::vector<Counts>& counts) {
  const size_t n = names.size();
  size_t width = 8;
  // Two extra characters keep a gap after the longest name. Cell texts are not measured.
  for (const std::string& s : names) width = std::max(width, s.size() + 2);
  const std::vector<std::vector<std::string>> cells = cross_table_cells(names, pairings, counts);
  std::vector<std::string> lines;
  std::string head = "  " + padded("", width);
  for (const std::string& s : names) head += padded(s, width);
  while (!head.empty() && head.back() == ' ') head.pop_back();
  lines.push_back(head);
  for (size_t r = 0; r < n; ++r) {
    std::string row = "  " + padded(names[r], width);
    for (size_t c = 0; c < n; ++c) row += padded(cells[r][c], width);
    while (!row.empty() && row.back() == ' ') row.pop_back();
    lines.push_back(row);
  }
  return lines;
}

// Column order is place, name, points, pentanomial, Elo, LOS, and ranking_lines reads these by
// index. Tied teams still get successive places.
std::vector<std::vector<std::string>> ranking_rows(const std::vector<std::string>& names,
                                                   const std::vector<Pairing>& pairings,
                                                   const std::vector<Counts>& counts) {
  std::vector<std::vector<std::string>> rows;
  int place = 0;
  for (const Standing& s : standings(static_cast<int>(names.size()), pairings, counts)) {
    const EloSummary sum = summarize(s.field);
    std::string penta;
    for (long long v : s.field.penta) {
      if (!penta.empty()) penta += ' ';
      penta += std::to_string(v);
    }
    std::string elo, los;
    // Without complete pairs both texts stay empty, which ranking_lines takes as the sign to leave
    // them out.
    if (s.field.pairs() > 0) {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%.1f%%", 100 * sum.los);
      los = buf;
      elo = elo_text(sum.elo) + " (" +
            (sum.has_interval ? elo_text(sum.elo_low) + " to " + elo_text(sum.elo_high) : std::string("no interval")) +
            ")";
    }
    rows.push_back({std::to_string(++place), names[static_cast<size_t>(s.team)], points_text(s.points, s.games), penta,
                    elo, los});
  }
  return rows;
}

std::vector<std::string> ranking_lines(const std::vector<std::string>& names, const std::vector<Pairing>& pairings,
                                       const std::vector<Counts>& counts) {
  size_t width = 8;
  for (const std::string& s : names) width = std::max(width, s.size() + 2);
  std::vector<std::string> lines;
  for (const std::vector<std::string>& r : ranking_rows(names, pairings, counts)) {
    char head[32];
    // The place goes back to a number so that "%2d" can right-align it.
    std::snprintf(head, sizeof head, "  %2d. ", std::atoi(r[0].c_str()));
    std::string line = head + padded(r[1], width) + r[2];
    line += ", pentanomial " + r[3];
    if (!r[4].empty()) line += ", Elo " + r[4] + ", LOS " + r[5];
    lines.push_back(line);
  }
  return lines;
}

}  // namespace quarlo::match
