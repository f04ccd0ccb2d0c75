// The evaluation of the strong mode, for a game with drops: material on the
// board and in hand, a share of what captures have sent to the partner,
// piece placement, and king safety as drops make it, all read off one map of
// the squares each side attacks. Its weights live in one table that can be
// changed while the engine runs.
#pragma once
#include <cstdint>

namespace quarlo {

// Every field is an int32_t: the parameter list covers the table field by
// field. King danger (kd_) is counted in danger units; the penalty is the
// square of the summed danger over kd_divisor, in centipawns.
struct StrongWeights {
  int32_t board_value[5];     // by kind: pawn, knight, bishop, rook, queen, before flattening
  int32_t flatten;            // a value v counts v * flatten / (flatten + v)
  int32_t hand_bonus[5];      // a piece in hand can go anywhere at once
  int32_t ghost_percent;      // share of a hand value for an announced piece
  int32_t sent_percent;       // share of the material sent to the partner
  int32_t tempo;
  int32_t drop_mobility[5];   // per safe empty square in the opponent's half, for a kind in hand
  int32_t far_piece;          // quarters of a centipawn per unit of distance to own king x to enemy king
  int32_t hand_idle_danger;   // danger at which the hand bonus of the threatened side is gone

  int32_t kd_attacker[5];     // per piece attacking the king zone, times the number of attackers
  int32_t kd_king_attack;     // per attack on a square next to the king
  int32_t kd_weak_square;     // per zone square attacked and held only weakly
  int32_t kd_drop_square;     // per empty undefended zone square while the attacker holds pieces
  int32_t kd_hand[5];         // per piece the attacker holds (at most kd_hand_count of a kind)
  int32_t kd_hand_count;
  int32_t kd_safe_check[5];   // a safe check by a piece or a drop of the kind
  int32_t kd_unsafe_check;
  int32_t kd_virtual_check;   // a drop check of a kind the attacker does not hold ...
  int32_t kd_virtual_base;    // ... weighted virtual_check * base / (base + value)
  int32_t kd_virtual_mate;    // such a check against a king with no flight square
  int32_t kd_drop_mate;       // a drop check the attacker can play against such a king
  int32_t kd_shield;          // per missing pawn in front of the king
  int32_t kd_open_file;       // no own pawn on the king's file
  int32_t kd_threshold;       // below this the danger costs nothing
  int32_t kd_divisor;
  int32_t kd_cap;             // centipawns
  int32_t kd_density_floor;   // percent of the penalty with no material left
};

extern const StrongWeights STRONG_DEFAULT_WEIGHTS;
// The weights in use; change them through the parameters below.
extern StrongWeights strong_weights;

struct StrongParam {
  const char* name;
  int32_t* value;
  int32_t default_value;
  int32_t min;
  int32_t max;
};
// Every weight of the evaluation, for options and tuning.
const StrongParam* strong_eval_params(int* count);
void strong_eval_reset_params();  // back to the defaults
// After a change of a weight: values outside their range are brought to the
// nearest end, the values derived from the table are made anew and the
// evaluation cache is emptied, so that the next evaluation counts with the
// new weights.
void strong_eval_params_changed();

// The side to move's view. Cached (board and hands) in the evaluation cache.
int32_t strong_eval();
// White's view, uncached, for tests.
int32_t strong_eval_white();
// Value of a captured piece of this code, for ordering and pruning (positive;
// 0 for a king, an empty square and off the board).
int32_t strong_piece_value(int32_t code);

}  // namespace quarlo
