// What an engine thought before its move: the thinking lines of the xboard
// protocol ("ply score time nodes pv", with optional extra numbers before
// the pv) read into an evaluation from White's point of view on that board.
#pragma once
#include <cstdint>
#include <string_view>

namespace quarlo::match {

// A score as the record keeps it.
struct Eval {
  bool known = false;
  bool mate = false;
  // Centipawns from White's point of view; for a mate the moves to it,
  // positive when White mates, negative when Black does.
  int32_t value = 0;
  int depth = 0;  // 0 when not given
  bool operator==(const Eval&) const = default;
};

struct ThinkingLine {
  int depth = 0;
  int64_t score = 0;  // centipawns from the mover's point of view, in the engine's own convention
};

// A complete thinking line: four whole numbers (depth from 1, score, time,
// nodes), perhaps more numbers, then a principal variation. Quarlo's marks
// of a new best or fail-high root move (ending in "!" or "!!") carry one
// move and perhaps only a bound: they are no complete line.
bool parse_thinking_line(std::string_view line, ThinkingLine& out);

// Mate scores come in two conventions, told apart by their size:
// - the protocol's, 100000 + N for "mate in N moves" and -100000 - N for
//   "mated in N moves" (Fairy-Stockfish and most xboard engines);
// - Quarlo's, INF - p for a mate at ply p of its search (the root is ply 1)
//   and p - INF for being mated, INF = 1000000: anything beyond 999500.
//   The mate comes p - 1 plies from now, in p / 2 moves.
// Everything else is centipawns. side is the mover's colour (0 White, 1
// Black): the score is turned to White's point of view.
Eval eval_of_thinking(const ThinkingLine& line, int side);

}  // namespace quarlo::match
