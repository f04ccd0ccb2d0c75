// The match report: games read from bughouse PGN in other writers' styles,
// replayed on the referee's boards, written as one page that a real browser
// draws exactly as the runner's own replay says.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <regex>

#include "browser.h"
#include "game/bughouse.h"
#include "report/match_report.h"
#include "report/replay.h"
#include "report/report.h"

using namespace quarlo;
using namespace quarlo::report;
using namespace quarlo::report::testing;
using match::testing::read_file;
using match::testing::run_program;
using match::testing::write_file;

namespace {

const std::string FIXTURE = std::string(QUARLO_TEST_DIR) + "/report/fixtures/hand_written.pgn";

std::vector<PgnGame> tolerant_pgn(const std::string& text, std::vector<std::string>& errors) {
  return match::read_pgn(text, errors, match::PgnStrictness::tolerant);
}

PgnGame only_game(const std::string& text) {
  std::vector<std::string> errors;
  std::vector<PgnGame> games = tolerant_pgn(text, errors);
  EXPECT_TRUE(errors.empty()) << errors.front();
  EXPECT_EQ(games.size(), 1u);
  return games.empty() ? PgnGame{} : games[0];
}

TEST(ReportPgn, ReadsClocksCommentsAndPartnerTalkInEveryStyle) {
  const PgnGame g = only_game(
      "[WhiteA \"a \\\"q\\\"\"]\n[Result \"*\"]\n; a line comment\n"
      "1A. e4{119.5} 1a. e5 { 118.25 } 1B.d4 {[%clk 0:01:57.5] thinking} 1b. d5 $1\n"
      "{ptell BlackB 117.3: sit} {a free comment} 2A. Nf3 (2A. Nc3 {no}) {ptell Somebody 1: x} *");
  EXPECT_EQ(g.tag("WhiteA"), "a \"q\"");
  EXPECT_EQ(g.tag("Termination"), "");
  ASSERT_EQ(g.moves.size(), 5u);
  const struct { int board, side, number; const char* san; int64_t clock; } want[] = {
      {0, 0, 1, "e4", 119500}, {0, 1, 1, "e5", 118250}, {1, 0, 1, "d4", 117500}, {1, 1, 1, "d5", -1}, {0, 0, 2, "Nf3", -1}};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(g.moves[i].board, want[i].board) << i;
    EXPECT_EQ(g.moves[i].side, want[i].side) << i;
    EXPECT_EQ(g.moves[i].number, want[i].number) << i;
    EXPECT_EQ(g.moves[i].san, want[i].san) << i;
    EXPECT_EQ(g.moves[i].clock_ms, want[i].clock) << i;
  }
  ASSERT_EQ(g.notes.size(), 4u);
  EXPECT_EQ(g.notes[0].after, 3u);  // what followed the clock of 1B.
  EXPECT_EQ(g.notes[0].text, "thinking");
  EXPECT_GE(g.notes[1].seat, 0);
  EXPECT_EQ(g.notes[1].after, 4u);
  EXPECT_STREQ(match::SEAT_NAME[g.notes[1].seat], "BlackB");
  EXPECT_EQ(g.notes[1].clock_ms, 117300);
  EXPECT_EQ(g.notes[1].text, "sit");
  EXPECT_EQ(g.notes[2].text, "a free comment");
  // Talk from no seat is an ordinary comment.
  EXPECT_LT(g.notes[3].seat, 0);
  EXPECT_EQ(g.notes[3].after, 5u);
  EXPECT_EQ(g.closing_comment(), "ptell Somebody 1: x");
}

// A game stops at its first fault, named by line and column; the next
// game is read as usual.
TEST(ReportPgn, NamesWhereItCannotReadAndKeepsTheRest) {
  std::vector<std::string> errors;
  const std::vector<PgnGame> games = tolerant_pgn(
      "[WhiteA \"x\"]\n1A. e4 {1.5} 1. e5 1A. e4\n[WhiteA \"y\"]\n1A. d4 1a. d5 1B. e4\n[WhiteA \"z\"]\n"
      "1A. d4 {unclosed",
      errors);
  ASSERT_EQ(games.size(), 3u);
  const std::vector<std::string> want = {"game 1, line 2, column 14: move 1. without a board",
                                         "game 2, line 5, column 1: move text without a result",
                                         "game 3, line 6, column 8: unterminated comment"};
  ASSERT_EQ(errors.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(errors[i].rfind(want[i], 0), 0u) << errors[i];
  EXPECT_EQ(games[0].moves.size(), 1u);
  EXPECT_EQ(games[1].tag("WhiteA"), "y");
  EXPECT_EQ(games[1].moves.size(), 3u);
  ASSERT_EQ(games[1].at.size(), 3u);
  EXPECT_EQ(games[1].at[2].line, 4);
  EXPECT_EQ(games[1].at[2].column, 19);
}

// A match between the teams "Ann + Dee" and "Bob + Cy", game by game: the
// first team's score in the pair's two games; the seats change within a pair.
std::vector<PgnGame> paired_games(const std::vector<std::pair<double, double>>& pairs, bool numbered_by_runner) {
  std::vector<PgnGame> games;
  int round = 0;
  for (size_t p = 0; p < pairs.size(); ++p) {
    for (int k = 0; k < 2; ++k) {
      const double score = k == 0 ? pairs[p].first : pairs[p].second;
      const bool first_is_team1 = k == 0;
      PgnGame g;
      ++round;
      g.tags = {{"Round", numbered_by_runner ? std::to_string(round) : std::to_string(p + 1) + "." + std::to_string(k + 1)},
                {"Site", numbered_by_runner ? "bughouse-match" : "club"},
                {"WhiteA", first_is_team1 ? "Ann" : "Bob"}, {"BlackB", first_is_team1 ? "Dee" : "Cy"},
                {"BlackA", first_is_team1 ? "Bob" : "Ann"}, {"WhiteB", first_is_team1 ? "Cy" : "Dee"},
                {"Termination", score == 0.5 ? "move limit" : "checkmate"}};
      g.result = score == 0.5 ? "1/2-1/2" : ((score == 1) == first_is_team1 ? "1-0" : "0-1");
      games.push_back(g);
    }
  }
  return games;
}

// The arguments count pairs by their total, from 0 to 2 points. The middle class is built from two
// draws only, and a mixed pair has its draw first.
std::vector<std::pair<double, double>> pentanomial(int ll, int ld, int dd, int wd, int ww) {
  std::vector<std::pair<double, double>> out;
  for (int i = 0; i < ll; ++i) out.push_back({0, 0});
  for (int i = 0; i < ld; ++i) out.push_back({0.5, 0});
  for (int i = 0; i < dd; ++i) out.push_back({0.5, 0.5});
  for (int i = 0; i < wd; ++i) out.push_back({0.5, 1});
  for (int i = 0; i < ww; ++i) out.push_back({1, 1});
  return out;
}

TEST(ReportSummary, ScoresTheTeamsAndThePairsWhicheverSeatsTheyHad) {
  const struct {
    std::vector<std::pair<double, double>> pairs;
    bool by_runner;
    const char* score;
    const char* penta;
    const char* elo;
    const char* los;
  } cases[] = {
      {pentanomial(1, 2, 4, 6, 3), false, "Ann + Dee 20.0 - 12.0 Bob + Cy", "1, 2, 4, 6, 3 (16 pairs)",
       "+88.7 (95%: -8.3 to +202.1)", "96.3%"},
      {pentanomial(0, 2, 6, 2, 0), true, "Ann + Dee 10.0 - 10.0 Bob + Cy", "0, 2, 6, 2, 0 (10 pairs)",
       "0.0 (95%: -69.0 to +69.0)", "50.0%"},
      {pentanomial(0, 0, 0, 0, 2), false, "Ann + Dee 4.0 - 0.0 Bob + Cy", "0, 0, 0, 0, 2 (2 pairs)",
       "+inf (no interval yet: every pair scored the same)", "100.0%"},
  };
  for (const auto& c : cases) {
    const std::vector<PgnGame> games = paired_games(c.pairs, c.by_runner);
    PageSummary s;
    tally_games(games, teams_from_names(games, s), s);
    EXPECT_EQ(s.score, c.score);
    std::map<std::string, std::string> stats(s.stats.begin(), s.stats.end());
    EXPECT_EQ(stats["Pairs: LL, LD, DD+WL, WD, WW"], c.penta) << c.score;
    EXPECT_EQ(stats["Elo of Ann + Dee"], c.elo) << c.score;
    EXPECT_EQ(stats["Likelihood of superiority"], c.los) << c.score;
  }
  // Games in the order they ended: the first team is still team 1 of a
  // pair's first game.
  {
    std::vector<PgnGame> games = paired_games(pentanomial(0, 0, 0, 1, 1), false);
    std::swap(games[0], games[1]);
    PageSummary s;
    tally_games(games, teams_from_names(games, s), s);
    EXPECT_EQ(s.score, "Ann + Dee 3.5 - 0.5 Bob + Cy");
  }
  // Four engines of one name: the pairs' Round tags tell the teams apart.
  {
    std::vector<PgnGame> games = paired_games(pentanomial(0, 0, 0, 1, 1), false);
    for (PgnGame& g : games)
      for (auto& [key, value] : g.tags) {
        if (key == "Site") value = "bughouse-match";
        if (key.rfind("White", 0) == 0 || key.rfind("Black", 0) == 0) value = "Quarlo";
      }
    PageSummary s;
    tally_games(games, teams_from_names(games, s), s);
    EXPECT_EQ(s.score, "Engines 1+2 3.5 - 0.5 Engines 3+4");
  }
  // A game without a result leaves its pair out; the endings are counted by team.
  std::vector<PgnGame> games = paired_games(pentanomial(0, 0, 0, 1, 1), false);
  games[3].result = "*";
  games[3].tags.erase("Termination");
  PageSummary s;
  s.sprt.on = true;
  tally_games(games, teams_from_names(games, s), s);
  std::map<std::string, std::string> stats(s.stats.begin(), s.stats.end());
  EXPECT_EQ(stats["Ann + Dee: won, drawn, lost"], "2 won, 1 drawn, 0 lost (83.3%); 1 without a result");
  EXPECT_EQ(stats["Pairs: LL, LD, DD+WL, WD, WW"], "0, 0, 0, 1, 0 (1 pair)");
  // One pair scoring 3/4 is a little evidence for elo1.
  EXPECT_EQ(stats["SPRT"], "LLR 0.029 (-2.944, 2.944), elo0 0.0, elo1 +5.0: going on");
  // In the order they first happened.
  const std::vector<std::vector<std::string>> endings = {{"move limit", "0", "0", "1", "0"},
                                                         {"checkmate", "2", "0", "0", "0"},
                                                         {"not given", "0", "0", "0", "1"}};
  EXPECT_EQ(s.endings, endings);
}

// Whatever a file holds, reading and replaying it never goes wrong: every
// cut of the hand-written game, and the game with each byte turned into
// each character that means something to the reader.
TEST(ReportPgn, EveryCutAndChangeOfAGameReadsWithoutHarm) {
  match::position_code_init();
  const std::string text = read_file(FIXTURE);
  auto read_all = [](const std::string& t) {
    std::vector<std::string> errors;
    Report report;
    for (const PgnGame& g : tolerant_pgn(t, errors)) report.add_game(g);
    return report.html(PageSummary{}).size();
  };
  for (size_t n = 0; n <= text.size(); ++n) EXPECT_GT(read_all(text.substr(0, n)), 0u);
  for (size_t i = 0; i < text.size(); i += 3)
    for (char c : {'{', '}', '[', ']', '(', ')', '"', '\\', ';', '%', '.', '|', '\0'}) {
      std::string t = text;
      t[i] = c;
      EXPECT_GT(read_all(t), 0u);
    }
}

std::string replay_at(size_t ply) {
  match::position_code_init();
  std::vector<std::string> errors;
  const std::vector<PgnGame> games = tolerant_pgn(read_file(FIXTURE), errors);
  std::string out, error;
  EXPECT_TRUE(replay_text(games.at(0), ply, out, error)) << error;
  return out;
}

// The hand-written game: drops, a promotion with capture, the promoted
// queen taken (it goes over as a pawn), the last move on board B.
TEST(ReportReplay, HandWrittenGameAtItsMoments) {
  // A ply counts moves of both boards in file order, so one board can stand still while the other
  // moves on. At ply 9 the knight taken on A's g8 is in Black's hand on B, because the capturer's
  // partner plays the other colour. At ply 10 the queen marked ~ is taken and B gains a P, and
  // Black on A loses the right to castle on the king side with the rook gone from h8.
  const struct { size_t ply; const char* text; } cases[] = {
      {0, "A: rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[] w KQkq - 0 1\n"
          "B: rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[] w KQkq - 0 1\n"
          "WhiteA 120.000\nBlackA 120.000\nWhiteB 120.000\nBlackB 120.000\n"},
      {6, "A: rnbqkbnr/ppppppp1/8/7p/4P3/8/PPPP1PPP/RNBQKBNR[Pp] w KQkq h6 0 2\n"
          "B: rnb1kbnr/ppp1pppp/8/3q4/8/8/PPPP1PPP/RNBQKBNR[] w KQkq - 0 3\n"
          "WhiteA 119.500\nBlackA 119.000\nWhiteB 119.200\nBlackB 118.900\n"},
      {9, "A: r1bqkbQ~r/ppppppp1/2n5/7p/4P3/8/PPPP1PPP/RNBQKBNR[p] b KQkq - 0 3\n"
          "B: rnb1kbnr/ppp1pppp/8/3q4/8/8/PPPP1PPP/RNBQKBNR[n] w KQkq - 0 3\n"
          "WhiteA 115.000\nBlackA 118.100\nWhiteB 119.200\nBlackB 118.900\n"},
      {10, "A: r1bqkbr1/ppppppp1/2n5/7p/4P3/8/PPPP1PPP/RNBQKBNR[p] w KQq - 0 4\n"
           "B: rnb1kbnr/ppp1pppp/8/3q4/8/8/PPPP1PPP/RNBQKBNR[Pn] w KQkq - 0 3\n"
           "WhiteA 115.000\nBlackA 116.400\nWhiteB 119.200\nBlackB 118.900\n"},
      {13, "A: r1bqkbr1/ppppppp1/2n5/7p/4P3/8/PPPP1PPP/RNBQKBNR[pn] w KQq - 0 4\n"
           "B: rnb1kbnr/ppp1pppp/8/3q4/8/2N2N2/PPPP1PPP/R1BQKB1R[P] b KQkq - 0 4\n"
           "WhiteA 115.000\nBlackA 116.400\nWhiteB 116.100\nBlackB 112.500\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(replay_at(c.ply), c.text) << "ply " << c.ply;
}

// A game set up from FEN with hands: the promoted queen taken goes over as a pawn.
TEST(ReportReplay, GameFromASetUpPosition) {
  match::position_code_init();
  const PgnGame g = only_game(
      "[SetUp \"1\"]\n[FEN \"q~3k3/8/8/8/8/8/8/R3K3[N] w Q - 0 20 | 4k3/8/8/8/8/8/8/4K3[] b - - 0 7\"]\n"
      "20A. Rxa8+ {60.5} *\n");
  std::string out, error;
  ASSERT_TRUE(replay_text(g, 0, out, error)) << error;
  EXPECT_EQ(out, "A: q~3k3/8/8/8/8/8/8/R3K3[N] w Q - 0 20\nB: 4k3/8/8/8/8/8/8/4K3[] b - - 0 7\n"
                 "WhiteA -\nBlackA -\nWhiteB -\nBlackB -\n");
  ASSERT_TRUE(replay_text(g, 1, out, error)) << error;
  EXPECT_EQ(out, "A: R3k3/8/8/8/8/8/8/4K3[N] b - - 0 20\nB: 4k3/8/8/8/8/8/8/4K3[p] b - - 0 7\n"
                 "WhiteA 60.500\nBlackA -\nWhiteB -\nBlackB -\n");
}

TEST(ReportReplay, CommandNamesWhatIsNotThere) {
  TempDir tmp;
  write_file(tmp / "bad.pgn", "[WhiteA \"x\"]\n1A. e4 1a. e5 2A. Qxf7 *\n");
  // Exit status 1 means the request was understood but the file, game or ply is not there or
  // cannot be played; 2 means the command line is incomplete. Games count from 1, plies from 0,
  // where 0 is the start.
  const struct { std::vector<std::string> args; int status; const char* says; } cases[] = {
      {{FIXTURE, "1", "13"}, 0, "B: rnb1kbnr/ppp1pppp/8/3q4/8/2N2N2/PPPP1PPP/R1BQKB1R[P] b KQkq - 0 4"},
      {{FIXTURE, "2", "0"}, 1, "game 2 is not in"},
      {{FIXTURE, "0", "0"}, 1, "game 0 is not in"},
      {{FIXTURE, "1", "14"}, 1, "ply 14 is past the end (the game has 13 plies)"},
      {{FIXTURE, "1", "-1"}, 1, "ply -1 is no number"},
      {{tmp / "bad.pgn", "1", "3"}, 1, "move 3 (2A. Qxf7): illegal"},
      {{tmp / "none.pgn", "1", "0"}, 1, "cannot read"},
      {{FIXTURE, "1"}, 2, "--replay needs a PGN file, a game number and a ply"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv = {MATCH_BINARY, "--replay"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const RunResult r = run_program(argv, tmp.path());
    EXPECT_EQ(r.status, c.status) << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
  }
  // A bad move ends the replay there; the page keeps the game up to it.
  const RunResult r = run_program({MATCH_BINARY, "--replay", tmp / "bad.pgn", "1", "2"}, tmp.path());
  // Ply 2 is the last one before the illegal move, so replaying up to it succeeds, whereas ply 3
  // above fails.
  EXPECT_EQ(r.status, 0) << r.output;
  const RunResult page = run_program({MATCH_BINARY, "--html", tmp / "bad.html", "--from-pgn", tmp / "bad.pgn"}, tmp.path());
  EXPECT_EQ(page.status, 0) << page.output;
  // The page is still written with status 0. It carries the error with the place of the move in
  // the PGN, column 19 being where Qxf7 begins.
  EXPECT_NE(read_file(tmp / "bad.html").find("\"error\":\"line 2, column 19: move 3 (2A. Qxf7): illegal"), std::string::npos);
}

TEST(ReportPage, IsSelfContainedAndTextFromOutsideIsNeverMarkup) {
  TempDir tmp;
  const RunResult r = run_program({MATCH_BINARY, "--html", tmp / "r.html", "--from-pgn", FIXTURE}, tmp.path());
  ASSERT_EQ(r.status, 0) << r.output;
  const std::string page = read_file(tmp / "r.html");
  // The policy forbids every load except inline style, inline script and data: images, so the page
  // has to carry all it needs.
  EXPECT_NE(page.find("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src "
                      "'unsafe-inline'; script-src 'unsafe-inline'; img-src data:\">"),
            std::string::npos);
  // The data and the page's own script are the only script elements, and
  // nothing is loaded from elsewhere.
  size_t scripts = 0;
  for (size_t at = page.find("<script"); at != std::string::npos; at = page.find("<script", at + 1)) ++scripts;
  EXPECT_EQ(scripts, 2u);
  std::string bare = page;
  const std::string svg_namespace = "http://www.w3.org/2000/svg";
  // The SVG namespace is only an identifier and is never fetched, but it would match "http:"
  // below, so it is cut out of a copy first. The search starts again after each cut until none is
  // left.
  for (size_t at; (at = bare.find(svg_namespace)) != std::string::npos;) bare.erase(at, svg_namespace.size());
  for (const char* outside : {"http:", "https:", "src=", "@import", "url("})
    EXPECT_EQ(bare.find(outside), std::string::npos) << outside;
  // The names stand inside a script element as data; a raw closing tag among them would end that
  // element early and turn the rest into markup.
  EXPECT_EQ(page.find("</script>alert"), std::string::npos);
  // Drawn in a browser, the names and the partner's message are text.
  const std::string dom = dump_dom(tmp / "r.html", "game=1&ply=9");
  // The dump writes text nodes with &lt; and &amp;, so finding the escaped form proves that the
  // browser holds these names as text and not as elements.
  EXPECT_NE(dom.find("&lt;script&gt;alert('name')&lt;/script&gt;"), std::string::npos) << dom;
  EXPECT_NE(dom.find("&lt;script&gt;alert('ptell')&lt;/script&gt; sit"), std::string::npos);
  EXPECT_NE(dom.find("Dee &amp; co"), std::string::npos);
  EXPECT_EQ(dom.find("<script>alert"), std::string::npos);
}

TEST(ReportPage, WriteReplacesTheFileWhole) {
  TempDir tmp;
  write_file(tmp / "r.html", "old");
  std::string error;
  EXPECT_TRUE(write_file_atomic(tmp / "r.html", "new page", error)) << error;
  EXPECT_EQ(read_file(tmp / "r.html"), "new page");
  // A count of one also shows that the write went through to the target's own name and left
  // nothing else in the directory.
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(tmp.path())) files += e.is_regular_file();
  EXPECT_EQ(files, 1u);  // no temporary file left beside it
  // With the directory missing the function returns false, and the message names the full path.
  EXPECT_FALSE(write_file_atomic(tmp / "no/such/dir/r.html", "x", error));
  EXPECT_NE(error.find("cannot write " + tmp / "no/such/dir/r.html"), std::string::npos) << error;
}

TEST(ReportPage, RunnerRefusesAReportItCannotWrite) {
  TempDir tmp;
  // says is a std::string here because the expected messages are put together from the temporary
  // path; a plain pointer would outlive its text.
  const struct { std::vector<std::string> args; int status; std::string says; } cases[] = {
      {{"--games", "1", "--html", tmp / "no/dir/r.html", "--pgn", tmp / "m.pgn", "--dir", tmp / "e"}, 1,
       "bughouse-match: cannot write " + tmp / "no/dir/r.html"},
      {{"--from-pgn", FIXTURE}, 2, "--from-pgn needs --html FILE"},
      {{"--html", tmp / "r.html", "--from-pgn", tmp / "none.pgn"}, 1, "cannot read " + tmp / "none.pgn"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv = {MATCH_BINARY};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const RunResult r = run_program(argv, tmp.path());
    EXPECT_EQ(r.status, c.status) << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
  }
  // The last case names this file as its output, and a PGN that cannot be read must not leave a
  // page behind.
  EXPECT_FALSE(std::filesystem::exists(tmp / "r.html"));
}

// A file whose second game cannot be read: the page says where it stops
// and the command fails, rather than passing off the first game as the file.
TEST(ReportPage, StopsAtABadGameAndSaysSo) {
  TempDir tmp;
  const std::string good = "[Result \"1-0\"]\n[Event \"e\"]\n\n1A. e4 1a. e5 1-0\n\n";
  write_file(tmp / "bad.pgn", good + "[Event \"e\"]\n\n1A. e4 {never closed\n\n" + good);
  const RunResult r = run_program({MATCH_BINARY, "--html", tmp / "r.html", "--from-pgn", tmp / "bad.pgn"}, tmp.path());
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("game 2, line 8, column 8: unterminated comment"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("the report stops at that game: 1 of 2 games shown"), std::string::npos) << r.output;
  const std::string page = read_file(tmp / "r.html");
  EXPECT_NE(page.find("the report stops there: it shows the 1 games before it, of 2 in the file"), std::string::npos);
  EXPECT_EQ(page.find("{\"n\":2,"), std::string::npos);
  EXPECT_NE(page.find("\"tags\":[[\"Result\",\"1-0\"],[\"Event\",\"e\"]]"), std::string::npos);  // in the file's order
}

// Stopped by a signal while it writes, the report leaves no new file
// beside its target.
TEST(ReportPage, StoppedWhileWritingLeavesNoNewFile) {
  TempDir tmp;
  std::string text;
  for (int n = 1; text.size() < (8u << 20); ++n)
    text += "[Event \"e\"]\n[Round \"" + std::to_string(n) + "\"]\n\n1A. e4 1a. e5 2A. Nf3 {1.5} *\n\n";
  write_file(tmp / "many.pgn", text);
  match::Child child;
  std::string error;
  ASSERT_TRUE(match::spawn_child({MATCH_BINARY, "--html", tmp / "r.html", "--from-pgn", tmp / "many.pgn"}, tmp.path(),
                                 tmp / "err.txt", child, error))
      << error;
  auto new_files = [&] {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(tmp.path()))
      if (e.path().filename().string().rfind("r.html.", 0) == 0) out.push_back(e.path());
    return out;
  };
  const int64_t give_up = match::now_ms() + 60000;
  while (new_files().empty() && !match::reap_child(child, false) && match::now_ms() < give_up) usleep(1000);
  ASSERT_FALSE(child.reaped) << "it ended before its page was begun";
  ASSERT_FALSE(new_files().empty());
  kill(child.pid, SIGTERM);
  ASSERT_TRUE(match::reap_child_within(child, 60000));
  EXPECT_TRUE(WIFSIGNALED(child.status) && WTERMSIG(child.status) == SIGTERM) << child.status;
  EXPECT_TRUE(new_files().empty());
  EXPECT_FALSE(std::filesystem::exists(tmp / "r.html"));
}

// A move that cannot be played ends the shown game there: the list says
// where and why, and the game's closing comment, which belongs to moves
// after it, is not shown.
TEST(ReportBrowser, GameCutAtABadMoveShowsWhereItStops) {
  TempDir tmp;
  write_file(tmp / "cut.pgn",
             "[Event \"e\"]\n[WhiteA \"A\"]\n[BlackA \"B\"]\n[WhiteB \"C\"]\n[BlackB \"D\"]\n[Result \"0-1\"]\n"
             "[Termination \"resignation\"]\n\n1A. e4 1a. e5 2A. Ke3 2a. Nc6 {WhiteB resigns} 0-1\n\n");
  const RunResult r = run_program({MATCH_BINARY, "--html", tmp / "r.html", "--from-pgn", tmp / "cut.pgn"}, tmp.path());
  ASSERT_EQ(r.status, 0) << r.output;
  const std::string dom = dump_dom(tmp / "r.html", "game=1&ply=2");
  EXPECT_EQ(dom.find("WhiteB resigns"), std::string::npos) << dom;
  EXPECT_NE(dom.find("<span class=\"mv stop\">stops</span><span class=\"ev\"></span><div class=\"notes\">line 9, column "
                     "19: move 3 (2A. Ke3): illegal"),
            std::string::npos)
      << dom;
}

// Engines of long names, each given with name=: the PGN and the page name
// them so, the page fits a window 1280 pixels wide, and the players'
// labels on the boards keep each whole name.
TEST(ReportBrowser, LongNamesFitTheWindow) {
  TempDir tmp;
  write_file(tmp / "quick", "resign-on-go 1 0\n");
  std::vector<std::string> argv = {MATCH_BINARY, "--tc", "1", "--games", "2", "--seed", "3", "--dir", tmp / "e",
                                   "--pgn", tmp / "m.pgn", "--html", tmp / "m.html"};
  std::vector<std::string> names;
  for (int k = 1; k <= 4; ++k) {
    std::string name = "Engine" + std::to_string(k) + "-";
    for (int w = 0; w < 12; ++w) name += "configuration" + std::to_string(w) + "/";
    names.push_back(name);
    argv.insert(argv.end(), {"--engine", std::string(FAKE_ENGINE) + " " + (tmp / "quick"), "name=" + name});
  }
  const RunResult r = run_program(argv, tmp.path());
  ASSERT_EQ(r.status, 0) << r.output;
  std::vector<std::string> errors;
  const std::vector<PgnGame> games = tolerant_pgn(read_file(tmp / "m.pgn"), errors);
  ASSERT_EQ(games.size(), 2u);
  EXPECT_EQ(games[0].tag("WhiteA"), names[0]);
  EXPECT_EQ(games[0].tag("BlackB"), names[1]);
  // The name the engine gave itself has a tag of its own.
  EXPECT_EQ(games[0].tag("WhiteAEngine"), "Fake");
  EXPECT_EQ(games[0].tag("BlackBEngine"), "Fake");
  // The page, with a line of our own that writes down its widths once drawn.
  std::string page = read_file(tmp / "m.html");
  const std::string probe =
      "<script>addEventListener('load', () => setTimeout(() => document.body.setAttribute('data-widths', "
      "document.documentElement.scrollWidth + ' ' + document.documentElement.clientWidth), 200));</script>";
  page.insert(page.rfind("</body>"), probe);
  write_file(tmp / "probe.html", page);
  for (const char* fragment : {"", "game=1&ply=1"}) {
    const RunResult c = run_chromium({"--virtual-time-budget=5000", "--window-size=1280,900", "--dump-dom"},
                                     "file://" + tmp / "probe.html" + "#" + fragment);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(c.output, m, std::regex("data-widths=\"([0-9]+) ([0-9]+)\""))) << c.output;
    EXPECT_LE(std::stoi(m[1]), std::stoi(m[2])) << "scrolls sideways at " << fragment;
    EXPECT_GT(std::stoi(m[2]), 1000);
    for (const std::string& n : names) EXPECT_NE(c.output.find(n), std::string::npos) << fragment;
  }
}

// begin already writes a complete page before any game has ended, and finish writes it again with
// running turned off. The browser then has to cope with an empty list of games and an address
// without a fragment.
TEST(ReportPage, ReloadsWhileTheMatchRunsAndNotAfter) {
  TempDir tmp;
  std::array<match::EngineSpec, match::SEATS> engines;
  for (int i = 0; i < match::SEATS; ++i) engines[static_cast<size_t>(i)].argv = {"e" + std::to_string(i + 1)};
  MatchReport rep(tmp / "r.html", "Live", engines, 5000, 0);
  std::string error;
  ASSERT_TRUE(rep.begin(error)) << error;
  EXPECT_NE(read_file(tmp / "r.html").find("\"running\":true"), std::string::npos);
  ASSERT_TRUE(rep.finish(error)) << error;
  EXPECT_NE(read_file(tmp / "r.html").find("\"running\":false"), std::string::npos);
  const std::string dom = dump_dom(tmp / "r.html", "");
  EXPECT_NE(dom.find("No games yet."), std::string::npos) << dom;
}

void expect_moment(const std::string& dir, const std::string& html, const std::string& pgn, int game, size_t ply) {
  // The expected moment comes from the runner's text output and the actual one from what the
  // browser drew, so a mistake in the page's script cannot hide on both sides.
  const RunResult r = run_program({MATCH_BINARY, "--replay", pgn, std::to_string(game), std::to_string(ply)}, dir);
  ASSERT_EQ(r.status, 0) << r.output;
  const Moment want = moment_of_replay(r.output);
  const Moment got = moment_of_dom(dump_dom(html, "game=" + std::to_string(game) + "&ply=" + std::to_string(ply)));
  // Two boards of 64 squares, and below 2 boards x 2 colours x 5 kinds = 20 pockets. Checking the
  // sizes first keeps two half-filled maps from comparing equal.
  ASSERT_EQ(want.squares.size(), 128u) << r.output;
  ASSERT_EQ(want.pockets.size(), 20u);
  EXPECT_EQ(got.squares, want.squares) << "game " << game << " ply " << ply;
  EXPECT_EQ(got.pockets, want.pockets) << "game " << game << " ply " << ply;
  EXPECT_EQ(got.clocks, want.clocks) << "game " << game << " ply " << ply;
}

// Under time odds each seat's clock starts from its own control, on the
// page as in the replay, before its first move and after it.
TEST(ReportBrowser, ClocksUnderTimeOddsStartFromEachSeatsControl) {
  TempDir tmp;
  write_file(tmp / "odds.pgn",
             "[Event \"odds\"]\n[TimeControl \"60+0\"]\n[WhiteATimeControl \"120+0\"]\n"
             "[BlackATimeControl \"60+0\"]\n[WhiteBTimeControl \"30+0\"]\n[BlackBTimeControl \"60+0\"]\n"
             "[Result \"*\"]\n\n1A. e4 {118.5} 1B. d4 {29.0} 1a. e5 {59.0} *\n\n");
  const RunResult r = run_program({MATCH_BINARY, "--html", tmp / "r.html", "--from-pgn", tmp / "odds.pgn"}, tmp.path());
  ASSERT_EQ(r.status, 0) << r.output;
  for (size_t ply : {0, 1, 3}) expect_moment(tmp.path(), tmp / "r.html", tmp / "odds.pgn", 1, ply);
  const Moment start = moment_of_dom(dump_dom(tmp / "r.html", "game=1&ply=0"));
  EXPECT_EQ(start.clocks.at("WhiteA"), "120.000");
  EXPECT_EQ(start.clocks.at("WhiteB"), "30.000");
  // The clock chart's marks stand at even steps of whole seconds.
  const std::string dom = dump_dom(tmp / "r.html", "game=1&ply=3");
  for (const char* anchor : {"end", "middle"}) {
    std::vector<int> seconds;
    const std::regex label(std::string("<text [^>]*class=\"axis\" text-anchor=\"") + anchor +
                           "\"[^>]*>([0-9]+):([0-9]{2})</text>");
    for (auto m = std::sregex_iterator(dom.begin(), dom.end(), label); m != std::sregex_iterator(); ++m)
      seconds.push_back(60 * std::stoi((*m)[1]) + std::stoi((*m)[2]));
    ASSERT_GE(seconds.size(), 3u) << anchor << dom;
    EXPECT_EQ(seconds[0], 0);
    for (size_t i = 2; i < seconds.size(); ++i) EXPECT_EQ(seconds[i] - seconds[i - 1], seconds[1] - seconds[0]) << anchor;
  }
}

TEST(ReportBrowser, HandWrittenGameDrawsAsItsReplay) {
  TempDir tmp;
  const RunResult r = run_program({MATCH_BINARY, "--html", tmp / "r.html", "--from-pgn", FIXTURE}, tmp.path());
  ASSERT_EQ(r.status, 0) << r.output;
  // 0 is the starting position and 13 the end of the game; the plies between include the promotion
  // (9) and the capture of the promoted queen (10).
  for (size_t ply : {0, 7, 9, 10, 12, 13}) expect_moment(tmp.path(), tmp / "r.html", FIXTURE, 1, ply);

  // After 3b. N@f3+: the drop and the check on B, A's last move still
  // marked, the move current in the list; turned, A has Black at the bottom.
  for (const char* fragment : {"game=1&ply=12", "game=1&ply=12&flip=1"}) {
    const std::string dom = dump_dom(tmp / "r.html", fragment);
    std::map<std::string, std::string> cls;
    std::vector<std::string> order;
    for (auto& e : elements_with(dom, "data-square")) {
      // Squares are kept by name for their classes and in document order for the way each board is
      // turned.
      cls[e["data-square"]] = e["class"];
      order.push_back(e["data-square"]);
    }
    // The knight dropped on f3 attacks the king on e1, so that square carries the check mark.
    EXPECT_EQ(cls["B:e1"], "sq dark check") << fragment;
    EXPECT_EQ(cls["B:f3"], "sq light last");
    // A drop has no square it came from, so only f3 is marked on B. The recapture from g1 is ply
    // 13, one further on.
    EXPECT_EQ(cls["B:g1"], "sq dark");
    // A's last move is older than the current ply but stays marked on both its squares, h8 and g8.
    EXPECT_EQ(cls["A:g8"], "sq light last");  // 3a. Rxg8
    EXPECT_EQ(cls["A:h8"], "sq dark last");
    ASSERT_EQ(order.size(), 128u);
    const bool flipped = std::string(fragment).find("flip") != std::string::npos;
    // The first square in the document is the top left one. The boards always face opposite ways,
    // as partners sit side by side: a8 on A goes with h1 on B, and turning swaps both.
    EXPECT_EQ(order.front(), flipped ? "A:h1" : "A:a8");
    EXPECT_EQ(order[64], flipped ? "B:a8" : "B:h1");
    auto current = elements_with(dom, "data-ply");
    std::vector<std::string> marked;
    for (auto& e : current)
      if (e["class"].find("cur") != std::string::npos) marked.push_back(e["data-ply"]);
    // Comparing the whole list also proves that no second move is marked as current.
    EXPECT_EQ(marked, std::vector<std::string>{"12"});
  }
}

// A PGN from elsewhere with [%clk] and [%eval]: one point of the graph
// per scored move of each board, the marker at the address's ply, the
// scores beside the moves, partner talk shown or hidden as the address
// says, the flagged seat at 0:00 and who lost named in the header.
TEST(ReportBrowser, ScoresTalkAndTheLoserAsTheAddressSays) {
  TempDir tmp;
  const std::string scores = std::string(QUARLO_TEST_DIR) + "/report/fixtures/scores.pgn";
  const RunResult r = run_program({MATCH_BINARY, "--html", tmp / "r.html", "--from-pgn", scores}, tmp.path());
  ASSERT_EQ(r.status, 0) << r.output;
  // The move list, without the data the page is made from.
  auto move_list = [](const std::string& dom) {
    const size_t from = dom.find("<div class=\"moves\">");
    const size_t to = dom.find("<div class=\"chart\">", from);
    return from == std::string::npos || to == std::string::npos ? std::string("none") : dom.substr(from, to - from);
  };
  const std::vector<std::string> talk = {"time 5800", "I need a knight, 2 of them", "sit</span>"};
  for (size_t ply : {0, 3, 6}) {
    const std::string dom = dump_dom(tmp / "r.html", "game=1&ply=" + std::to_string(ply));
    std::map<std::string, std::vector<std::string>> points;  // board -> plies
    std::map<std::string, std::string> cx;                   // ply -> x
    // The data-eval-ply attribute marks the points of the graph; their cx is kept so that the
    // marker can be compared with the point of its ply.
    for (auto& e : elements_with(dom, "data-eval-ply")) {
      points[e["data-board"]].push_back(e["data-eval-ply"]);
      cx[e["data-eval-ply"]] = e["cx"];
    }
    // Ply 4 is in neither list because it has no score, and a move without one adds no point.
    EXPECT_EQ(points["A"], (std::vector<std::string>{"1", "2", "6"}));
    EXPECT_EQ(points["B"], (std::vector<std::string>{"3", "5"}));
    auto mark = elements_with(dom, "data-ply");
    std::string marked;
    for (auto& e : mark)
      if (e["class"] == "mark eval-mark") marked = e["data-ply"] + " " + e["x1"];
    // The marker's x1 has to equal the cx of the point at that ply. Ply 0 has no point of its own,
    // so its place is the fixed 50.0.
    EXPECT_EQ(marked, std::to_string(ply) + " " + (ply ? cx[std::to_string(ply)] : std::string("50.0"))) << ply;
    const std::string list = move_list(dom);
    // The talk is shown by default and at every ply, also for messages that come later in the game
    // than the ply shown.
    for (const std::string& t : talk) EXPECT_NE(list.find(t), std::string::npos) << t << "\n" << list;
    // The angle brackets tie each score to the whole text of its element, so +0.30/10 cannot match
    // inside a longer one. A score without a depth, such as #-4, is shown without the slash.
    for (const char* score : {">+0.30/10<", ">-0.20/9<", ">#2/15<", ">#-4<", ">+1.50/11<"})
      EXPECT_NE(list.find(score), std::string::npos) << score;
  }
  const std::string hidden = dump_dom(tmp / "r.html", "game=1&ply=6&talk=0");
  const std::string list = move_list(hidden);
  // Makes sure the move list was really found, since the searches for absent talk below would pass
  // on the text "none" as well.
  ASSERT_NE(list.find("Nc6"), std::string::npos) << list;
  // The messages are still in the page's data when hidden, so only the cut-out move list is
  // searched.
  for (const std::string& t : talk) EXPECT_EQ(list.find(t), std::string::npos) << t;
  EXPECT_NE(hidden.find(">show partner talk (3 messages)<"), std::string::npos);
  // The flag: WhiteA's last clock until the end, 0:00 there.
  Moment before = moment_of_dom(dump_dom(tmp / "r.html", "game=1&ply=5"));
  Moment end = moment_of_dom(hidden);
  // WhiteA keeps 57.000 up to the ply before the end and drops to zero only at the last one;
  // BlackA's clock at the end is left as it was.
  EXPECT_EQ(before.clocks["WhiteA"], "57.000");
  EXPECT_EQ(end.clocks["WhiteA"], "0.000");
  EXPECT_EQ(end.clocks["BlackA"], "55.100");
  // The data attribute holds seconds (0.000), while the drawn clock shows minutes and seconds.
  EXPECT_NE(hidden.find(">0:00.0<"), std::string::npos);
  EXPECT_NE(hidden.find("<span class=\"loser\">WhiteA (Ann) lost on time on board A</span>"), std::string::npos);
  // The second game ends by mate and has no scores, which covers the other wording of the loser
  // and the notice in place of the graph.
  const std::string mated = dump_dom(tmp / "r.html", "game=2&ply=4");
  EXPECT_NE(mated.find("<span class=\"loser\">WhiteA (Ann) was checkmated on board A</span>"), std::string::npos);
  EXPECT_NE(mated.find("No move of this game came with an engine score."), std::string::npos);
}

TEST(ReportBrowser, RealMatchDrawsAsItsReplay) {
  TempDir tmp;
  std::vector<std::string> argv = {MATCH_BINARY, "--engine", QUARLO_BINARY, "name=Alpha", "--games", "2",
                                   "--concurrency", "2", "--tc", "0:05", "--seed", "7", "--dir", tmp / "engines",
                                   "--pgn", tmp / "match.pgn"};
  std::vector<std::string> first = argv;
  first.insert(first.end(), {"--html", tmp / "match.html"});
  const RunResult r = run_program(first, tmp.path(), 600000);
  ASSERT_EQ(r.status, 0) << r.output;
  // Resumed (here with nothing left to play), the report starts from the
  // games already recorded.
  std::vector<std::string> again = argv;
  again.insert(again.end(), {"--resume", "--html", tmp / "resumed.html"});
  const RunResult r2 = run_program(again, tmp.path(), 600000);
  ASSERT_EQ(r2.status, 0) << r2.output;
  // Made again from the PGN, the report counts as the runner did.
  ASSERT_EQ(run_program({MATCH_BINARY, "--html", tmp / "again.html", "--from-pgn", tmp / "match.pgn"}, tmp.path()).status, 0);
  auto pairs_line = [](const std::string& page) {
    const size_t at = page.find("[\"Pairs: ");
    return at == std::string::npos ? std::string("none") : page.substr(at, page.find(']', at) - at);
  };
  EXPECT_EQ(pairs_line(read_file(tmp / "again.html")), pairs_line(read_file(tmp / "match.html")));
  const std::string resumed = read_file(tmp / "resumed.html");
  EXPECT_NE(resumed.find("{\"n\":2,"), std::string::npos);
  EXPECT_NE(resumed.find("(1 pair)"), std::string::npos);
  const std::string page = read_file(tmp / "match.html");
  EXPECT_NE(page.find("\"running\":false"), std::string::npos);
  std::vector<std::string> errors;
  const std::vector<PgnGame> games = tolerant_pgn(read_file(tmp / "match.pgn"), errors);
  ASSERT_EQ(games.size(), 2u);
  // The games arrive in the order they end; the page numbers them so.
  const std::string dom = dump_dom(tmp / "match.html", "game=2&ply=3");
  // Each team's engines with their settings, and the pair's statistics.
  EXPECT_NE(dom.find("<h2>Engines 1+2</h2><ul><li><strong>Alpha</strong><code class=\"command\">" +
                     std::string(QUARLO_BINARY) + "</code><code class=\"setting\">name=Alpha</code>"),
            std::string::npos)
      << dom;
  EXPECT_NE(dom.find("(1 pair)"), std::string::npos);
  EXPECT_NE(dom.find("<dt>Elo of Engines 1+2</dt>"), std::string::npos);
  for (int g = 1; g <= 2; ++g) {
    const size_t n = games[static_cast<size_t>(g - 1)].moves.size();
    ASSERT_GT(n, 4u);
    for (size_t ply : {size_t{1}, n / 2, n}) expect_moment(tmp.path(), tmp / "match.html", tmp / "match.pgn", g, ply);
  }
}

}  // namespace
