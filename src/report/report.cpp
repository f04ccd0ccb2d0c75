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
#include "report/replay.h"
#include "util/files.h"
#include "util/text.h"

namespace quarlo::report {

namespace {

std::string join_words(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& w : words) {
    if (!out.empty()) out += ' ';
    out += w;
  }
  return out;
}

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
std::string pair_of(const GameText& g) {
  const std::string& r = g.tag("Round");
  const size_t dot = r.find('.');
  return dot == std::string::npos ? "" : r.substr(0, dot);
}

// A move's score for the page: [mate, value, depth], or null.
std::string eval_json(const match::Eval& e) {
  if (!e.known) return "null";
  return "[" + std::string(e.mate ? "1" : "0") + "," + std::to_string(e.value) + "," + std::to_string(e.depth) + "]";
}

// Who lost the game on the clock or by mate, for its header: {"seat":
// 0-3, "board": 0-1, "how": ...}, or null. A flag is named by the runner's
// closing comment ("WhiteB lost on time"); a mate is found on the boards.
std::string loser_json(const GameText& g, const Replay& rp, bool replayed) {
  auto loser = [](int seat, const char* how) {
    return "{\"seat\":" + std::to_string(seat) + ",\"board\":" + std::to_string(seat / 2) + ",\"how\":\"" + how +
           "\"}";
  };
  const int flagged = flagged_seat(g);
  if (flagged >= 0) return loser(flagged, "time");
  if (replayed)
    for (int b = 0; b < 2; ++b)
      if (rp.checkmated(b)) return loser(2 * b + rp.side_to_move(b), "checkmate");
  return "null";
}

}  // namespace

std::string ending_of(const GameText& g) {
  const std::string& t = g.tag("Termination");
  return t.empty() ? "not given" : t;
}

void Report::add_game(const GameText& g) {
  Replay rp;
  std::string error;
  std::vector<std::string> plies;
  const bool started = rp.start(g, error);
  std::vector<std::string> start[2];
  std::array<std::string, 2> hands[2];
  for (int b = 0; b < 2; ++b) {
    start[b] = rp.pieces(b);
    hands[b] = rp.hands(b);
  }
  if (started) {
    Frame f;
    for (size_t i = 0; i < g.moves.size(); ++i) {
      const match::MoveRecord& m = g.moves[i];
      if (!rp.step(m, static_cast<int>(i + 1), &f, error)) {
        if (i < g.at.size()) error = match::place_text(g.at[i]) + ": " + error;
        break;
      }
      std::string hand_list;
      for (int b = 0; b < 2; ++b)
        if (f.hands_changed[b]) {
          if (!hand_list.empty()) hand_list += ',';
          hand_list += "[" + std::to_string(b) + "," + json_string(f.hands[b][0]) + "," + json_string(f.hands[b][1]) + "]";
        }
      plies.push_back("[" + std::to_string(m.board) + "," + std::to_string(m.side) + "," + std::to_string(m.number) +
                      "," + json_string(m.san) + "," + std::to_string(m.clock_ms) + "," + json_string(f.from) + "," +
                      json_string(f.to) + "," + (f.check ? "1" : "0") + "," + json_string(join_words(f.changes)) + ",[" +
                      hand_list + "]," + eval_json(m.eval) + "]");
    }
  }
  std::vector<std::string> tags, notes;
  for (const auto& kv : g.tags) tags.push_back("[" + json_string(kv.first) + "," + json_string(kv.second) + "]");
  for (const Note& n : g.notes)
    notes.push_back("[" + std::to_string(n.after) + "," + (n.ptell ? "1" : "0") + "," + json_string(n.seat) + "," +
                    std::to_string(n.clock_ms) + "," + json_string(n.text) + "]");
  int64_t base = -1, inc = 0;
  time_control(g, base, inc);
  const size_t number = games_.size() + 1;
  std::string opening = g.tag("Opening");
  if (opening.empty() && !g.tag("FEN").empty() && g.tag("SetUp") == "1") opening = "FEN: " + g.tag("FEN");
  int a_plies = 0, b_plies = 0;
  for (const match::MoveRecord& m : g.moves) (m.board == match::BOARD_A ? a_plies : b_plies)++;
  std::string names;
  for (int seat = 0; seat < 4; ++seat) names += std::string(seat ? "," : "") + json_string(g.tag(SEAT_TAG[seat]));
  std::string j = "{\"n\":" + std::to_string(number) + ",\"round\":" + json_string(g.tag("Round")) +
                  ",\"pair\":" + json_string(pair_of(g)) + ",\"names\":[" + names + "],\"opening\":" +
                  json_string(opening) + ",\"result\":" + json_string(g.result.empty() ? g.tag("Result") : g.result) +
                  ",\"ending\":" + json_string(ending_of(g)) + ",\"reason\":" + json_string(g.closing_comment()) +
                  ",\"length\":[" + std::to_string(a_plies) + "," + std::to_string(b_plies) + "],\"base\":" +
                  std::to_string(base) + ",\"inc\":" + std::to_string(inc) + ",\"tags\":" + json_list(tags) +
                  ",\"start\":[" + json_string(join_words(start[0])) + "," + json_string(join_words(start[1])) +
                  "],\"hands\":[[" + json_string(hands[0][0]) + "," + json_string(hands[0][1]) + "],[" +
                  json_string(hands[1][0]) + "," + json_string(hands[1][1]) + "]],\"plies\":" + json_list(plies) +
                  ",\"notes\":" + json_list(notes) + ",\"loser\":" + loser_json(g, rp, started && error.empty()) +
                  ",\"error\":" + json_string(error) + "}";
  games_.push_back(std::move(j));
  texts_.push_back(g);
}

std::string Report::html(const PageSummary& s) const {
  auto engine_json = [](const EngineInfo& e) {
    return "{\"name\":" + json_string(e.name) + ",\"command\":" + json_string(e.command) +
           ",\"settings\":" + json_strings(e.settings) + "}";
  };
  std::string teams;
  for (int t = 0; t < 2; ++t) {
    std::vector<std::string> es;
    for (const EngineInfo& e : s.teams[t].engines) es.push_back(engine_json(e));
    teams += std::string(t ? "," : "") + "{\"label\":" + json_string(s.teams[t].label) + ",\"engines\":" + json_list(es) +
             "}";
  }
  std::vector<std::string> stats, rows;
  for (const auto& kv : s.stats) stats.push_back("[" + json_string(kv.first) + "," + json_string(kv.second) + "]");
  for (const auto& r : s.endings) rows.push_back(json_strings(r));
  std::string data = "{\"title\":" + json_string(s.title) + ",\"running\":" + (s.running ? "true" : "false") +
                     ",\"teams\":[" + teams + "],\"control\":" + json_string(s.control) + ",\"score\":" +
                     json_string(s.score) + ",\"stats\":" + json_list(stats) + ",\"endingsHead\":" +
                     json_strings(s.endings_head) + ",\"endings\":" + json_list(rows) + ",\"notes\":" +
                     json_strings(s.notes) + ",\"games\":[\n";
  for (size_t i = 0; i < games_.size(); ++i) {
    data += games_[i];
    data += i + 1 < games_.size() ? ",\n" : "\n";
  }
  data += "]}";

  std::string out;
  out.reserve(data.size() + 40000);
  out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
  out += "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'; "
         "script-src 'unsafe-inline'; img-src data:\">\n";
  out += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  out += "<title>Bughouse match</title>\n<style>\n";
  out += page_css;
  out += "</style>\n</head>\n<body>\n";
  out += "<noscript><p>This report draws its boards with a script: allow scripts for this page.</p></noscript>\n";
  out += "<main id=\"report\"></main>\n";
  out += "<script type=\"application/json\" id=\"match-data\">";
  out += data;
  out += "</script>\n<script>\n";
  out += page_js;
  out += "</script>\n</body>\n</html>\n";
  return out;
}

bool Report::write(const std::string& path, const PageSummary& s, std::string& error) const {
  return write_file_atomic(path, html(s), error);
}


namespace {

// The games of a PGN file, with the replay's own position code ready; false
// (said on standard error) when the file cannot be read.
bool load_games(const std::string& path, std::vector<GameText>& games, std::vector<std::string>& errors) {
  match::position_code_init();
  std::string text, error;
  if (!util::read_file(path, text, error)) {
    std::fprintf(stderr, "bughouse-match: %s\n", error.c_str());
    return false;
  }
  games = read_games(text, errors);
  return true;
}

}  // namespace

int html_from_pgn(const std::string& html_path, const std::string& pgn_path) {
  std::vector<GameText> games;
  std::vector<std::string> errors;
  if (!load_games(pgn_path, games, errors)) return 1;
  Report report;
  PageSummary s;
  s.title = games.empty() || games[0].tag("Event").empty() ? pgn_path : games[0].tag("Event");
  for (const GameText& g : games) report.add_game(g);
  const std::vector<int> team_one = teams_from_names(games, s);
  tally_games(games, team_one, s);
  if (!games.empty()) {
    const std::string& tc = games[0].tag("TimeControl");
    s.control = tc.empty() ? "not given" : tc + " (seconds + increment)";
  }
  for (const std::string& e : errors) s.notes.push_back(pgn_path + ": " + e);
  std::string error;
  if (!report.write(html_path, s, error)) {
    std::fprintf(stderr, "bughouse-match: %s\n", error.c_str());
    return 1;
  }
  for (const std::string& e : errors) std::fprintf(stderr, "%s: %s\n", pgn_path.c_str(), e.c_str());
  std::printf("%s: %zu games from %s\n", html_path.c_str(), games.size(), pgn_path.c_str());
  return 0;
}

int replay_command(const std::string& pgn_path, const std::string& game, const std::string& ply) {
  std::vector<GameText> games;
  std::vector<std::string> errors;
  if (!load_games(pgn_path, games, errors)) return 1;
  long long g = 0;
  if (!util::read_integer(game, 1, static_cast<long long>(games.size()), g)) {
    std::fprintf(stderr, "bughouse-match: --replay: game %s is not in %s (it has %zu games)\n", game.c_str(),
                 pgn_path.c_str(), games.size());
    return 1;
  }
  const GameText& gt = games[static_cast<size_t>(g - 1)];
  long long p = 0;
  if (!util::read_integer(ply, 0, 1LL << 40, p)) {
    std::fprintf(stderr, "bughouse-match: --replay: ply %s is no number from 0\n", ply.c_str());
    return 1;
  }
  std::string out, error;
  if (!replay_text(gt, static_cast<size_t>(p), out, error)) {
    std::fprintf(stderr, "bughouse-match: --replay: game %lld: %s\n", g, error.c_str());
    return 1;
  }
  std::fputs(out.c_str(), stdout);
  return 0;
}

}  // namespace quarlo::report
