// Files the runner and book-lines cannot read or write: each is named with
// the reason and ends the program with a failure, before the first game
// where that can be known, and at once where it shows only later.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "support/match_support.h"

using namespace quarlo::match;
using namespace quarlo::match::testing;

namespace {

const std::string BOOK_LINES = std::string(QUARLO_BUILD_DIR) + "/book-lines";
const char* const RESIGN = "resign-on-go 1 0\n";  // every game ends at its first "go"

struct FileCase {
  const char* name;
  std::vector<std::string> args;  // after the match's own; {DIR} is a directory, {TMP} the test's directory
  int status;
  const char* expect;
  bool one_game = true;  // nothing after the fault (two workers may both be playing when it comes)
};

std::string filled(std::string s, const TempDir& tmp) {
  for (const auto& [key, value] : {std::pair<std::string, std::string>{"{DIR}", tmp / "adir"}, {"{TMP}", tmp.path()}})
    for (size_t at; (at = s.find(key)) != std::string::npos;) s.replace(at, key.size(), value);
  return s;
}

TEST(Files, EveryFileThatCannotBeReadOrWrittenIsNamed) {
  const FileCase cases[] = {
      {"check-pgn missing", {"--check-pgn", "{TMP}/none.pgn"}, 1, "cannot read {TMP}/none.pgn: No such file or directory"},
      {"check-pgn directory", {"--check-pgn", "{DIR}"}, 1, "cannot read {DIR}: it is a directory"},
      {"from-pgn directory", {"--html", "{TMP}/r.html", "--from-pgn", "{DIR}"}, 1, "cannot read {DIR}: it is a directory"},
      {"from-pgn missing", {"--html", "{TMP}/r.html", "--from-pgn", "{TMP}/none.pgn"}, 1, "cannot read {TMP}/none.pgn"},
      {"from-pgn to a device", {"--html", "/dev/full", "--from-pgn", "{TMP}/none.pgn"}, 1,
       "cannot write /dev/full: it is not a plain file"},
      {"report on a device", {"--html", "/dev/full"}, 1, "cannot write /dev/full: it is not a plain file"},
      {"report a directory", {"--html", "{DIR}"}, 1, "cannot write {DIR}: it is a directory"},
      {"pgn on a device", {"--pgn", "/dev/full"}, 1, "cannot write /dev/full: it is not a plain file"},
      {"pgn a directory", {"--pgn", "{DIR}"}, 1, "cannot write {DIR}: it is a directory"},
      {"results a directory", {"--results", "{DIR}"}, 1, "cannot write {DIR}: it is a directory"},
      {"results nowhere", {"--results", "{TMP}/no/r.json"}, 1,
       "cannot write {TMP}/no/r.json: No such file or directory (the directory {TMP}/no)"},
      {"epd a directory", {"--epdout", "{DIR}"}, 1, "cannot write {DIR}: it is a directory"},
      {"log a directory", {"--log", "{DIR}"}, 1, "cannot write {DIR}: it is a directory"},
      {"openings a directory", {"--openings", "{DIR}"}, 1, "cannot read the openings file {DIR}: it is a directory"},
      {"engines file a directory", {"--engines", "{DIR}", "--check-engine", "conf=x"}, 2,
       "--engines: cannot read {DIR}: it is a directory"},
      // Known only at the first write: the match stops there.
      {"results on a full disk", {"--results", "/dev/full"}, 1, "cannot write /dev/full: No space left on device"},
      {"positions on a full disk", {"--epdout", "/dev/full"}, 1, "cannot write /dev/full: No space left on device"},
      {"log on a full disk", {"--log", "/dev/full"}, 1, "cannot write /dev/full: No space left on device"},
      {"log on a full disk, two workers", {"--log", "/dev/full", "--concurrency", "2"}, 1,
       "cannot write /dev/full: No space left on device", false},
  };
  for (const FileCase& c : cases) {
    FakeMatch m({RESIGN, RESIGN, RESIGN, RESIGN});
    std::filesystem::create_directory(m.tmp / "adir");
    std::vector<std::string> args = {"--games", "2"};
    for (const std::string& a : c.args) args.push_back(filled(a, m.tmp));
    const RunResult r = m.run(args);
    EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.output;
    EXPECT_NE(r.output.find(filled(c.expect, m.tmp)), std::string::npos) << c.name << "\n" << r.output;
    if (c.one_game) {
      EXPECT_EQ(r.output.find("Game 1.2"), std::string::npos) << c.name << ": no game after the fault\n" << r.output;
    }
  }
  for (const char* mode : {"trim", "one-board", "variety", "opening-book"}) {
    TempDir tmp;
    const RunResult r = run_program({BOOK_LINES, mode, tmp.path()}, tmp.path());
    EXPECT_EQ(r.status, 1) << mode << "\n" << r.output;
    EXPECT_NE(r.output.find("book-lines: cannot read " + tmp.path() + ": it is a directory"), std::string::npos)
        << mode << "\n" << r.output;
  }
}

// A results file without write permission, to a user who is not root (root
// may write any file: the test drops to "nobody" when it runs as root).
TEST(Files, AResultsFileWithoutWritePermission) {
  FakeMatch m({RESIGN, RESIGN, RESIGN, RESIGN});
  write_file(m.tmp / "r.json", "");
  chmod((m.tmp / "r.json").c_str(), 0444);
  chmod(m.tmp.path().c_str(), 0777);
  std::vector<std::string> argv = m.argv({"--games", "2", "--results", m.tmp / "r.json"});
  if (geteuid() == 0) {
    if (access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "running as root without setpriv to drop to nobody";
    argv.insert(argv.begin(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
  }
  const RunResult r = run_program(argv, m.tmp.path());
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("cannot write " + (m.tmp / "r.json") + ": Permission denied"), std::string::npos)
      << r.output;
}

// A PGN that stops taking bytes part of the way (a file size limit here,
// a full disk elsewhere): the match stops at that game with its state as
// it was, and a resume plays the rest.
TEST(Files, AMatchWhosePgnCannotBeWrittenStopsAndResumes) {
  FakeMatch m({RESIGN, RESIGN, RESIGN, RESIGN});
  std::vector<std::string> limited = {"/bin/sh", "-c", "trap '' XFSZ; exec prlimit --fsize=1024 -- \"$@\"", "sh"};
  const std::vector<std::string> match = m.argv({"--games", "8", "--tc", "0:05"});
  limited.insert(limited.end(), match.begin(), match.end());
  const RunResult cut = run_program(limited, m.tmp.path());
  EXPECT_EQ(cut.status, 1) << cut.output;
  EXPECT_NE(cut.output.find("cannot write " + (m.tmp / "match.pgn") + ": File too large"), std::string::npos)
      << cut.output;

  const RunResult resumed = m.run({"--games", "8", "--tc", "0:05", "--resume"});
  ASSERT_EQ(resumed.status, 0) << resumed.output;
  const std::vector<PgnGame> games = m.pgn();
  ASSERT_EQ(games.size(), 8u);
  for (size_t g = 0; g < games.size(); ++g)
    EXPECT_EQ(games[g].tags.at("Round"), std::to_string(g / 2 + 1) + "." + std::to_string(g % 2 + 1));
}

}  // namespace
