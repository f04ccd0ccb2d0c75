// The strong search's move machinery beside the generator: a move rebuilt
// from its packed form (the table's move, the killers) and checked against
// the board, the static exchange of a capture or a drop, and the staged
// picker that hands a node its moves best first and generates the quiet
// moves and drops only when the earlier stages did not cut.
#pragma once
#include <cstdint>

#include "eval/strong_eval.h"
#include "position/position.h"

namespace quarlo {

// The move that packed names (pack_move) when the side to move may play it
// here, up to the legality of leaving the own king in check.
bool strong_move_from_packed(uint32_t packed, Move* out);

// May the side to move drop this piece? Announced (ghost) pieces follow the
// generator's rule.
bool strong_may_drop(int32_t code);

// Does the exchange the move starts on its target square gain at least
// threshold for the side to move (pieces at their strong values, drops that
// may follow not counted)?
bool strong_see_ge(const Move& m, int32_t threshold);

inline bool strong_is_capture(const Move& m) {
  return m.from_square != 0 && (m.captured_piece != empty_square || m.ep_flag != 0);
}
inline bool strong_is_promotion(const Move& m) { return m.from_square != 0 && m.promoted_piece != 0; }
// The piece that moves (for a drop, the piece dropped).
inline int32_t strong_mover(const Move& m) { return m.from_square == 0 ? m.promoted_piece : pos.board[m.from_square]; }
// The order of captures and promotions: by the victim and the piece
// promoted to, then by the cheaper attacker.
inline int32_t strong_capture_key(const Move& m) {
  const int32_t victim = m.ep_flag ? strong_piece_value(white_pawn) : strong_piece_value(m.captured_piece);
  const int32_t promo = strong_is_promotion(m) ? strong_piece_value(m.promoted_piece) : 0;
  return (victim + promo) * 16 - strong_piece_value(pos.board[m.from_square]) / 16;
}

// The stages of a node's moves: the table's move before any generation,
// the captures that do not lose material (by victim, then attacker), the
// killers and the counter-move, the quiet moves and drops by history (the
// best ones sorted, the rest in the generator's order), then the captures
// that lose material.
struct StrongPicker {
  enum Stage : int {
    TABLE_MOVE,
    MAKE_CAPTURES,
    GOOD_CAPTURES,
    KILLER_1,
    KILLER_2,
    COUNTER,
    MAKE_QUIETS,
    QUIETS,
    BAD_CAPTURES,
    DONE
  };
  // The node's lists (moves, their sort keys, their order) have room for
  // MAX_MOVES each; history[piece][to] orders the quiet moves; quiet moves
  // scored below sort_limit keep the generator's order.
  StrongPicker(Move* list, int32_t* keys, int* order, const int32_t (*history)[BOARD_SQUARES], uint32_t table_move,
               uint32_t killer1, uint32_t killer2, uint32_t counter, int32_t sort_limit);
  // The next move: the list and index to make it from, or false when none
  // is left.
  bool next(Move** list, int* index);
  // From now on no more quiet moves (move-count pruning).
  void skip_quiets() { skipping_quiets = true; }
  // What the picker learnt of the last move's exchange: 1 a capture that
  // does not lose, -1 one that does, 0 not looked at.
  int exchange() const { return exchange_; }

 private:
  bool tried(uint32_t packed) const;
  bool special(uint32_t packed);

  Move* list_;
  int32_t* keys_;
  int* order_;
  const int32_t (*history_)[BOARD_SQUARES];
  uint32_t table_move_, killer1_, killer2_, counter_;
  int32_t sort_limit_;
  Stage stage_ = TABLE_MOVE;
  bool skipping_quiets = false;
  int exchange_ = 0;
  Move specials_[4];  // the table's move, the killers and the counter-move as they are played
  uint32_t played_[4] = {0, 0, 0, 0};
  int nplayed_ = 0;
  int ncaptures_ = 0, cur_ = 0, end_ = 0;
  static constexpr int BAD_KEPT = 128;
  int bad_[BAD_KEPT];
  int nbad_ = 0, bad_cur_ = 0;
};

}  // namespace quarlo
