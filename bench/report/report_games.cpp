// Writes bughouse games of random legal moves as the runner's PGN, for the
// report's figures: report_games GAMES MIN_PLIES MAX_PLIES SEED > games.pgn.
// Clocks fall by a random think per move; now and then a partner speaks.
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "game/bughouse.h"
#include "referee/slot.h"
#include "pgn/pgn.h"
#include "game/san.h"

using namespace quarlo;
using namespace quarlo::match;

namespace {

Move legal[LEGAL_LIST_SIZE];

// One game of exactly `plies` plies where it can be had: a move that ends
// the game on its board is passed over while another one exists.
GameRecord random_game(std::mt19937& rng, int round, int plies) {
  GameRecord rec;
  rec.pair = (round - 1) / 2;
  rec.game = (round - 1) % 2 + 1;
  rec.date = "2026.12.22";
  rec.time = "10:00:00";
  rec.engine_of_seat = {1, 3, 4, 2};
  rec.names = {"Random one", "Random two", "Random three", "Random four"};
  rec.base_ms = 180000;
  rec.inc_ms = 0;
  rec.outcome = Outcome::draw;
  rec.ending = Ending::move_limit;
  rec.reason = "the move limit";
  Bughouse bh;
  int64_t clock[4] = {180000, 180000, 180000, 180000};
  for (int p = 0; p < plies; ++p) {
    bool moved = false;
    const int first = static_cast<int>(rng() % 2);
    for (int k = 0; k < 2 && !moved; ++k) {
      const int b = (first + k) % 2;
      bh.load(b);
      const int n = legal_moves(legal);
      if (n == 0) continue;
      const int start = static_cast<int>(rng() % static_cast<unsigned>(n));
      for (int t = 0; t < n && !moved; ++t) {
        Bughouse trial = bh;
        trial.load(b);
        const Move m = legal[(start + t) % n];
        const std::string san = san_text(m, legal, n);
        const int side = trial.side_to_move(b);
        trial.play(b, m);
        if (trial.status(b, MateRule::engine) != BoardStatus::playing) continue;
        const int seat = seat_of(b, side);
        clock[seat] = std::max<int64_t>(1, clock[seat] - static_cast<int64_t>(rng() % 1500));
        rec.moves.push_back({b, side, bh.plies(b) / 2 + 1, san, clock[seat], 0, {}});
        bh = trial;
        moved = true;
      }
    }
    if (!moved) break;
  }
  rec.plies = {bh.plies(BOARD_A), bh.plies(BOARD_B)};
  return rec;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: report_games GAMES MIN_PLIES MAX_PLIES SEED\n");
    return 2;
  }
  const int games = std::atoi(argv[1]), lo = std::atoi(argv[2]), hi = std::atoi(argv[3]);
  std::mt19937 rng(static_cast<unsigned>(std::atoi(argv[4])));
  position_code_init();
  for (int g = 1; g <= games; ++g) {
    const int plies = lo + static_cast<int>(rng() % static_cast<unsigned>(hi - lo + 1));
    std::fputs(game_pgn(random_game(rng, g, plies), "Random games").c_str(), stdout);
  }
  return 0;
}
