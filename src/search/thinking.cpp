/*
 * Prints the search's progress lines, working on the one global position rather than on a copy. To
 * write a line in SAN, print_thinking plays the root line pv[1] forward, lets append_continuation
 * go on with moves from the transposition table, then takes it all back in reverse order, so the
 * search finds the position as it left it.
 */
#include "search/thinking.h"

#include <cstring>

#include "platform/clock.h"
#include "platform/output.h"
#include "position/attack.h"
#include "position/makemove.h"
#include "position/movegen.h"
#include "position/notation.h"
#include "search/iterate.h"
#include "search/search.h"
#include "search/tt.h"

namespace quarlo {

namespace {

constexpr int CONTINUATION_STEPS = 6;
constexpr size_t CONTINUATION_SIZE = 256;

Move continuation_list[MAX_MOVES];
Move continuation_made[CONTINUATION_STEPS];

void print_head(int32_t score) {
  out("%2d %7ld %5ld %8ld  ", i_depth, static_cast<long>(score), static_cast<long>(centis_since(search_start_time)),
      static_cast<long>(search_counters.nodes));
}

// Is this root move on the board now? A dropped piece stands on its square,
// a moved piece has left its origin.
bool is_made(const Move& m) {
  if (is_null_move(m)) return false;
  if (m.from_square == 0) return pos.board[m.to_square] != empty_square;
  return pos.board[m.from_square] == empty_square;
}

// Up to six moves of the table beyond the line, each "<SAN> ".
void append_continuation(char* text) {
  int made = 0;
  char san[MOVE_TEXT_SIZE];
  while (made < CONTINUATION_STEPS && ply < SEARCH_PLY_LIMIT) {
    int32_t score = 0, best = TT_NO_MOVE, threat = 0;
    if (probe_tt(0, &score, &best, &threat) == TT_MISS) break;
    gen_all(continuation_list);
    // The table keeps an index, not a move, so it has a meaning only against the list just
    // generated here; an index past the end stops the walk.
    if (best < 0 || best >= numb_moves) break;
    continuation_made[made] = continuation_list[best];
    move_to_san(san, continuation_made[made]);
    make(continuation_made, made);
    const bool legal = check_legal(continuation_made, made) != 0;
    // Counted before the legality test, so that the loop below takes an illegal move back too.
    ++made;
    if (!legal) break;
    size_t used = std::strlen(text);
    // The 3 stands for the two brackets and the space, and >= leaves the terminator its byte: 250
    // used and a SAN of 3 make 256 and stop.
    if (used + std::strlen(san) + 3 >= CONTINUATION_SIZE) break;
    std::strcat(text, "<");
    std::strcat(text, san);
    std::strcat(text, "> ");
  }
  while (made > 0) {
    --made;
    unmake(continuation_made, made);
  }
}

}  // namespace

bool thinking_allowed() { return search_input.post_on || !search_input.xboard_on; }

void print_thinking(int32_t score) {
  output_hold();
  print_head(score);
  const int32_t len = pv_length[1];
  Move root = pv[1][1];
  // SAN is written from the position before the move, so a root move already on the board is taken
  // back first and made again at the end.
  const bool replay = len > 1 && is_made(root);
  if (replay) unmake(&root, 0);
  char san[MOVE_TEXT_SIZE];
  int played = 0;
  for (int j = 1; j < len && ply < SEARCH_PLY_LIMIT; ++j) {
    move_to_san(san, pv[1][j]);
    out("%s ", san);
    make(pv[1], j);
    ++played;
  }
  char text[CONTINUATION_SIZE] = "";
  append_continuation(text);
  out_text(text);
  for (int j = played; j >= 1; --j) unmake(pv[1], j);
  if (replay) make(&root, 0);
  out("\n");
  output_release();
}

void print_root_mark(int32_t score, const Move& move, const char* mark) {
  output_hold();
  print_head(score);
  Move m = move;
  unmake(&m, 0);
  char san[MOVE_TEXT_SIZE];
  move_to_san(san, m);
  make(&m, 0);
  out("%s %s\n", san, mark);
  output_release();
}

void print_stat01() {
  out("stat01: %ld %ld %d 0 0\n", static_cast<long>(centis_since(search_start_time)),
      static_cast<long>(search_counters.nodes), i_depth);
}

}  // namespace quarlo
