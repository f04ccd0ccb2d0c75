/*
 * Turns each game and each finished pair into one JSON object and appends it to a file as a single
 * line. ResultsFile builds the text from the game record, the team names and, for a pair,
 * statistics worked out from the pairing's counts; LineFile owns the descriptor and writes. Until
 * a file is opened every write succeeds and does nothing, so callers need not ask on() first.
 */
#include "tournament/results.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "game/bughouse.h"
#include "tournament/state.h"
#include "util/files.h"
#include "util/json.h"

namespace quarlo::match {

namespace {

using util::json_string;

// JSON has no infinity: an infinite Elo is null, and its text says which.
std::string number(double v) {
  // Catches NaN as well as both infinities. Finite values keep six significant digits: 88.734567
  // becomes 88.7346.
  if (!std::isfinite(v)) return "null";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}

std::string teams_json(const std::string& first, const std::string& second) {
  return "[" + json_string(first) + "," + json_string(second) + "]";
}

}  // namespace

LineFile::~LineFile() {
  if (fd_ >= 0) close(fd_);
}

bool LineFile::open(const std::string& path, std::string& error) {
  if (!util::check_output_file(path, error)) return false;
  // Append mode puts each write after whatever the file already holds, and close-on-exec keeps
  // started programs from inheriting the descriptor.
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd_ < 0) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  path_ = path;
  return true;
}

bool LineFile::write_line(const std::string& text, std::string& error) {
  if (fd_ < 0) return true;
  // Cleared first so that a failure which sets no errno is reported as EIO, not with a stale
  // reason.
  errno = 0;
  if (util::write_all(fd_, text + "\n")) return true;
  error = "cannot write " + path_ + ": " + std::strerror(errno ? errno : EIO);
  return false;
}

bool ResultsFile::game(const GameRecord& r, const std::string& first, const std::string& second, std::string& error) {
  // Which team sat as team 1: the pairing's first in game 1 of a pair.
  const bool first_is_team1 = r.engine_of_seat[0] <= 2;
  // Engine 1 or 2 at seat 0 makes the first team team 1; with engine 3 or 4 there the names swap.
  const std::string& team1 = first_is_team1 ? first : second;
  const std::string& team2 = first_is_team1 ? second : first;
  // Stays an unquoted null for a draw and for an aborted game; the score, 0.5 or null, tells them
  // apart.
  std::string winner = "null";
  if (r.outcome == Outcome::team1) winner = json_string(team1);
  if (r.outcome == Outcome::team2) winner = json_string(team2);
  std::string players, clocks;
  for (int seat = 0; seat < SEATS; ++seat) {
    const std::string comma = seat ? "," : "";
    players += comma + json_string(SEAT_NAME[seat]) + ":" + json_string(r.names[seat]);
    clocks += comma + json_string(SEAT_NAME[seat]) + ":" + std::to_string(r.final_clock_ms[seat]);
  }
  // Pair and pairing are held from 0 and written from 1, while game already counts from 1. The
  // score is the first team's, not team 1's: with engine 3 at seat 0 and a win for team 2 it is 1.
  // An aborted game needs its own null because score_of_engines_12 returns 0.5 for it.
  return file_.write_line("{\"type\":\"game\",\"round\":" + json_string(r.round_text()) + ",\"pair\":" +
             std::to_string(r.pair + 1) + ",\"game\":" + std::to_string(r.game) + ",\"attempt\":" +
             std::to_string(r.attempt) + ",\"pairing\":" + std::to_string(r.pairing + 1) + ",\"teams\":" +
             teams_json(first, second) + ",\"team1\":" + json_string(team1) + ",\"team2\":" + json_string(team2) +
             ",\"players\":{" + players + "},\"result\":" + json_string(board_result(r.outcome, BOARD_A)) +
             ",\"winner\":" + winner + ",\"score\":" +
             (r.outcome == Outcome::aborted ? std::string("null") : number(score_of_engines_12(r))) +
             ",\"termination\":" + json_string(ending_name(r.ending)) + ",\"reason\":" + json_string(r.reason) +
             ",\"plies\":[" + std::to_string(r.plies[0]) + "," + std::to_string(r.plies[1]) + "],\"clocks_ms\":{" +
             clocks + "},\"opening\":" + json_string(r.opening) + "}",
                         error);
}

bool ResultsFile::pair(const GameRecord& r, const std::string& first, const std::string& second, const Counts& c,
                       const Sprt& sprt, std::string& error) {
  const EloSummary s = summarize(c);
  std::string penta;
  for (size_t i = 0; i < c.penta.size(); ++i) penta += (i ? "," : "") + std::to_string(c.penta[i]);
  // An infinite Elo is null here and elo_text gives its sign. The interval is null as a whole when
  // there is none, but an array holding a null when one end is infinite.
  std::string line = "{\"type\":\"pair\",\"pair\":" + std::to_string(r.pair + 1) + ",\"pairing\":" +
                     std::to_string(r.pairing + 1) + ",\"teams\":" + teams_json(first, second) + ",\"pairs\":" +
                     std::to_string(c.pairs()) + ",\"wdl\":[" + std::to_string(c.wins) + "," +
                     std::to_string(c.draws) + "," + std::to_string(c.losses) + "],\"pentanomial\":[" + penta +
                     "],\"elo\":" + number(s.elo) + ",\"elo_text\":" + json_string(elo_text(s.elo)) + ",\"interval\":" +
                     (s.has_interval ? "[" + number(s.elo_low) + "," + number(s.elo_high) + "]" : std::string("null")) +
                     ",\"los\":" + number(s.los);
  // Without a test these keys are absent, not null.
  if (sprt.on) {
    const SprtState st = sprt_state(sprt, c);
    line += ",\"llr\":" + number(st.llr) + ",\"bounds\":[" + number(st.lower) + "," + number(st.upper) +
            "],\"sprt\":" +
            json_string(st.result == SprtResult::accept_h1   ? "H1"
                        : st.result == SprtResult::accept_h0 ? "H0"
                                                             : "going on");
  }
  return file_.write_line(line + "}", error);
}

}  // namespace quarlo::match
