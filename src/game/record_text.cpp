/*
 * Writes a game record as lines of tab-separated fields and reads it back. Free text is escaped on
 * the way out, so that a tab or line break inside it cannot pass for a separator; the reader cuts
 * a line at its tabs first and unescapes each field afterwards. Writer and reader must agree on
 * the order and number of fields of each kind of line, since the reader refuses a line it cannot
 * match. A closing "end" line shows that the text is complete.
 */
#include "game/record_text.h"

#include <climits>

#include "util/text.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sstream>

namespace quarlo::match {

namespace {
bool num(const std::string& t, long long& v) { return util::read_integer(t, LLONG_MIN, LLONG_MAX, v); }
}  // namespace

void escape_into(std::string& out, const std::string& s) {
  for (char c : s) {
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\t') out += "\\t";
    else out += c;
  }
}

// Reads left to right and takes a backslash together with the character after it, so an escaped
// backslash followed by n stays a backslash and an n. An unknown escape yields its second
// character, and a lone backslash at the end is kept.
std::string unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      const char c = s[++i];
      out += c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Empty fields count: a line ending in a tab has an empty last field, and an empty line gives one
// empty field. So f[0] exists for every line, and empty texts do not shift the fields after them.
std::vector<std::string> split_tabs(const std::string& line) {
  std::vector<std::string> f;
  size_t start = 0;
  for (;;) {
    size_t tab = line.find('\t', start);
    f.push_back(unescape(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start)));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  return f;
}

std::string serialize_record(const GameRecord& r) {
  std::string s = "game\t" + std::to_string(r.pair) + "\t" + std::to_string(r.game) + "\t" +
                  std::to_string(r.attempt) + "\t";
  escape_into(s, r.date);
  s += "\t";
  escape_into(s, r.time);
  // Outcome and ending are stored as their enum numbers, so reordering either enum would change
  // the meaning of records already written.
  s += "\t" + std::to_string(static_cast<int>(r.outcome)) + "\t" + std::to_string(static_cast<int>(r.ending)) + "\t";
  escape_into(s, r.reason);
  s += "\t" + std::to_string(r.plies[0]) + "\t" + std::to_string(r.plies[1]) + "\t" + std::to_string(r.base_ms) +
       "\t" + std::to_string(r.inc_ms) + "\t" + std::to_string(r.duration_ms) + "\t" +
       std::to_string(r.runner_cpu_us) + "\n";
  s += "opening\t";
  escape_into(s, r.opening);
  for (const std::string& f : r.fen) {
    s += "\t";
    escape_into(s, f);
  }
  s += "\n";
  for (int seat = 0; seat < SEATS; ++seat) {
    s += "seat\t" + std::to_string(r.engine_of_seat[seat]) + "\t";
    escape_into(s, r.names[seat]);
    s += "\t";
    escape_into(s, r.announced[seat]);
    s += "\n";
  }
  for (const MoveRecord& m : r.moves) {
    s += "move\t" + std::to_string(m.board) + "\t" + std::to_string(m.side) + "\t" + std::to_string(m.number) + "\t" +
         std::to_string(m.clock_ms) + "\t" + std::to_string(m.at_ms) + "\t";
    escape_into(s, m.san);
    // A move without a known evaluation stops at 7 fields, one with it has 10; the reader tells
    // them apart by that count.
    if (m.eval.known)
      s += "\t" + std::to_string(m.eval.mate ? 1 : 0) + "\t" + std::to_string(m.eval.value) + "\t" +
           std::to_string(m.eval.depth);
    s += "\n";
  }
  if (!r.relay_us.empty()) {
    s += "relay";
    for (int32_t us : r.relay_us) s += "\t" + std::to_string(us);
    s += "\n";
  }
  s += "pairing\t" + std::to_string(r.pairing) + "\t";
  escape_into(s, r.pairing_label);
  s += "\n";
  s += "controls";
  for (const std::string& c : r.seat_control) {
    s += "\t";
    escape_into(s, c);
  }
  s += "\nfinal-fen";
  for (const std::string& f : r.final_fen) {
    s += "\t";
    escape_into(s, f);
  }
  s += "\nfinal-clocks";
  for (int64_t ms : r.final_clock_ms) s += "\t" + std::to_string(ms);
  s += "\nrelayed";
  for (int n : r.tells_relayed) s += "\t" + std::to_string(n);
  s += "\n";
  for (const PartnerTell& t : r.tells) {
    s += "tell\t" + std::to_string(t.after) + "\t" + std::to_string(t.seat) + "\t" + std::to_string(t.clock_ms) + "\t";
    escape_into(s, t.text);
    s += "\n";
  }
  return s + "end\n";
}

// Moves, tells and relay times are appended, so r should come in fresh. When the result is false,
// r may already be partly filled.
bool deserialize_record(const std::string& text, GameRecord& r) {
  std::istringstream in(text);
  std::string line;
  int seat = 0;
  bool head = false, end = false;
  while (std::getline(in, line)) {
    const std::vector<std::string> f = split_tabs(line);
    long long v[14];
    if (f[0] == "game" && f.size() == 15) {
      // The positions of the numeric fields; 4, 5 and 8 are the date, time and reason. So v[3]
      // comes from field 6, the outcome, and v[5] from field 9, the plies of board A.
      const int at[] = {1, 2, 3, 6, 7, 9, 10, 11, 12, 13, 14};
      for (int k = 0; k < 11; ++k)
        if (!num(f[at[k]], v[k])) return false;
      // Outcome and ending are checked before the casts below, so that they name real enum values;
      // ENDINGS has to grow with the enum.
      if (v[3] < 0 || v[3] > 3 || v[4] < 0 || v[4] >= ENDINGS || v[1] < 1 || v[1] > 2) return false;
      r.pair = v[0];
      r.game = static_cast<int>(v[1]);
      r.attempt = static_cast<int>(v[2]);
      r.date = f[4];
      r.time = f[5];
      r.outcome = static_cast<Outcome>(v[3]);
      r.ending = static_cast<Ending>(v[4]);
      r.reason = f[8];
      r.plies = {static_cast<int>(v[5]), static_cast<int>(v[6])};
      r.base_ms = v[7];
      r.inc_ms = v[8];
      r.duration_ms = v[9];
      r.runner_cpu_us = v[10];
      head = true;
    } else if (f[0] == "opening" && f.size() == 4) {
      r.opening = f[1];
      r.fen = {f[2], f[3]};
    } else if (f[0] == "seat" && f.size() == 4 && seat < SEATS) {
      if (!num(f[1], v[0])) return false;
      r.engine_of_seat[seat] = static_cast<int>(v[0]);
      r.announced[seat] = f[3];
      // Seat lines carry no seat number: their order gives it. The increment therefore belongs in
      // the last use of seat, and a fifth seat line falls through to the refusal.
      r.names[seat++] = f[2];
    } else if (f[0] == "move" && (f.size() == 7 || f.size() == 10)) {
      MoveRecord m;
      for (int k = 0; k < 5; ++k)
        if (!num(f[1 + k], v[k])) return false;
      if (v[0] < 0 || v[0] > 1 || v[1] < 0 || v[1] > 1) return false;
      if (f.size() == 10) {
        long long e[3];
        for (int k = 0; k < 3; ++k)
          if (!num(f[7 + k], e[k])) return false;
        if (e[0] < 0 || e[0] > 1 || e[1] < INT32_MIN || e[1] > INT32_MAX || e[2] < 0 || e[2] > INT32_MAX) return false;
        m.eval = {true, e[0] == 1, static_cast<int32_t>(e[1]), static_cast<int>(e[2])};
      }
      m.board = static_cast<int>(v[0]);
      m.side = static_cast<int>(v[1]);
      m.number = static_cast<int>(v[2]);
      m.clock_ms = v[3];
      m.at_ms = v[4];
      m.san = f[6];
      r.moves.push_back(m);
    } else if (f[0] == "tell" && f.size() == 5) {
      for (int k = 0; k < 3; ++k)
        if (!num(f[1 + k], v[k])) return false;
      // The count of moves before the message becomes a size_t, where -1 would turn into a huge
      // number.
      if (v[0] < 0 || v[1] < 0 || v[1] >= SEATS) return false;
      r.tells.push_back({static_cast<size_t>(v[0]), static_cast<int>(v[1]), v[2], f[4]});
    } else if (f[0] == "relayed" && f.size() == SEATS + 1) {
      for (int k = 0; k < SEATS; ++k) {
        long long n;
        if (!num(f[1 + k], n) || n < 0 || n > INT32_MAX) return false;
        r.tells_relayed[k] = static_cast<int>(n);
      }
    } else if (f[0] == "relay") {
      for (size_t k = 1; k < f.size(); ++k) {
        long long us;
        if (!num(f[k], us) || us < 0 || us > INT32_MAX) return false;
        r.relay_us.push_back(static_cast<int32_t>(us));
      }
    } else if (f[0] == "pairing" && f.size() == 3) {
      if (!num(f[1], v[0]) || v[0] < 0) return false;
      r.pairing = static_cast<int>(v[0]);
      r.pairing_label = f[2];
    } else if (f[0] == "controls" && f.size() == 1 + SEATS) {
      for (int k = 0; k < SEATS; ++k) r.seat_control[k] = f[1 + k];
    } else if (f[0] == "final-fen" && f.size() == 3) {
      r.final_fen = {f[1], f[2]};
    } else if (f[0] == "final-clocks" && f.size() == 1 + SEATS) {
      for (int k = 0; k < SEATS; ++k) {
        if (!num(f[1 + k], v[0])) return false;
        r.final_clock_ms[k] = v[0];
      }
    } else if (f[0] == "end") {
      end = true;
    } else {
      return false;
    }
  }
  // The game line, four seats and the end mark are required, so a text cut off before its end is
  // refused. Other kinds of line may be absent, and their fields then keep the values r came with.
  return head && end && seat == SEATS;
}

}  // namespace quarlo::match
