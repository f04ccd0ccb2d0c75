// The full-width search below the root: principal-variation search with a
// transposition table, null move, threat and check extensions, razoring and
// futility at the last plies and the drop reductions; the repetition test,
// the attacker count and the time-exit test shared with the quiescence search.
#pragma once
#include <cstdint>

#include "position/position.h"
#include "search/search_input.h"
#include "search/search_state.h"

namespace quarlo {

constexpr int32_t INF = 1000000;
// The score of a position whose side to move can take the enemy king.
constexpr int32_t KING_CAPTURE_SCORE = 50000;
constexpr uint32_t NULL_MOVE_KEY = 0xDEADBEEFu;
// Deepest ply a node may have: its children would pass the per-ply tables.
constexpr int32_t SEARCH_PLY_LIMIT = MAX_PLY - 1;

extern Move pv[MAX_PLY][MAX_PLY];
extern int32_t pv_length[MAX_PLY];

// One move list and one score list per ply, kept off the call stack.
extern Move ply_moves[MAX_PLY][MAX_MOVES];
extern int32_t ply_scores[MAX_PLY][MAX_MOVES];
extern int ply_order[MAX_PLY][MAX_MOVES];

// known_in_check: whether the side to move is in check, when the caller
// knows it (as the quiescence search is told); else the node finds out.
constexpr int32_t IN_CHECK_UNKNOWN = -1;
int32_t search(int32_t alpha, int32_t beta, int32_t depth, int32_t is_null,
               int32_t known_in_check = IN_CHECK_UNKNOWN);
int32_t is_draw();
int32_t count_attackers(int32_t square, int32_t side);
// The test every 4096 nodes: 1 (and time_exit set) when the search must stop.
int32_t time_check();
// Right after a move was made: does it give check? Inside the search the
// side now to move was not in check before the move (its opponent's move
// was legal), so only the moved piece and the line it opened can attack.
bool move_gives_check(const Move& m);
// pv[at][at..] = move followed by the line of the next ply.
void update_pv(int at, const Move& move);

}  // namespace quarlo
