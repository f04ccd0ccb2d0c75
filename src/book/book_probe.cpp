/*
 * Picks a move from the binary book by looking up the positions that the legal moves lead to.
 * probe_binary_book opens the database, makes and unmakes the generated moves, and collects those
 * counted often enough in the parallel arrays candidates and weights, from which
 * choose_book_candidate draws an index. A hit also leaves the position before the move in
 * learn_hash and learn_side, where book_learn finds it later.
 */
#include "book/book_probe.h"

#include "book/binbook.h"
#include "book/book_state.h"
#include "platform/clock.h"
#include "platform/output.h"
#include "position/attack.h"
#include "position/makemove.h"
#include "position/movegen.h"
#include "position/notation.h"
#include "search/search.h"

namespace quarlo {

namespace {
constexpr double BONUS_SPREAD = 1.35;
constexpr float RANDOM_SCALE = 1.0f / 32767;

Move probe_list[MAX_MOVES];
Move candidates[MAX_MOVES];
uint32_t weights[MAX_MOVES];
}  // namespace

// Weights 100 and 10 with r at 0.1 and 0.9 give 100 + 13 = 113 and 10 + 121 = 131, so the rarer
// move wins. A tie keeps the earlier index.
int choose_book_candidate(const uint32_t* w, int n) {
  uint32_t largest = 0;
  for (int i = 0; i < n; ++i)
    if (w[i] > largest) largest = w[i];
  // The sums can pass four bytes: they are compared at full width.
  int chosen = 0;
  uint64_t best = 0;
  for (int i = 0; i < n; ++i) {
    const double r = static_cast<double>(random_next()) * static_cast<double>(RANDOM_SCALE);
    const uint64_t sum = w[i] + static_cast<uint64_t>(r * static_cast<double>(largest) * BONUS_SPREAD);
    if (i == 0 || sum > best) {
      best = sum;
      chosen = i;
    }
  }
  return chosen;
}

Move probe_binary_book(int64_t wait_ms) {
  seed_random(static_cast<uint32_t>(now_seconds()));
  bool busy = false;
  GDBM_FILE db = binbook_open_waiting(BookOpen::read, wait_ms, &busy);
  if (!db) {
    out(busy ? "Book busy.\n" : "No BinBook found.\n");
    return Move{};
  }
  gen(probe_list);
  const int n = numb_moves;
  // The moves are made from ply 1, the root's ply in the search, so that
  // the repetition test sees the position after each move as a child of
  // the game's current position.
  const int32_t saved_ply = ply;
  ply = 1;
  int raw = 0, cut = 0;
  char text[MOVE_TEXT_SIZE];
  for (int i = 0; i < n; ++i) {
    make(probe_list, i);
    if (!check_legal(probe_list, i)) {
      unmake(probe_list, i);
      continue;
    }
    // One legal move that draws ends the whole probe, and candidates already collected are dropped
    // with it.
    if (is_draw()) {
      out("Anti-book-rep-trick...\n");
      book_line_moves = OUT_OF_BOOK;
      unmake(probe_list, i);
      ply = saved_ply;
      binbook_close(db);
      return Move{};
    }
    uint32_t times_played;
    if (binbook_fetch(db, book_key(pos.hash, pos.white_to_move == 0), &times_played)) {
      ++raw;
      move_to_coord(text, probe_list[i]);
      out("Move %s: %ld times played\n", text, static_cast<long>(times_played));
      if (times_played >= BINBOOK_MIN_PLAYED) {
        candidates[cut] = probe_list[i];
        weights[cut] = times_played;
        ++cut;
      }
    }
    unmake(probe_list, i);
  }
  ply = saved_ply;
  binbook_close(db);
  out("Book moves: raw: %d cut : %d\n", raw, cut);
  if (cut == 0) return Move{};
  // The moves are all unmade by now, so this is the position before the book move; hash ^ side
  // then equals its book_key.
  learn_hash = pos.hash;
  learn_side = pos.white_to_move ? 0 : 1;
  return candidates[choose_book_candidate(weights, cut)];
}

}  // namespace quarlo
