// From bughouse games to the tuning corpus: which positions are kept, the
// hands each board had, the result from both colours of both boards, the
// score turned to the side to move, and the program's handling of files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "game/bughouse.h"
#include "support/files.h"
#include "tools/corpus.h"

using namespace quarlo::match;
using namespace quarlo_test;

namespace {

const std::string CORPUS = QUARLO_BUILD_DIR "/bughouse-corpus";

// Board A's White loses (team 2 wins): on board B White is of the winning
// team. Captures on A reach the hands of B. 2a comes with a mate score and
// 3a answers a check.
const char GAME[] =
    "[Event \"e\"]\n[Round \"3.2\"]\n[Result \"0-1\"]\n[Termination \"resignation\"]\n\n"
    "1A. e4 {9.9 [%eval 0.30,5]} 1a. e5 {9.9 [%eval 0.20,5]} 1B. d4 {9.9} 1b. d5 {9.9}\n"
    "2A. Qh5 {9.8 [%eval 0.50,6]} 2a. Nc6 {9.8 [%eval #-3,6]} 3A. Qxf7+ {9.7 [%eval 1.00,6]}\n"
    "3a. Kxf7 {9.7 [%eval -2.00,5]} 2B. Nf3 {9.6 [%eval 0.40,4]} 2b. P@e4 {9.5 [%eval -1.25,4]} 0-1\n\n";

std::vector<PgnGame> games_of(const std::string& text) {
  std::vector<std::string> errors;
  std::vector<PgnGame> games = read_pgn(text, errors);
  EXPECT_TRUE(errors.empty()) << errors.front();
  return games;
}

TEST(Corpus, KeepsTheRightPositionsWithTheirHandsAndLabels) {
  position_code_init();
  std::string out, error;
  CorpusTally tally;
  CorpusOptions options;
  options.skip_plies = 1;
  ASSERT_TRUE(corpus_game(games_of(GAME)[0], options, out, tally, error)) << error;
  EXPECT_EQ(out,
            // Black to move on A: A's White lost, so 0; 0.20 for White is -20 for Black.
            "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR[] b KQkq e3 0 1\t0\t3.2\t-20\n"
            // B's White is of the winning team; no score given.
            "rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR[] b KQkq d3 0 1\t1\t3.2\t-\n"
            "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR[] w KQkq e6 0 2\t0\t3.2\t50\n"
            "r1bqkbnr/pppp1ppp/2n5/4p2Q/4P3/8/PPPP1PPP/RNB1KBNR[] w KQkq - 2 3\t0\t3.2\t100\n"
            // Board B holds A's captures: the queen for White, the pawn for Black.
            "rnbqkbnr/ppp1pppp/8/3p4/3P4/8/PPP1PPPP/RNBQKBNR[Qp] w KQkq d6 0 2\t1\t3.2\t40\n"
            "rnbqkbnr/ppp1pppp/8/3p4/3P4/5N2/PPP1PPPP/RNBQKB1R[Qp] b KQkq - 1 2\t1\t3.2\t125\n");
  EXPECT_EQ(tally.games, 1);
  EXPECT_EQ(tally.positions, 6);
  EXPECT_EQ(tally.opening, 2);
  EXPECT_EQ(tally.mate_score, 1);
  EXPECT_EQ(tally.in_check, 1);

  // Without scores, every EVAL is "-".
  out.clear();
  options.evals = false;
  ASSERT_TRUE(corpus_game(games_of(GAME)[0], options, out, tally, error)) << error;
  EXPECT_EQ(out.find("\t-\n"), out.find('\n') - 2);
  EXPECT_EQ(out.find_first_of("0123456789", out.rfind('\t')), std::string::npos);
}

TEST(Corpus, LeavesOutTheLastPliesBeforeAFlagAndGamesWithoutAResult) {
  position_code_init();
  const char* pgn =
      "[Round \"1.1\"]\n[Result \"1-0\"]\n[Termination \"time\"]\n\n"
      "1A. e4 1a. e5 2A. Nf3 2a. Nc6 1B. d4 1b. d5 1-0\n\n"
      "[Round \"1.2\"]\n[Result \"1/2-1/2\"]\n\n1A. e4 1a. e5 2A. Nf3 1/2-1/2\n\n"
      "[Round \"2.1\"]\n\n1A. e4 1a. e5 *\n\n";
  const std::vector<PgnGame> games = games_of(pgn);
  ASSERT_EQ(games.size(), 3u);
  CorpusOptions options;
  options.skip_plies = 0;
  options.flag_plies = 2;
  std::string out, error;
  CorpusTally tally;
  for (const PgnGame& g : games) ASSERT_TRUE(corpus_game(g, options, out, tally, error)) << error;
  // On time: A keeps its first two of four plies, B none of its two; the
  // draw keeps all three, at one half from both colours.
  EXPECT_EQ(tally.before_flag, 4);
  EXPECT_EQ(tally.unfinished, 1);
  EXPECT_EQ(tally.games, 2);
  EXPECT_EQ(out,
            "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[] w KQkq - 0 1\t1\t1.1\t-\n"
            "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR[] b KQkq e3 0 1\t1\t1.1\t-\n"
            "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[] w KQkq - 0 1\t0.5\t1.2\t-\n"
            "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR[] b KQkq e3 0 1\t0.5\t1.2\t-\n"
            "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR[] w KQkq e6 0 2\t0.5\t1.2\t-\n");
}

TEST(Corpus, AGameThatDoesNotReplayIsLeftOutWhole) {
  position_code_init();
  const std::vector<PgnGame> games = games_of("[Result \"1-0\"]\n\n1A. e4 1a. e5 2A. Ke3 1-0\n\n");
  std::string out, error;
  CorpusTally tally;
  EXPECT_FALSE(corpus_game(games[0], CorpusOptions{}, out, tally, error));
  EXPECT_EQ(error.rfind("move 3 (2A. Ke3): ", 0), 0u) << error;
  EXPECT_EQ(out, "");
  EXPECT_EQ(tally.faulty, 1);
  EXPECT_EQ(tally.positions, 0);
}

// The program reads a file bigger than its pieces and names a fault with
// its place in the whole file.
TEST(CorpusProgram, ReadsALargeFileInPiecesAndNamesFaultsByTheFilesLines) {
  TempDir tmp;
  std::string pgn;
  const int games = 3000;  // about 1.3 MB: more than one piece
  for (int i = 0; i < games; ++i) pgn += GAME;
  const size_t lines_before = static_cast<size_t>(std::count(pgn.begin(), pgn.end(), '\n'));
  pgn += "[Round \"9.9\"]\n[Result \"1-0\"]\n\n1A. e4 1a. e5 2A. Ke3 1-0\n\n";
  tmp.write("games.pgn", pgn);
  const ShellResult r = run_shell("timeout 120 " + CORPUS + " --skip-plies 1 -o " + (tmp / "corpus.txt") + " " +
                                  (tmp / "games.pgn") + " > " + (tmp / "out") + " 2> " + (tmp / "err"));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(tmp.read("out"), tmp / "corpus.txt" + ": " + std::to_string(6 * games) + " positions from " +
                                 std::to_string(games) +
                                 " games; left out: 6000 in the opening, 3000 in check, 3000 with a mate score, 0 "
                                 "before a flag; 0 games without a result, 1 that do not replay\n");
  EXPECT_EQ(tmp.read("err"), "bughouse-corpus: " + (tmp / "games.pgn") + ": game 9.9 at line " +
                                 std::to_string(lines_before + 1) + ": move 3 (2A. Ke3): illegal in [] []\n");
  const std::string corpus = tmp.read("corpus.txt");
  EXPECT_EQ(static_cast<size_t>(std::count(corpus.begin(), corpus.end(), '\n')), static_cast<size_t>(6 * games));
}

TEST(CorpusProgram, AWrongCommandLineOrFileIsNamed) {
  TempDir tmp;
  tmp.write("corpus.txt", "before\n");
  const struct {
    std::string args;
    int status;
    std::string complaint;  // the first line on standard error
  } cases[] = {
      {"games.pgn", 2, "bughouse-corpus: no corpus file (-o FILE)"},
      {"-o corpus.txt", 2, "bughouse-corpus: no games file"},
      {"--skip-plies x -o c games.pgn", 2, "bughouse-corpus: --skip-plies needs a number from 0 to 100000, not x"},
      {"--flag-plies", 2, "bughouse-corpus: --flag-plies needs a number from 0 to 100000, not nothing"},
      {"--evals -o c g", 2, "bughouse-corpus: no such option: --evals"},
      {"-o corpus.txt missing.pgn", 1, "bughouse-corpus: cannot read missing.pgn: No such file or directory"},
      {"-o . games.pgn", 1, "bughouse-corpus: cannot write .: it is a directory"},
  };
  for (const auto& c : cases) {
    const ShellResult r = run_shell("cd " + tmp.path() + " && timeout 60 " + CORPUS + " " + c.args + " > out 2> err");
    EXPECT_EQ(r.status, c.status) << c.args;
    const std::string err = tmp.read("err");
    EXPECT_EQ(err.substr(0, err.find('\n')), c.complaint) << c.args;
    EXPECT_EQ(tmp.read("out"), "") << c.args;
  }
  // A run that fails leaves the corpus it would have replaced.
  EXPECT_EQ(tmp.read("corpus.txt"), "before\n");
  EXPECT_FALSE(std::filesystem::exists(tmp / "corpus.txt.part"));
}

}  // namespace
