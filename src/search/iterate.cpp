#include "search/iterate.h"

#include <cstring>
#ifdef QUARLO_COUNT_FALLBACK
#include <cstdio>
#endif

#include "eval/ecache.h"
#include "platform/output.h"
#include "position/attack.h"
#include "position/makemove.h"
#include "position/movegen.h"
#include "search/ordering.h"
#include "search/poll.h"
#include "search/root.h"
#include "search/search.h"
#include "search/strong_search.h"
#include "search/thinking.h"
#include "search/tt.h"

namespace quarlo {

int32_t i_depth = 1;
int32_t depth_completed = 0;
WallTime search_start_time{0, 0};

namespace {

constexpr int32_t ASPIRATION = 100;
constexpr int32_t WIDE_ASPIRATION = 600;
constexpr int32_t ACCEPT_DROP = 50;
constexpr int32_t LOSING_SCORE = -900000;

// Counters and the ply, as every search starts.
void reset_counters() {
  reset_search_counters();
  ECacheProbes = ECacheHits = 0;
  search_counters.TTProbes = search_counters.TTHits = search_counters.TTStores = 0;
  ply = 0;
}

void prepare_tables() {
  std::memset(pv, 0, sizeof pv);
  reset_ordering();
  clear_depth_table();
  root_score = 0;
}

// The first legal move in the generator's order (the all-zero move when
// there is none).
Move first_legal_move() {
  static Move list[MAX_MOVES];
  gen_all(list);
  const int count = numb_moves;
  for (int i = 0; i < count; ++i) {
    make(list, i);
    const bool legal = check_legal(list, i) != 0;
    unmake(list, i);
    if (legal) return list[i];
  }
  return Move{};
}

// A search of the engine's own turn that the clock or "?" ended before any
// iteration was accepted still plays: the move of the latest root search
// that finished a root move, else the first legal move. A turn without a
// move would lose on time with moves on the board.
Move unaccepted_move(const Move& searched) {
  const bool finished = !is_null_move(searched);
#ifdef QUARLO_COUNT_FALLBACK
  // Counting builds only: standard output stays as it is.
  std::fprintf(stderr, "fallback-move %s\n", finished ? "searched" : "first-legal");
#endif
  return finished ? searched : first_legal_move();
}

// The iterations, from depth 1 up to max_depth. Returns false when the search
// is to give no move at all (a background search that input stopped, or a
// position without legal moves); best and score otherwise hold the last
// accepted iteration (score 0 when none was, and then, for the engine's own
// turn, the move of unaccepted_move).
bool iterate(int32_t max_depth, Move* best, int32_t* last_score) {
  int32_t previous = 0;
  depth_completed = 0;
  *best = Move{};
  *last_score = 0;
  bool accepted = false;
  // The move of the latest root search that finished a root move: only a
  // move searched to the end is ever returned by one.
  Move searched{};
  auto root = [&](int32_t alpha, int32_t beta) {
    const Move m = search_root(alpha, beta, i_depth);
    if (!is_null_move(m)) searched = m;
    return m;
  };
  for (i_depth = 1; i_depth <= max_depth; ++i_depth) {
    if (i_depth > 2 && !search_flags.fixed_depth_run &&
        centis_since(search_start_time) > static_cast<int64_t>(search_input.time_for_move) * 2 / 3)
      break;

    const int32_t p = previous;
    bool unstable = false;
    Move move = root(p - ASPIRATION, p + ASPIRATION);
    int32_t s = root_score;
    if (!search_flags.time_exit) {
      if (s <= p - ASPIRATION) {
        unstable = true;
        int32_t a = s - WIDE_ASPIRATION, b = s + 1;
        move = root(a, b);
        s = root_score;
        if (!search_flags.time_exit) {
          if (s > a) {
            unstable = false;
            if (s >= b) {
              move = root(-INF, INF);
              s = root_score;
              if (!search_flags.time_exit) unstable = false;
            }
          } else {
            move = root(-INF - 1, s + 1);
            s = root_score;
            if (s > -INF - 1 && !search_flags.time_exit) unstable = false;
          }
        }
      } else if (s >= p + ASPIRATION) {
        int32_t a = s - 1, b = s + WIDE_ASPIRATION;
        move = root(a, b);
        s = root_score;
        if (!search_flags.time_exit) {
          if (s >= b) {
            move = root(s - 1, INF + 1);
            s = root_score;
          } else if (s <= a) {
            unstable = true;
          }
        }
      }
    }

    if (!search_flags.fixed_depth_run && poll_input() && i_depth > 1) {
      if (search_input.background_search) return false;
      if (!search_input.partner_sitting) break;
    }

    if (!search_flags.first_move_aborted && !unstable) {
      if (search_flags.time_exit && s < p - ACCEPT_DROP && s > LOSING_SCORE) break;
      if (s == -INF) return false;
      *best = move;
      accepted = true;
      depth_completed = i_depth;
      previous = s;
      *last_score = s;
      if (i_depth >= 2 && thinking_allowed()) print_thinking(s);
      if (s > MATE_FOUND && INF - s < i_depth) break;
    }
    if (search_flags.time_exit) break;
    reset_killer_counts();
  }
  if (i_depth > max_depth) i_depth = max_depth;
  if (!accepted && !search_flags.fixed_depth_run && !search_input.background_search && !search_input.analyze_on)
    *best = unaccepted_move(searched);
  return true;
}

}  // namespace

void begin_search(const SearchInput& input) {
  search_input = input;
  reset_counters();
}

bool search_within(const SearchInput& input, Move* best, int32_t* score) {
  search_input = input;
  if (input.strong) return strong_iterate(MAX_ITERATION, best, score);
  prepare_tables();
  return iterate(MAX_ITERATION, best, score);
}

bool search_to_depth(int32_t depth, const SearchInput& input, Move* best, int32_t* score) {
  SearchInput unbounded = input;
  unbounded.time_for_move = BACKGROUND_BUDGET;
  begin_search(unbounded);
  search_start_time = wall_now();
  search_flags.fixed_depth_run = true;
  if (depth > MAX_ITERATION) depth = MAX_ITERATION;
  bool has_move;
  if (input.strong) {
    has_move = strong_iterate(depth, best, score);
  } else {
    prepare_tables();
    has_move = iterate(depth, best, score);
  }
  search_flags.fixed_depth_run = false;
  return has_move;
}

Move search_fixed_depth(int32_t depth, const SearchInput& input) {
  clear_tt();
  clear_quiescent_table();
  ecache_reset();
  if (input.strong) strong_search_reset();
  Move best;
  int32_t s;
  if (!search_to_depth(depth, input, &best, &s)) return Move{};  // root_score tells why (-INF: no legal move)
  root_score = s;
  return best;
}

}  // namespace quarlo
