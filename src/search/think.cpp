#include "search/think.h"

#include <algorithm>
#include <cstring>

#include "book/book_probe.h"
#include "book/learn_file.h"
#include "book/text_book.h"
#include "driver/game.h"
#include "driver/partner_state.h"
#include "driver/xboard.h"
#include "eval/ecache.h"
#include "eval/material.h"
#include "platform/output.h"
#include "position/notation.h"
#include "search/ordering.h"
#include "search/poll.h"
#include "search/root.h"
#include "search/search.h"
#include "search/thinking.h"
#include "search/tt.h"

namespace quarlo {

int32_t time_for_move = 0;
int32_t i_depth = 1;
WallTime search_start_time{0, 0};
bool fixed_depth_run = false;

namespace {

constexpr int32_t ASPIRATION = 100;
constexpr int32_t WIDE_ASPIRATION = 600;
constexpr int32_t ACCEPT_DROP = 50;
constexpr int32_t LOSING_SCORE = -900000;
constexpr int32_t MATE_FOUND = 900000;
constexpr int32_t PARTNER_SITTING_BUDGET = 70;
// A locked binary book is waited for at most this share of the budget.
constexpr int32_t BOOK_WAIT_SHARE = 10;

void announce_book_move(const Move& book) {
  char san[MOVE_TEXT_SIZE];
  move_to_san(san, book);
  out("0 0 0 0 %s (Book Move)\n", san);
}

// Counters and the ply, as every search starts.
void reset_counters() {
  reset_search_counters();
  ECacheProbes = ECacheHits = 0;
  TTProbes = TTHits = TTStores = 0;
  ply = 0;
}

void prepare_tables() {
  std::memset(pv, 0, sizeof pv);
  reset_ordering();
  clear_depth_table();
  root_score = 0;
}

// The iterations, from depth 1 up to max_depth. Returns false when the search
// is to give no move at all (a background search that input stopped, or a
// position without legal moves); best and score otherwise hold the last
// accepted iteration (score 0 when none was).
bool iterate(int32_t max_depth, Move* best, int32_t* last_score) {
  int32_t previous = 0;
  *best = Move{};
  *last_score = 0;
  for (i_depth = 1; i_depth <= max_depth; ++i_depth) {
    if (i_depth > 2 && !fixed_depth_run &&
        centis_since(search_start_time) > static_cast<int64_t>(time_for_move) * 2 / 3)
      break;

    const int32_t p = previous;
    bool unstable = false;
    Move move = search_root(p - ASPIRATION, p + ASPIRATION, i_depth);
    int32_t s = root_score;
    if (!time_exit) {
      if (s <= p - ASPIRATION) {
        unstable = true;
        int32_t a = s - WIDE_ASPIRATION, b = s + 1;
        move = search_root(a, b, i_depth);
        s = root_score;
        if (!time_exit) {
          if (s > a) {
            unstable = false;
            if (s >= b) {
              move = search_root(-INF, INF, i_depth);
              s = root_score;
              if (!time_exit) unstable = false;
            }
          } else {
            move = search_root(-INF - 1, s + 1, i_depth);
            s = root_score;
            if (s > -INF - 1 && !time_exit) unstable = false;
          }
        }
      } else if (s >= p + ASPIRATION) {
        int32_t a = s - 1, b = s + WIDE_ASPIRATION;
        move = search_root(a, b, i_depth);
        s = root_score;
        if (!time_exit) {
          if (s >= b) {
            move = search_root(s - 1, INF + 1, i_depth);
            s = root_score;
          } else if (s <= a) {
            unstable = true;
          }
        }
      }
    }

    if (!fixed_depth_run && poll_input() && i_depth > 1) {
      if (background_search) return false;
      if (!partner_sitting) break;
    }

    if (!first_move_aborted && !unstable) {
      if (time_exit && s < p - ACCEPT_DROP && s > LOSING_SCORE) break;
      if (s == -INF) return false;
      *best = move;
      previous = s;
      *last_score = s;
      if (i_depth >= 2 && thinking_allowed()) print_thinking(s);
      if (s > MATE_FOUND && INF - s < i_depth) break;
    }
    if (time_exit) break;
    reset_killer_counts();
  }
  if (i_depth > max_depth) i_depth = max_depth;
  return true;
}

}  // namespace

int32_t move_budget() {
  if (background_search) return BACKGROUND_BUDGET;
  if (fixed_move_time != 0) return fixed_move_time;
  // The base time spread over sixty moves, but never more than a tenth of
  // what the clock has left, so that a long game does not flag by thinking.
  int64_t t = (static_cast<int64_t>(tc_minutes) * 60 + tc_seconds) * 100 / 60;
  if (engine_clock_known) {
    t = std::min<int64_t>(t, engine_clock / 10);
    t = std::max<int64_t>(t, 1);
  }
  t = std::clamp<int64_t>(t, INT32_MIN, INT32_MAX);
  if (partner_sitting && t > PARTNER_SITTING_BUDGET) t = PARTNER_SITTING_BUDGET;
  return static_cast<int32_t>(t);
}

Move think() {
  reset_counters();
  move_now_requested = 0;
  if (poll_input() && (analyze_on || background_search)) return Move{};
  search_start_time = wall_now();
  const int32_t budget = move_budget();

  // A sit of its own is looked at afresh on the engine's turn: it goes on
  // only while the search still finds the reason, and is not told again.
  const bool sitting_again = !background_search && sit_mode == SIT_OWN;
  if (sitting_again) sit_mode = 0;

  // The opening books: the text book first, then the binary book, early in
  // the game and never for a background search.
  Move book{};
  if (book_line_moves < BOOK_LINE_MAX_MOVES && !analyze_on && !background_search) {
    book = probe_text_book();
    // A book that another engine is updating is waited for a little.
    if (book.to_square == 0) book = probe_binary_book(static_cast<int64_t>(budget) * 10 / BOOK_WAIT_SHARE);
  }
  if (!is_null_move(book) && tc_increment == 0) {
    announce_book_move(book);
    return book;
  }

  out("Material_outgoing:%d\n", Material_outgoing);
  out("root_to_move:%d\n", root_to_move);

  time_for_move = budget;

  // Learned positions go into the always-replace table, for searches with
  // more than a second to spend while the learning file is open.
  if (time_for_move > LEARN_LOAD_BUDGET && learn_file) load_learned_positions();

  prepare_tables();
  Move best;
  int32_t s;
  if (!iterate(MAX_ITERATION, &best, &s)) {
    // "?" while it sits on move: the loop plays what the search has.
    return background_search && move_now_requested ? best : Move{};
  }

  const bool mated_next = s == -(INF - 2);
  if (!background_search && s == INF - 2) game_state = white_to_move ? 3 : 2;

  // While pondering, the score is the opponent's: his troubles are no
  // reason for the engine to sit.
  const bool own_position = !background_search || white_to_move == comp_color;
  if (post_on && xboard_on && !background_search && game_state == 0 && s > MATE_FOUND)
    out("tellics ptell Mate in %d, give him no more pieces.\n", (INF - s) / 2);
  // A sit that is on already is neither told again nor changed by this.
  auto sit = [&](const char* tell) {
    if (sit_mode != 0) return;
    sit_mode = SIT_OWN;
    if (!sitting_again) out_text(tell);
  };
  if (own_position && s < -(INF - 4) && (partner_dead || partner_known)) {
    if (partner_dead) {
      // Both boards are lost: the game ends here.
      if (!background_search && mated_next) game_state = white_to_move ? 2 : 3;
      sit("tellics kibitz Both players dead...resigning...\ntellics resign\n");
    } else {
      sit("tellics ptell I'll have to sit...(dead)\n");
    }
    return best;
  }
  if (own_position && s > -60000 && s < -40000 && !partner_dead && partner_known) {
    sit("tellics ptell I'll have to sit...(lose piece that mates you)\n");
    return best;
  }
  // Without a partner to send pieces, a mate to come is no reason to stop
  // playing: the move is played and the game goes on.

  // With an increment the book move is played after the search all the same.
  if (tc_increment != 0 && !is_null_move(book)) {
    announce_book_move(book);
    return book;
  }
  return best;
}

namespace {
// Iterations 1..depth that neither the clock nor input stops.
bool iterate_to_depth(int32_t depth, Move* best, int32_t* score) {
  reset_counters();
  search_start_time = wall_now();
  time_for_move = BACKGROUND_BUDGET;
  prepare_tables();
  fixed_depth_run = true;
  if (depth > MAX_ITERATION) depth = MAX_ITERATION;
  const bool has_move = iterate(depth, best, score);
  fixed_depth_run = false;
  return has_move;
}
}  // namespace

Move think_move_now() {
  Move best;
  int32_t s;
  if (!iterate_to_depth(MOVE_NOW_DEPTH, &best, &s)) return Move{};
  if (s == INF - 2) game_state = white_to_move ? 3 : 2;
  return best;
}

Move search_fixed_depth(int32_t depth) {
  clear_tt();
  clear_quiescent_table();
  ecache_reset();
  Move best;
  int32_t s;
  if (!iterate_to_depth(depth, &best, &s)) return Move{};  // root_score tells why (-INF: no legal move)
  root_score = s;
  return best;
}

}  // namespace quarlo
