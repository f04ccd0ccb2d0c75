// The logistic fit of the strong evaluation: the corpus reader, the leaves
// standing for the quiescence scores, the table written as the source keeps
// it, and weights recovered from positions labelled by a known table.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "eval/strong_eval.h"
#include "game/bughouse.h"
#include "position/attack.h"
#include "position/position.h"
#include "strong_fit.h"
#include "support/files.h"

using namespace quarlo;
using namespace quarlo::tune;
using namespace quarlo_test;

namespace {

int32_t& weight(const char* name) {
  int count = 0;
  const StrongParam* params = strong_eval_params(&count);
  for (int i = 0; i < count; ++i)
    if (std::string(name) == params[i].name) return *params[i].value;
  ADD_FAILURE() << "no weight " << name;
  static int32_t none = 0;
  return none;
}

int index_of(const char* name) {
  int count = 0;
  const StrongParam* params = strong_eval_params(&count);
  for (int i = 0; i < count; ++i)
    if (std::string(name) == params[i].name) return i;
  return -1;
}

// Positions of random play on both boards, so that captures fill the hands;
// none with the side to move in check.
std::vector<std::string> random_positions(int games, int plies) {
  match::position_code_init();
  std::mt19937 rng(20270105);
  std::vector<std::string> fens;
  static Move legal[match::LEGAL_LIST_SIZE];
  for (int g = 0; g < games; ++g) {
    match::Bughouse bh;
    for (int p = 0; p < plies; ++p) {
      const int b = static_cast<int>(rng() % 2);
      bh.load(b);
      const int n = match::legal_moves(legal);
      if (n == 0) break;
      if (p > 10 && !in_check()) fens.push_back(bh.fen(b));
      bh.play(b, legal[rng() % static_cast<unsigned>(n)]);
    }
  }
  return fens;
}

// A corpus whose results are what the weights in use expect at k; or, with
// scores, whose EVAL is the quiescence score (for the side to move) and
// whose results say nothing (alternately 1 and 0).
std::string labelled_corpus(const std::vector<std::string>& fens, double k, bool scores = false) {
  fit_engine_init();
  std::string text;
  int round = 0;
  for (const std::string& fen : fens) {
    EXPECT_TRUE(set_fit_position(fen)) << fen;
    bool mate = false;
    const int32_t score = quiescence_white(nullptr, &mate);
    if (mate) continue;
    char result[32];
    std::snprintf(result, sizeof result, "%.6f", expected_score(k, score));
    ++round;
    if (scores)
      text += fen + "\t" + (round % 2 ? "1" : "0") + "\t" + std::to_string(round % 50) + "\t" +
              std::to_string(pos.white_to_move ? score : -score) + "\n";
    else
      text += fen + "\t" + result + "\t" + std::to_string(round % 50) + "\t-\n";
  }
  return text;
}

struct Defaults {
  ~Defaults() { strong_eval_reset_params(); }
};

TEST(StrongFit, TheTableIsWrittenAsTheSourceKeepsIt) {
  const std::string source = read_file(QUARLO_SOURCE_DIR "/src/eval/strong_eval.cpp");
  const size_t begin = source.find("const StrongWeights STRONG_DEFAULT_WEIGHTS = {");
  ASSERT_NE(begin, std::string::npos);
  const size_t end = source.find("\n};\n", begin);
  EXPECT_EQ(weights_table(STRONG_DEFAULT_WEIGHTS), source.substr(begin, end + 4 - begin));
}

TEST(StrongFit, TheCorpusReaderNamesALineItCannotRead) {
  TempDir tmp;
  const std::string start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[] w KQkq - 0 1";
  const struct {
    std::string line;
    std::string error;  // after "PATH:2: "
  } cases[] = {
      {start, "a line holds FEN, result, round and score separated by tabs"},
      {start + "\t1\t1.1\t-\textra", "a line holds FEN, result, round and score separated by tabs"},
      {start + "\t1.5\t1.1\t-", "the result must be a number from 0 to 1, not \"1.5\""},
      {start + "\tx\t1.1\t-", "the result must be a number from 0 to 1, not \"x\""},
      {"8/8/8/8/8/8/8/8[] w - - 0 1\t1\t1.1\t-", "the engine cannot set up 8/8/8/8/8/8/8/8[] w - - 0 1"},
      {start + "\t1\t1.1\t0.35", "the score must be centipawns or -, not \"0.35\""},
  };
  for (const auto& c : cases) {
    tmp.write("c.txt", start + "\t0.5\t1.1\t12\n" + c.line + "\n");
    std::vector<FitPosition> positions;
    std::string error;
    EXPECT_FALSE(load_corpus(tmp / "c.txt", positions, error)) << c.line;
    EXPECT_EQ(error, tmp / "c.txt" + ":2: " + c.error);
  }
  std::vector<FitPosition> positions;
  std::string error;
  EXPECT_FALSE(load_corpus(tmp / "none.txt", positions, error));
  EXPECT_EQ(error, "cannot read " + (tmp / "none.txt") + ": No such file or directory");
}

// Between two runs of the quiescence search the error is counted on the
// leaves: with the same weights it must be the quiescence error exactly, in
// this process and shared among workers alike.
TEST(StrongFit, LeavesGiveTheQuiescenceScores) {
  Defaults restore;
  TempDir tmp;
  tmp.write("c.txt", labelled_corpus(random_positions(20, 80), 0.5));
  std::vector<FitPosition> positions;
  std::string error;
  ASSERT_TRUE(load_corpus(tmp / "c.txt", positions, error)) << error;
  ASSERT_GT(positions.size(), 500u);
  double errors[2] = {0, 0};
  for (int workers : {1, 3}) {
    FitWorkers pool(positions, workers);
    const ErrorSums searched = pool.search(0.5);
    const ErrorSums leaves = pool.leaves(0.5);
    ASSERT_TRUE(pool.ok(error)) << error;
    EXPECT_EQ(searched.fitted_n + searched.held_n, static_cast<double>(positions.size()));
    EXPECT_GT(searched.held_n, 0);
    // Labelled by the very weights in use: no error at all.
    EXPECT_LT(searched.fitted_error(), 1e-10);
    EXPECT_NEAR(leaves.fitted_error(), searched.fitted_error(), 1e-12);
    // Other weights: the leaves still stand for the search at these weights.
    weight("eval_board_value_knight") = 400;
    const ErrorSums other_searched = pool.search(0.5), other_leaves = pool.leaves(0.5);
    EXPECT_GT(other_searched.fitted_error(), 1e-5);
    EXPECT_NEAR(other_leaves.fitted_error(), other_searched.fitted_error(), 1e-12);
    errors[workers == 1 ? 0 : 1] = other_searched.fitted_error();
    strong_eval_reset_params();
  }
  EXPECT_NEAR(errors[0], errors[1], 1e-12);
}

TEST(StrongFit, RecoversKnownWeightsFromTheirOwnLabels) {
  Defaults restore;
  TempDir tmp;
  const std::vector<std::string> fens = random_positions(40, 80);
  // The table that labels the positions ...
  weight("eval_board_value_knight") = 360;
  weight("eval_hand_bonus_knight") = 70;
  weight("eval_tempo") = 40;
  strong_eval_params_changed();
  tmp.write("c.txt", labelled_corpus(fens, 0.5));
  // ... and the fit from the defaults.
  strong_eval_reset_params();
  std::vector<FitPosition> positions;
  std::string error;
  ASSERT_TRUE(load_corpus(tmp / "c.txt", positions, error)) << error;
  FitWorkers pool(positions, 2);
  FitOptions options;
  options.k = 0.5;
  options.verbose = false;
  options.params = {index_of("eval_board_value_knight"), index_of("eval_hand_bonus_knight"), index_of("eval_tempo")};
  const FitReport r = fit_weights(pool, options);
  ASSERT_TRUE(pool.ok(error)) << error;
  EXPECT_NEAR(weight("eval_board_value_knight"), 360, 6);
  EXPECT_NEAR(weight("eval_hand_bonus_knight"), 70, 6);
  EXPECT_NEAR(weight("eval_tempo"), 40, 3);
  EXPECT_GT(r.before.fitted_error(), 10 * r.after.fitted_error());
  EXPECT_GT(r.before.held_error(), 10 * r.after.held_error());
}

// In bughouse a board's result is often made on the other board: the fit
// can follow the players' scores instead.
TEST(StrongFit, RecoversKnownWeightsFromTheScoresWhenTheResultsSayNothing) {
  Defaults restore;
  TempDir tmp;
  const std::vector<std::string> fens = random_positions(40, 80);
  weight("eval_board_value_knight") = 360;
  weight("eval_tempo") = 40;
  strong_eval_params_changed();
  tmp.write("c.txt", labelled_corpus(fens, 0.5, true));
  strong_eval_reset_params();
  std::vector<FitPosition> positions;
  std::string error;
  ASSERT_TRUE(load_corpus(tmp / "c.txt", positions, error)) << error;
  FitOptions options;
  options.k = 0.5;
  options.verbose = false;
  options.params = {index_of("eval_board_value_knight"), index_of("eval_tempo")};
  {
    // The results alone move the weights nowhere near.
    FitWorkers pool(positions, 2, 0);
    fit_weights(pool, options);
    EXPECT_GT(std::abs(weight("eval_board_value_knight") - 360) + std::abs(weight("eval_tempo") - 40), 20);
  }
  strong_eval_reset_params();
  FitWorkers pool(positions, 2, 1);
  const FitReport r = fit_weights(pool, options);
  ASSERT_TRUE(pool.ok(error)) << error;
  EXPECT_NEAR(weight("eval_board_value_knight"), 360, 6);
  EXPECT_NEAR(weight("eval_tempo"), 40, 3);
  EXPECT_GT(r.before.fitted_error(), 10 * r.after.fitted_error());
}

}  // namespace

namespace {

TEST(StrongFitProgram, WritesTheTableAndNamesAWrongCommandLine) {
  const std::string fit = QUARLO_BUILD_DIR "/quarlo-fit";
  TempDir tmp;
  tmp.write("c.txt", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR[Nb] b KQkq e3 0 1\t1\t1.1\t30\n"
                     "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR[Nb] w KQkq e6 0 2\t0\t1.2\t-\n");
  ShellResult r = run_shell("cd " + tmp.path() + " && timeout 60 " + fit + " --passes 0 -o t.txt c.txt 2> err");
  EXPECT_EQ(r.status, 0) << tmp.read("err");
  EXPECT_EQ(r.output, weights_table(STRONG_DEFAULT_WEIGHTS));
  EXPECT_EQ(tmp.read("t.txt"), r.output);
  EXPECT_NE(tmp.read("err").find("quarlo-fit: changed: nothing\n"), std::string::npos) << tmp.read("err");
  const struct {
    std::string args;
    int status;
    std::string complaint;  // the first line on standard error
  } cases[] = {
      {"", 2, "quarlo-fit: no corpus"},
      {"--workers 0 c.txt", 2, "quarlo-fit: --workers needs a number from 1 to 256"},
      {"--params eval_tempo,bogus c.txt", 2, "quarlo-fit: no such weight: bogus"},
      {"--params eval_tempo --fix eval_kd_cap c.txt", 2, "quarlo-fit: --params and --fix do not go together"},
      {"--set eval_tempo c.txt", 2, "quarlo-fit: --set needs NAME=VALUE of a weight, not eval_tempo"},
      {"c.txt d.txt", 2, "quarlo-fit: one corpus only"},
      {"none.txt", 1, "quarlo-fit: cannot read none.txt: No such file or directory"},
  };
  for (const auto& c : cases) {
    r = run_shell("cd " + tmp.path() + " && timeout 60 " + fit + " " + c.args + " 2> err");
    EXPECT_EQ(r.status, c.status) << c.args;
    EXPECT_EQ(r.output, "") << c.args;
    const std::string err = tmp.read("err");
    EXPECT_EQ(err.substr(0, err.find('\n')), c.complaint) << c.args;
  }
}

}  // namespace
