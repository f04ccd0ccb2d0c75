// The match runner's own work per move, beside the engines' thinking: the
// legal moves of the board, reading the engine's text, writing SAN, playing
// the move on the board snapshots, the mate test and the holding line.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "game/bughouse.h"
#include "game/san.h"

using namespace quarlo;
using namespace quarlo::match;

namespace {

Move legal[LEGAL_LIST_SIZE];

struct Played {
  int board;
  std::string text;
};

// A fixed sequence of random bughouse moves over both boards.
std::vector<Played> random_game(unsigned seed, int plies) {
  std::mt19937 rng(seed);
  Bughouse bh;
  std::vector<Played> out;
  for (int p = 0; p < plies; ++p) {
    const int b = static_cast<int>(rng() % 2);
    bh.load(b);
    const int n = legal_moves(legal);
    if (n == 0 || bh.status(b, MateRule::engine) != BoardStatus::playing) break;
    bh.load(b);
    const Move m = legal[rng() % static_cast<unsigned>(n)];
    out.push_back({b, san_text(m, legal, n)});
    bh.play(b, m);
  }
  return out;
}

void BM_RefereeMove(benchmark::State& state) {
  std::vector<std::vector<Played>> games;
  for (unsigned seed = 1; seed <= 20; ++seed) games.push_back(random_game(seed, 160));
  int64_t moves = 0;
  for (auto _ : state) {
    for (const auto& game : games) {
      Bughouse bh;
      for (const Played& p : game) {
        bh.load(p.board);
        const int n = legal_moves(legal);
        int index = -1;
        if (parse_move(p.text, legal, n, &index) != ParseResult::ok) {
          state.SkipWithError("a recorded move did not read back");
          return;
        }
        std::string san = san_text(legal[index], legal, n);
        benchmark::DoNotOptimize(san);
        bh.play(p.board, legal[index]);
        benchmark::DoNotOptimize(bh.status(p.board, MateRule::engine));
        std::string holding = bh.holding_line(1 - p.board);
        benchmark::DoNotOptimize(holding);
        ++moves;
      }
    }
  }
  state.counters["moves/s"] = benchmark::Counter(static_cast<double>(moves), benchmark::Counter::kIsRate);
  state.counters["us/move"] =
      benchmark::Counter(static_cast<double>(moves), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RefereeMove)->Unit(benchmark::kMillisecond);

}  // namespace
