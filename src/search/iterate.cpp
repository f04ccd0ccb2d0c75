#include "search/iterate.h"

#include <cstring>

#include "eval/ecache.h"
#include "platform/output.h"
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
bool fixed_depth_run = false;

namespace {

constexpr int32_t ASPIRATION = 100;
constexpr int32_t WIDE_ASPIRATION = 600;
constexpr int32_t ACCEPT_DROP = 50;
constexpr int32_t LOSING_SCORE = -900000;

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
  depth_completed = 0;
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
      if (search_input.background_search) return false;
      if (!search_input.partner_sitting) break;
    }

    if (!first_move_aborted && !unstable) {
      if (time_exit && s < p - ACCEPT_DROP && s > LOSING_SCORE) break;
      if (s == -INF) return false;
      *best = move;
      depth_completed = i_depth;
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
  begin_search(input);
  search_start_time = wall_now();
  search_input.time_for_move = BACKGROUND_BUDGET;
  fixed_depth_run = true;
  if (depth > MAX_ITERATION) depth = MAX_ITERATION;
  bool has_move;
  if (input.strong) {
    has_move = strong_iterate(depth, best, score);
  } else {
    prepare_tables();
    has_move = iterate(depth, best, score);
  }
  fixed_depth_run = false;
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
