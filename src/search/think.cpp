#include "search/think.h"

#include <cstring>

#include "book/book_probe.h"
#include "book/book_state.h"
#include "book/learn_file.h"
#include "book/text_book.h"
#include "driver/config.h"
#include "driver/game_record.h"
#include "driver/partner_state.h"
#include "driver/xboard.h"
#include "eval/ecache.h"
#include "platform/output.h"
#include "position/material.h"
#include "position/movegen.h"
#include "position/notation.h"
#include "search/ordering.h"
#include "search/poll.h"
#include "search/root.h"
#include "search/search.h"
#include "search/thinking.h"
#include "search/tt.h"

namespace quarlo {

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
        centis_since(search_start_time) > static_cast<int64_t>(search_input.time_for_move) * 2 / 3)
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

Move think() {
  search_input = SearchInput{xboard_on,        post_on,        background_search, analyze_on,
                             partner_sitting,  partner_dead,   razor_material,    razor_drops,
                             prune_hanging_drops, search_input.time_for_move};
  reset_counters();
  if (poll_input() && (analyze_on || background_search)) return Move{};
  search_start_time = wall_now();

  // The opening books: the text book first, then the binary book, early in
  // the game and never for a background search.
  Move book{};
  if (book_line_moves < BOOK_LINE_MAX_MOVES && !analyze_on && !background_search) {
    book = probe_text_book();
    if (book.to_square == 0) book = probe_binary_book();
  }
  if (!is_null_move(book) && tc_increment == 0) {
    announce_book_move(book);
    return book;
  }

  out("Material_outgoing:%d\n", pos.Material_outgoing);
  out("root_to_move:%d\n", root_to_move);

  if (background_search) {
    search_input.time_for_move = BACKGROUND_BUDGET;
  } else if (fixed_move_time != 0) {
    search_input.time_for_move = fixed_move_time;
  } else {
    int64_t t = static_cast<int64_t>(tc_minutes) * 6000 / 60;
    if (t > INT32_MAX) t = INT32_MAX;
    if (t < INT32_MIN) t = INT32_MIN;
    search_input.time_for_move = static_cast<int32_t>(t);
    if (partner_sitting && search_input.time_for_move > PARTNER_SITTING_BUDGET) search_input.time_for_move = PARTNER_SITTING_BUDGET;
  }

  // Learned positions go into the always-replace table, for searches with
  // more than a second to spend while the learning file is open.
  if (search_input.time_for_move > LEARN_LOAD_BUDGET && learn_file) load_learned_positions();

  prepare_tables();
  Move best;
  int32_t s;
  if (!iterate(MAX_ITERATION, &best, &s)) return Move{};

  if (!background_search) {
    if (s == INF - 2) game_state = side_to_move_mates();
    if (s == -(INF - 2)) game_state = mated_side_to_move();
  }

  // While pondering, the score is the opponent's: his troubles are no
  // reason for the engine to sit.
  const bool own_position = !background_search || pos.white_to_move == comp_color;
  if (post_on && xboard_on && !background_search && game_state == game_on && s > MATE_FOUND)
    out("tellics ptell Mate in %d, give him no more pieces.\n", (INF - s) / 2);
  if (own_position && s < -(INF - 4)) {
    sit_mode = 1;
    if (s > -INF) {
      if (partner_dead)
        out("tellics kibitz Both players dead...resigning...\ntellics resign\n");
      else
        out("tellics ptell I'll have to sit...(dead)\n");
    }
    return best;
  }
  if (own_position && s > -60000 && s < -40000 && !partner_dead) {
    sit_mode = 1;
    out("tellics ptell I'll have to sit...(lose piece that mates you)\n");
    return best;
  }

  // With an increment the book move is played after the search all the same.
  if (tc_increment != 0 && !is_null_move(book)) {
    announce_book_move(book);
    return book;
  }
  return best;
}

Move search_fixed_depth(int32_t depth, const SearchInput& input) {
  search_input = input;
  reset_counters();
  search_start_time = wall_now();
  search_input.time_for_move = BACKGROUND_BUDGET;
  clear_tt();
  clear_quiescent_table();
  ecache_reset();
  prepare_tables();
  fixed_depth_run = true;
  Move best;
  int32_t s;
  if (depth > MAX_ITERATION) depth = MAX_ITERATION;
  const bool has_move = iterate(depth, &best, &s);
  fixed_depth_run = false;
  if (!has_move) return Move{};  // root_score tells why (-INF: no legal move)
  root_score = s;
  return best;
}

}  // namespace quarlo
