/*
 * Turns parsed games into one HTML page that carries its data as JSON, and prints a single
 * replayed position for the replay command. A game is played through on a Replay and becomes one
 * JSON object, which either waits in a Report or goes straight to a page file while the PGN is
 * read a second time. The page is the head, the game objects joined by commas, then the tail. Head
 * and tail are two halves of one JSON object and of one document, so that order is fixed and a
 * change to one half usually needs a change to the other.
 */
#include "report/report.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "game/bughouse.h"
#include "report/page_assets.h"
#include "report/page_file.h"
#include "report/replay.h"
#include "util/files.h"
#include "util/text.h"

namespace quarlo::report {

namespace {

// The separator depends on the text so far, not on an index, so an empty word at the front adds no
// space; an empty list gives "".
std::string join_words(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& w : words) {
    if (!out.empty()) out += ' ';
    out += w;
  }
  return out;
}

// The items must be JSON already, since they are joined unescaped: {"1", "[2]"} gives [1,[2]], and
// no items give [].
std::string json_list(const std::vector<std::string>& items) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out += ',';
    out += items[i];
  }
  return out + "]";
}

std::string json_strings(const std::vector<std::string>& items) {
  std::vector<std::string> q;
  for (const std::string& s : items) q.push_back(json_string(s));
  return json_list(q);
}

// "1" of Round "1.2": the pair; "" when the round is no pair.
std::string pair_of(const PgnGame& g) {
  const std::string& r = g.tag("Round");
  const size_t dot = r.find('.');
  // Cuts at the first dot and checks nothing more, so "x.y" gives "x"; pair_place, which the tally
  // uses, is stricter about the same tag.
  return dot == std::string::npos ? "" : r.substr(0, dot);
}

// A move's score for the page: [mate, value, depth], or null.
std::string eval_json(const match::Eval& e) {
  // Null keeps "no score" apart from a real score of 0.
  if (!e.known) return "null";
  return "[" + std::string(e.mate ? "1" : "0") + "," + std::to_string(e.value) + "," + std::to_string(e.depth) + "]";
}

// Who lost the game on the clock or by mate, for its header: {"seat":
// 0-3, "board": 0-1, "how": ...}, or null. A flag is named by the runner's
// closing comment ("WhiteB lost on time"); a mate is found on the boards.
std::string loser_json(const PgnGame& g, const Replay& rp, bool replayed) {
  // Seats run WhiteA, BlackA, WhiteB, BlackB, so seat / 2 is the board: seat 3 gives board 1. The
  // text in how is not escaped and has to be a plain literal.
  auto loser = [](int seat, const char* how) {
    return "{\"seat\":" + std::to_string(seat) + ",\"board\":" + std::to_string(seat / 2) + ",\"how\":\"" + how +
           "\"}";
  };
  const int flagged = flagged_seat(g);
  if (flagged >= 0) return loser(flagged, "time");
  // The boards show the end of the game only after a full replay; after a cut one they stand at an
  // earlier position. The side to move is the mated one: side 1 on board 1 gives seat 2 * 1 + 1 =
  // 3.
  if (replayed)
    for (int b = 0; b < 2; ++b)
      if (rp.checkmated(b)) return loser(2 * b + rp.side_to_move(b), "checkmate");
  return "null";
}

}  // namespace

// Gives an object for a game that cannot be played too: the failure goes into "error", and "plies"
// holds the moves played before it, or none when the start position was refused.
std::string game_json(const PgnGame& g, size_t number) {
  Replay rp;
  std::string error;
  std::vector<std::string> plies;
  const bool started = rp.start(g, error);
  std::vector<std::string> start[2];
  std::array<std::string, 2> hands[2];
  // Has to come before the first step, which moves the pieces on these same boards; a viewer
  // builds later positions from this start and the changes of each ply.
  for (int b = 0; b < 2; ++b) {
    start[b] = rp.pieces(b);
    hands[b] = rp.hands(b);
  }
  if (started) {
    Frame f;
    for (size_t i = 0; i < g.moves.size(); ++i) {
      const match::MoveRecord& m = g.moves[i];
      // Moves are counted from 1 in messages. Stopping at the first failure keeps plies.size()
      // equal to the number of moves played, which the filter on the notes below relies on.
      if (!rp.step(m, static_cast<int>(i + 1), &f, error)) {
        if (i < g.at.size()) error = match::place_text(g.at[i]) + ": " + error;
        break;
      }
      // Lists just the boards whose hands changed, as [board, White's, Black's]. A capture on
      // board 0 feeds a hand on board 1, so the entry need not be for the board of the move.
      std::string hand_list;
      for (int b = 0; b < 2; ++b)
        if (f.hands_changed[b]) {
          if (!hand_list.empty()) hand_list += ',';
          hand_list += "[" + std::to_string(b) + "," + json_string(f.hands[b][0]) + "," + json_string(f.hands[b][1]) + "]";
        }
      // The fields have no keys, so their order is the format: a field put in the middle would
      // shift the ones after it for the reader of the data.
      plies.push_back("[" + std::to_string(m.board) + "," + std::to_string(m.side) + "," + std::to_string(m.number) +
                      "," + json_string(m.san) + "," + std::to_string(m.clock_ms) + "," + json_string(f.from) + "," +
                      json_string(f.to) + "," + (f.check ? "1" : "0") + "," + json_string(join_words(f.changes)) + ",[" +
                      hand_list + "]," + eval_json(m.eval) + "]");
    }
  }
  std::vector<std::string> tags, notes;
  for (const auto& kv : g.tag_list) tags.push_back("[" + json_string(kv.first) + "," + json_string(kv.second) + "]");
  // In a cut game, notes that belong after the cut are dropped. If the fourth move fails, plies
  // has 3 entries and notes placed after 0 to 3 plies stay.
  for (const match::PgnNote& n : g.notes)
    if (error.empty() || n.after <= plies.size())
      notes.push_back("[" + std::to_string(n.after) + "," + (n.seat >= 0 ? "1" : "0") + "," +
                      json_string(n.seat >= 0 ? match::SEAT_NAME[n.seat] : "") + "," + std::to_string(n.clock_ms) +
                      "," + json_string(n.text) + "]");
  int64_t base = -1, inc = 0;
  time_control(g, base, inc);
  const std::array<int64_t, 4> bases = start_clocks(g);
  std::string base_list;
  for (int seat = 0; seat < 4; ++seat) base_list += (seat ? "," : "") + std::to_string(bases[static_cast<size_t>(seat)]);
  // A game cut at a move that cannot be played ends there: the reason the
  // runner gave for its end belongs to moves the page does not show.
  const std::string reason = error.empty() ? g.closing_comment() : std::string();
  // Without an Opening tag a set-up position stands in for the name, under the same SetUp
  // condition that makes the replay use the FEN.
  std::string opening = g.tag("Opening");
  if (opening.empty() && !g.tag("FEN").empty() && g.tag("SetUp") == "1") opening = "FEN: " + g.tag("FEN");
  // Counted from the moves of the record, not from plies, so a game cut by the replay still gives
  // its full length.
  int a_plies = 0, b_plies = 0;
  for (const match::MoveRecord& m : g.moves) (m.board == match::BOARD_A ? a_plies : b_plies)++;
  std::string names;
  for (int seat = 0; seat < 4; ++seat) names += std::string(seat ? "," : "") + json_string(g.tag(SEAT_TAG[seat]));
  // The game's own result goes before the Result tag. A mate is looked for only when the start
  // worked and no step failed, and rp must still stand at the last position here.
  std::string j = "{\"n\":" + std::to_string(number) + ",\"round\":" + json_string(g.tag("Round")) +
                  ",\"pair\":" + json_string(pair_of(g)) + ",\"pairing\":" + json_string(g.tag("Pairing")) + ",\"names\":[" + names + "],\"opening\":" +
                  json_string(opening) + ",\"result\":" + json_string(g.result.empty() ? g.tag("Result") : g.result) +
                  ",\"ending\":" + json_string(ending_of(g)) + ",\"reason\":" + json_string(reason) +
                  ",\"length\":[" + std::to_string(a_plies) + "," + std::to_string(b_plies) + "],\"base\":" +
                  std::to_string(base) + ",\"bases\":[" + base_list + "],\"inc\":" + std::to_string(inc) +
                  ",\"tags\":" + json_list(tags) +
                  ",\"start\":[" + json_string(join_words(start[0])) + "," + json_string(join_words(start[1])) +
                  "],\"hands\":[[" + json_string(hands[0][0]) + "," + json_string(hands[0][1]) + "],[" +
                  json_string(hands[1][0]) + "," + json_string(hands[1][1]) + "]],\"plies\":" + json_list(plies) +
                  ",\"notes\":" + json_list(notes) + ",\"loser\":" + loser_json(g, rp, started && error.empty()) +
                  ",\"error\":" + json_string(error) + "}";
  return j;
}

// The number is taken before the push, so games count from 1. The game is turned into text at once
// and need not outlive the call.
void Report::add_game(const PgnGame& g) { games_.push_back(game_json(g, games_.size() + 1)); }

namespace {

// Cells are written as strings, numbers included, and row lengths are not compared with the
// heading: the caller keeps them equal.
std::string table_json(const std::vector<std::string>& head, const std::vector<std::vector<std::string>>& rows) {
  std::vector<std::string> r;
  for (const auto& row : rows) r.push_back(json_strings(row));
  return "{\"head\":" + json_strings(head) + ",\"rows\":" + json_list(r) + "}";
}

std::string teams_json(const std::vector<Team>& teams) {
  auto engine_json = [](const EngineInfo& e) {
    return "{\"name\":" + json_string(e.name) + ",\"command\":" + json_string(e.command) +
           ",\"settings\":" + json_strings(e.settings) + "}";
  };
  std::vector<std::string> out;
  for (const Team& t : teams) {
    std::vector<std::string> es;
    for (const EngineInfo& e : t.engines) es.push_back(engine_json(e));
    out.push_back("{\"label\":" + json_string(t.label) + ",\"engines\":" + json_list(es) + "}");
  }
  return json_list(out);
}

}  // namespace

// Ends inside an open script element, with the data object and its "games" array still open;
// page_tail closes them.
std::string page_head() {
  std::string out;
  out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
  // The policy allows inline styles, inline scripts and data: images and nothing else, so an asset
  // moved to a file of its own would not load.
  out += "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'; "
         "script-src 'unsafe-inline'; img-src data:\">\n";
  out += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  out += "<title>Bughouse match</title>\n<style>\n";
  // Goes in raw, so the style sheet must not contain a closing style tag; the same holds for
  // page_js and a closing script tag.
  out += page_css;
  out += "</style>\n</head>\n<body>\n";
  out += "<noscript><p>This report draws its boards with a script: allow scripts for this page.</p></noscript>\n";
  out += "<main id=\"report\"></main>\n";
  // The games come first in the data, so that a page can be written game
  // by game and its summary, counted on the way, after them.
  out += "<script type=\"application/json\" id=\"match-data\">{\"games\":[\n";
  return out;
}

// Begins with the "]" that ends the games array, so it can only follow page_head and the games.
std::string page_tail(const PageSummary& s) {
  std::vector<std::string> stats;
  for (const auto& kv : s.stats) stats.push_back("[" + json_string(kv.first) + "," + json_string(kv.second) + "]");
  std::vector<Team> teams(s.teams.begin(), s.teams.end());
  std::string out = "],\"title\":" + json_string(s.title) + ",\"running\":" + (s.running ? "true" : "false") +
                    ",\"teams\":" + teams_json(s.tournament ? s.all_teams : teams) + ",\"control\":" +
                    json_string(s.control) + ",\"score\":" + json_string(s.score) + ",\"stats\":" + json_list(stats) +
                    ",\"endings\":" + table_json(s.endings_head, s.endings) + ",\"notes\":" + json_strings(s.notes);
  // The key is left out for a plain match, so its presence marks a tournament.
  if (s.tournament)
    out += ",\"tournament\":{\"pairings\":" + table_json(s.pairings_head, s.pairings) +
           ",\"cross\":" + table_json(s.cross_head, s.cross) + ",\"ranking\":" + table_json(s.ranking_head, s.ranking) +
           "}";
  // Closes the object that page_head opened. The page's script comes after the data element, which
  // is therefore already in the document when the script runs.
  out += "}</script>\n<script>\n";
  out += page_js;
  out += "</script>\n</body>\n</html>\n";
  return out;
}

std::string Report::html(const PageSummary& s) const {
  std::string out = page_head();
  for (size_t i = 0; i < games_.size(); ++i) {
    out += games_[i];
    // JSON allows no comma after the last item; with no games the array holds just a line break.
    out += i + 1 < games_.size() ? ",\n" : "\n";
  }
  out += page_tail(s);
  return out;
}

bool Report::write(const std::string& path, const PageSummary& s, std::string& error) const {
  return write_file_atomic(path, html(s), error);
}

namespace {

// The text of a PGN file, with the replay's own position code ready; false
// (said on standard error) when the file cannot be read.
bool load_text(const std::string& path, std::string& text) {
  match::position_code_init();
  std::string error;
  if (!util::read_file(path, text, error)) {
    std::fprintf(stderr, "bughouse-match: %s\n", error.c_str());
    return false;
  }
  return true;
}

// Both readings and the replay command use this one setting, so that they see the same games under
// the same numbers.
constexpr match::PgnStrictness TOLERANT = match::PgnStrictness::tolerant;

}  // namespace

// Returns 0 only when the whole file is on the page. A page cut at an unreadable game is still
// written, with a note, but the status is 1.
int html_from_pgn(const std::string& html_path, const std::string& pgn_path) {
  std::string text;
  if (!load_text(pgn_path, text)) return 1;
  // Two readings: the first finds the teams, the second writes each game
  // as it is read and counts it, so that no more than one game is held.
  std::vector<std::string> errors;
  TeamFinder teams;
  std::string event, control;
  bool first = true;
  // The callback goes on past games with errors, so the count covers the whole file and can be set
  // against the number shown. Title and control come from the first game alone.
  size_t games = match::read_pgn_each(text, errors, TOLERANT, [&](PgnGame& g) {
    if (first) {
      event = g.tag("Event");
      control = g.tag("TimeControl");
      first = false;
    }
    teams.look(g);
    return true;
  });
  // The first error ends the report: a page of the games before it would
  // pass for the whole file.
  errors.clear();
  PageSummary s;
  s.title = event.empty() ? pgn_path : event;
  s.control = control.empty() ? "not given" : control + " (seconds + increment)";
  // Must follow the first reading, which settles the reference game, and come before tally.fill,
  // which builds its lines from these labels.
  teams.name_teams(s);
  Tally tally;
  PageFile page;
  std::string error;
  if (!page.open(html_path, error)) {
    std::fprintf(stderr, "bughouse-match: %s\n", error.c_str());
    return 1;
  }
  page.put(page_head());
  size_t shown = 0;
  bool cut = false;
  // Since errors was emptied, its front is now the error that ends this reading. The check comes
  // before ++shown, so shown counts written games only.
  match::read_pgn_each(text, errors, TOLERANT, [&](PgnGame& g) {
    if (!g.error.empty()) {
      cut = true;
      return false;
    }
    // The comma goes before a game, not after it, because it is not known yet whether another one
    // follows.
    if (shown) page.put(",\n");
    page.put(game_json(g, ++shown));
    tally.add(g, teams.team_one(g));
    return true;
  });
  page.put("\n");
  // The score is complete only now, and page_tail below needs both it and the note about a cut.
  tally.fill(s);
  if (cut)
    s.notes.push_back(pgn_path + ": " + errors.front() + "; the report stops there: it shows the " +
                      std::to_string(shown) + " games before it, of " + std::to_string(games) + " in the file");
  page.put(page_tail(s));
  if (!page.commit(error)) {
    std::fprintf(stderr, "bughouse-match: %s\n", error.c_str());
    return 1;
  }
  if (cut) {
    std::fprintf(stderr, "%s: %s\n", pgn_path.c_str(), errors.front().c_str());
    std::fprintf(stderr, "bughouse-match: %s: the report stops at that game: %zu of %zu games shown\n",
                 html_path.c_str(), shown, games);
    return 1;
  }
  std::printf("%s: %zu games from %s\n", html_path.c_str(), shown, pgn_path.c_str());
  return 0;
}

int replay_command(const std::string& pgn_path, const std::string& game, const std::string& ply) {
  std::string text;
  if (!load_text(pgn_path, text)) return 1;
  long long g = 0;
  // 0 matches no game, as seen is at least 1 when compared, so the file is read to its end and the
  // message can give the full count.
  if (!util::read_integer(game, 1, 1LL << 40, g)) g = 0;  // no such game: the count is said below
  long long p = 0;
  if (!util::read_integer(ply, 0, 1LL << 40, p)) {
    std::fprintf(stderr, "bughouse-match: --replay: ply %s is no number from 0\n", ply.c_str());
    return 1;
  }
  std::vector<std::string> errors;
  PgnGame wanted;
  long long seen = 0;
  // With g = 3 games 1 and 2 are passed over, the third is moved out and the reading stops. If
  // seen ends below g, the file has too few games.
  match::read_pgn_each(text, errors, TOLERANT, [&](PgnGame& one) {
    if (++seen != g) return true;
    wanted = std::move(one);
    return false;
  });
  if (g < 1 || seen < g) {
    std::fprintf(stderr, "bughouse-match: --replay: game %s is not in %s (it has %lld games)\n", game.c_str(),
                 pgn_path.c_str(), seen);
    return 1;
  }
  std::string out, error;
  // Ply 0 is the start position; a ply past the end or an unplayable move before it comes back as
  // the message.
  if (!replay_text(wanted, static_cast<size_t>(p), out, error)) {
    std::fprintf(stderr, "bughouse-match: --replay: game %lld: %s\n", g, error.c_str());
    return 1;
  }
  std::fputs(out.c_str(), stdout);
  return 0;
}

}  // namespace quarlo::report
