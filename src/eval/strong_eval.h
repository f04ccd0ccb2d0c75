// The evaluation of the strong mode, for a game with drops: material on the
// board and in hand, a share of what captures have sent to the partner,
// piece placement, and king safety as drops make it. Its weights live in one
// table.
#pragma once
#include <cstdint>

namespace quarlo {

struct StrongWeights {
  int32_t board_value[6];     // by kind: pawn, knight, bishop, rook, queen (king unused)
  int32_t hand_value[6];      // a piece in hand can go anywhere at once
  int32_t ghost_percent;      // share of a hand value for an announced piece
  int32_t sent_percent;       // share of the material sent to the partner
  int32_t tempo;
  int32_t king_hot_percent;   // per attacked empty square next to the king, of the droppable hand value
  int32_t king_hot_cap;
  int32_t king_attack_unit;   // times units squared
  int32_t king_attack_cap;
  int32_t king_shield;        // per missing pawn in front of the king
  int32_t king_open_file;     // per half-open file at the king
};

extern const StrongWeights STRONG_WEIGHTS;

// A weight or margin of the strong mode that the engine offers as an option.
struct StrongParam { const char* name; int32_t* value; int32_t default_value; int32_t min; int32_t max; };

// The side to move's view. Cached (board and hands) in the evaluation cache.
int32_t strong_eval();
// White's view, uncached, for tests.
int32_t strong_eval_white();
// Value of a captured piece of this code, for ordering and pruning (positive).
int32_t strong_piece_value(int32_t code);

}  // namespace quarlo
