// Move ordering: the rich scheme (checks and drops near the enemy king) along
// the principal variation and at the root, the cheap scheme (captures,
// history, killers) everywhere else; killers and the history table.
#pragma once
#include <cstdint>

#include "position/position.h"

namespace quarlo {

extern int32_t searching_pv;
extern uint32_t history_table[BOARD_SQUARES][BOARD_SQUARES];
extern Move killer1[MAX_PLY];
extern Move killer2[MAX_PLY];
extern Move killer3[MAX_PLY];
extern int32_t killer_count1[MAX_PLY];
extern int32_t killer_count2[MAX_PLY];
extern int32_t killer_count3[MAX_PLY];

extern const int32_t mvv_value[14];
extern const int32_t lva_rank[14];

// Same origin, destination and promoted (or dropped) piece.
inline bool same_move(const Move& a, const Move& b) {
  return a.from_square == b.from_square && a.to_square == b.to_square && a.promoted_piece == b.promoted_piece;
}

// The picks after the first that order_moves finds while scoring.
constexpr int KNOWN_NEXT = 2;
// Returns the move select_move would take first (-1 for an empty list); when
// next is given, it gets the moves select_move would take after that one
// (-1 past the end of the list).
int order_moves(const Move* moves, int32_t* scores, int count, int hash_index, int* next = nullptr);
// Index of the best remaining score (lowest index among equals), which is
// then used up; -1 when no move is left.
int select_move(int32_t* scores, int count);
// Takes moves in select_move's order: the first picks as order_moves found
// them (a cutoff usually comes early), then the rest sorted once by score and
// generation order.
struct MovePicker {
  int32_t* scores;
  int count;
  int* order;  // room for count indices
  int first = -1;  // the first pick when already known (order_moves' answer)
  int next[KNOWN_NEXT] = {-1, -1};  // the picks after it, when known
  int picked = 0;
  int sorted = -1;
  int pos = 0;
};
// The picks that scan or sort the scores; pick_move takes the others inline.
int pick_unsorted(MovePicker& p);
inline int pick_move(MovePicker& p) {
  if (p.sorted >= 0) {
    if (p.pos >= p.sorted) return -1;
    const int i = p.order[p.pos++];
    p.scores[i] = -1;
    return i;
  }
  if (p.picked <= KNOWN_NEXT && p.first >= 0) {
    const int i = p.picked == 0 ? p.first : p.next[p.picked - 1];
    if (i >= 0) {
      ++p.picked;
      p.scores[i] = -1;
      return i;
    }
  }
  return pick_unsorted(p);
}

void update_killers(const Move& m, int at_ply);
// Clear history and killers (before the first iteration) or only the
// killer counts (before every further iteration).
void reset_ordering();
void reset_killer_counts();

}  // namespace quarlo
