// A report opened in headless Chromium and read back from the DOM it dumps,
// beside the runner's own replay of the same moment.
#pragma once
#include <unistd.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "support/match_support.h"

namespace quarlo::report::testing {

using match::testing::RunResult;
using match::testing::TempDir;

// Runs Chromium on a page address with a fresh profile. The whole output
// (the dumped DOM, then Chromium's own messages) comes back.
inline RunResult run_chromium(const std::vector<std::string>& extra, const std::string& url) {
  // The profile's directory is also where Chromium's messages go.
  TempDir profile;
  std::vector<std::string> argv = {"chromium", "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                                   "--disable-background-networking", "--disable-component-update", "--disable-sync",
                                   "--user-data-dir=" + profile.path()};
  // Chromium's sandbox refuses to start as root.
  if (geteuid() == 0) argv.push_back("--no-sandbox");
  for (const std::string& e : extra) argv.push_back(e);
  argv.push_back(url);
  return match::testing::run_program(argv, profile.path(), 120000);
}

// The DOM after the page's script ran at file://path#fragment.
inline std::string dump_dom(const std::string& path, const std::string& fragment) {
  RunResult r = run_chromium({"--virtual-time-budget=5000", "--dump-dom"}, "file://" + path + "#" + fragment);
  const size_t end = r.output.find("</html>");
  return end == std::string::npos ? "no page: " + r.output : r.output.substr(0, end + 7);
}

// What a moment of a game shows: every square (A:e4 -> "P", "" when
// empty), every pocket (A:white:N -> "2") and every clock (WhiteA -> "117.900").
struct Moment {
  std::map<std::string, std::string> squares, pockets, clocks;
};

// The attributes of every element of the dumped DOM that carries `key`.
inline std::vector<std::map<std::string, std::string>> elements_with(const std::string& dom, const std::string& key) {
  std::vector<std::map<std::string, std::string>> out;
  static const std::regex tag("<[a-z]+ ([^>]*)>");
  static const std::regex attr("([a-z0-9-]+)=\"([^\"]*)\"");
  for (auto t = std::sregex_iterator(dom.begin(), dom.end(), tag); t != std::sregex_iterator(); ++t) {
    const std::string body = (*t)[1];
    if (body.find(key + "=\"") == std::string::npos) continue;
    std::map<std::string, std::string> attrs;
    for (auto a = std::sregex_iterator(body.begin(), body.end(), attr); a != std::sregex_iterator(); ++a)
      attrs[(*a)[1]] = (*a)[2];
    if (attrs.count(key)) out.push_back(attrs);
  }
  return out;
}

inline Moment moment_of_dom(const std::string& dom) {
  Moment m;
  for (auto& e : elements_with(dom, "data-square")) m.squares[e["data-square"]] = e["data-piece"];
  for (auto& e : elements_with(dom, "data-pocket")) m.pockets[e["data-pocket"]] = e["data-count"];
  for (auto& e : elements_with(dom, "data-clock")) m.clocks[e["data-clock"]] = e["data-value"];
  return m;
}

// The same from the output of --replay: "A: FEN", "B: FEN", four clock lines.
inline Moment moment_of_replay(const std::string& text) {
  Moment m;
  for (const std::string& line : match::testing::lines_of(text)) {
    if (line.size() > 3 && (line[0] == 'A' || line[0] == 'B') && line[1] == ':') {
      const std::string board(1, line[0]);
      const std::string fen = line.substr(3);
      const size_t open = fen.find('['), close = fen.find(']');
      int rank = 8, file = 0;
      for (size_t i = 0; i < open; ++i) {
        const char c = fen[i];
        if (c == '/') {
          --rank;
          file = 0;
        } else if (c >= '1' && c <= '8') {
          for (int k = 0; k < c - '0'; ++k, ++file) m.squares[board + ":" + char('a' + file) + char('0' + rank)] = "";
        } else if (c == '~') {
          m.squares[board + ":" + char('a' + file - 1) + char('0' + rank)] += "~";
        } else {
          m.squares[board + ":" + char('a' + file) + char('0' + rank)] = std::string(1, c);
          ++file;
        }
      }
      for (const char* kind : {"P", "N", "B", "R", "Q"}) {
        m.pockets[board + ":white:" + kind] = "0";
        m.pockets[board + ":black:" + kind] = "0";
      }
      for (size_t i = open + 1; i < close; ++i) {
        const char c = fen[i];
        const bool white = c >= 'A' && c <= 'Z';
        std::string& n = m.pockets[board + (white ? ":white:" : ":black:") + char(white ? c : c - 'a' + 'A')];
        n = std::to_string(std::stoi(n) + 1);
      }
    } else {
      const size_t space = line.find(' ');
      const std::string seat = line.substr(0, space);
      if (seat == "WhiteA" || seat == "BlackA" || seat == "WhiteB" || seat == "BlackB")
        m.clocks[seat] = line.substr(space + 1);
    }
  }
  return m;
}

}  // namespace quarlo::report::testing
