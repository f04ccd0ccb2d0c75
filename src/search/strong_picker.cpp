/*
 * Hands a search node its moves one at a time and postpones work that an early cutoff would make
 * needless. Moves remembered as packed numbers are rebuilt against the current board, because the
 * position they came from may differ. Captures are ordered by key and put through a static
 * exchange that decides whether they come early or last. The picker is a state machine over the
 * caller's arrays: it fills the front with captures, later appends the other moves behind them,
 * and gives out indexes into the list. It reads the global position, so the node's last move must
 * be undone before the next one is requested.
 */
#include "search/strong_picker.h"

#include <algorithm>

#include "eval/strong_eval.h"
#include "position/attack.h"
#include "position/hand.h"
#include "position/movegen.h"
#include "search/strong_tt.h"

namespace quarlo {

namespace {

// Steps on a board 12 squares wide: 10 is one row up and two files left, 25 two rows up and one
// file right.
constexpr int KNIGHT_STEPS[8] = {10, -10, 14, -14, 23, -23, 25, -25};
// The order matters: least_attacker takes the first four as ranks and files and the last four as
// diagonals.
constexpr int KING_STEPS[8] = {1, -1, 12, -12, 11, -11, 13, -13};
constexpr int32_t KING_VALUE = 20000;
// Above every history score: promotions among the quiet moves come first.
constexpr int32_t HISTORY_LIMIT = 1 << 24;

inline bool is_white_code(int32_t code) { return (code & 1) != 0; }
// Zero marks a drop in a packed move, so it is no square. The range is tested before file_of is
// indexed, since a packed byte can be as large as 255.
inline bool on_board(int32_t s) { return s > 0 && s < BOARD_SQUARES && file_of[s] != 0; }
inline bool is_king(int32_t code) { return code == white_king || code == black_king; }
inline bool is_pawn(int32_t code) { return code == white_pawn || code == black_pawn; }

// The high king value makes the king the last choice among the attackers on the lines.
inline int32_t see_value(int32_t code) { return is_king(code) ? KING_VALUE : strong_piece_value(code); }

// Expects the caller to have ruled out an own piece or a king on the target. A promotion piece is
// required on the last rank, queen or knight of the mover's colour, and must be 0 elsewhere.
bool pawn_move(int32_t from, int32_t to, int32_t promo, bool white, Move* out) {
  const int32_t* b = pos.board;
  const int32_t forward = white ? 12 : -12;
  const int32_t last_rank = white ? 8 : 1;
  const bool promotes = rank_of[to] == last_rank;
  if (promotes) {
    const int32_t queen = white ? white_queen : black_queen, knight = white ? white_knight : black_knight;
    if (promo != queen && promo != knight) return false;
  } else if (promo != 0) {
    return false;
  }
  const int32_t d = to - from;
  if (d == forward) {
    if (b[to] != empty_square) return false;
    *out = Move{from, to, empty_square, promo, 0, 0};
    return true;
  }
  if (d == 2 * forward) {
    if (rank_of[from] != (white ? 2 : 7) || b[from + forward] != empty_square || b[to] != empty_square) return false;
    *out = Move{from, to, empty_square, 0, 0, 0};
    return true;
  }
  if (d != forward + 1 && d != forward - 1) return false;
  const int32_t v = b[to];
  if (v != empty_square) {
    *out = Move{from, to, v, promo, 0, 0};
    return true;
  }
  // En passant, under the generator's conditions.
  const int32_t their_pawn = white ? black_pawn : white_pawn;
  // The target is empty here, and the pawn taken stands one row behind it. White going from 78 to
  // 89 has a step of 11 and needs a black pawn on 77. That pawn is recorded as the captured piece
  // although the target square is empty.
  if (pos.ep_square == 0 || to != pos.ep_square || b[to - forward] != their_pawn) return false;
  *out = Move{from, to, their_pawn, 0, 0, 1};
  return true;
}

// Tests only that king and rook are unmoved, that the rook is still there and that the squares
// between are empty. Attacks on the king or its path are not examined. The fifth field numbers the
// castling: 1 and 2 for White, 3 and 4 for Black.
bool castling_move(int32_t from, int32_t to, bool white, Move* out) {
  const int32_t* b = pos.board;
  if (white) {
    if (from != 30 || pos.moved[30] != 0) return false;
    if (to == 32 && pos.moved[33] == 0 && b[33] == white_rook && b[31] == empty_square && b[32] == empty_square) {
      *out = Move{30, 32, empty_square, 0, 1, 0};
      return true;
    }
    if (to == 28 && pos.moved[26] == 0 && b[26] == white_rook && b[27] == empty_square && b[28] == empty_square &&
        b[29] == empty_square) {
      *out = Move{30, 28, empty_square, 0, 2, 0};
      return true;
    }
    return false;
  }
  if (from != 114 || pos.moved[114] != 0) return false;
  if (to == 116 && pos.moved[117] == 0 && b[117] == black_rook && b[115] == empty_square && b[116] == empty_square) {
    *out = Move{114, 116, empty_square, 0, 3, 0};
    return true;
  }
  if (to == 112 && pos.moved[110] == 0 && b[110] == black_rook && b[111] == empty_square && b[112] == empty_square &&
      b[113] == empty_square) {
    *out = Move{114, 112, empty_square, 0, 4, 0};
    return true;
  }
  return false;
}

// The least valuable piece of one colour that attacks the square, with the
// pieces on gone[] taken off the board; 0 when none does.
int32_t least_attacker(int32_t square, bool white, const bool* gone, int32_t* from) {
  const int32_t* b = pos.board;
  const int c = white ? 0 : 1;
  // Knight steps from the corners 26 and 117 reach indexes 1 and 142, so both the board and gone[]
  // must cover the border.
  auto here = [&](int32_t s, int32_t code) { return b[s] == code && !gone[s]; };
  const int32_t pawn = white_pawn + c;
  // Looks backwards from the target: a white attacker stands one row below it, a black one above.
  // Pawns, then knights, are returned at once without comparing values with the sliders.
  for (int32_t s : {white ? square - 11 : square + 11, white ? square - 13 : square + 13})
    if (here(s, pawn)) {
      *from = s;
      return pawn;
    }
  const int32_t knight = white_knight + c;
  for (int d : KNIGHT_STEPS)
    if (here(square + d, knight)) {
      *from = square + d;
      return knight;
    }
  // The sliders: the nearest piece on each line, looking through the gone.
  const int32_t bishop = white_bishop + c, rook = white_rook + c, queen = white_queen + c, king = white_king + c;
  int32_t best = 0, best_from = 0, best_value = INT32_MAX;
  for (int k = 0; k < 8; ++k) {
    const int d = KING_STEPS[k];
    const bool diagonal = k >= 4;
    int32_t s = square + d;
    while (b[s] == empty_square || (b[s] != off_board && gone[s])) s += d;
    const int32_t p = b[s];
    if (p == off_board) continue;
    // A king counts only on the adjacent square, so one standing behind a removed piece does not
    // attack. Any other piece that does not fit the line blocks it.
    const bool fits = p == queen || (diagonal ? p == bishop : p == rook) || (p == king && s == square + d);
    if (!fits) continue;
    const int32_t v = see_value(p);
    if (v < best_value) {
      best_value = v;
      best = p;
      best_from = s;
    }
  }
  *from = best_from;
  return best;
}

}  // namespace

// Holding 2 with 1 announced allows the drop, as one is really in hand. Holding 1 with 1 announced
// allows it only when comp_color is not to move, or when the other side holds fewer of the twin
// piece than its announced count.
bool strong_may_drop(int32_t code) {
  const int side = pos.white_to_move ? 0 : 1, other = 1 - side;
  const int32_t n = pos.holding[side][code];
  if (n == 0) return false;
  const int32_t twin = swap_colour[code];
  return n > pos.ghost_holding[side][code] || pos.white_to_move != comp_color ||
         pos.holding[other][twin] < pos.ghost_holding[other][twin];
}

bool strong_move_from_packed(uint32_t packed, Move* out) {
  if (packed == 0) return false;
  // The low byte is the origin, the next the target, the third the promoted or dropped piece. A
  // move from 42 to 66 packs to 42 + 66 * 256 = 16938.
  const int32_t from = static_cast<int32_t>(packed & 0xff), to = static_cast<int32_t>((packed >> 8) & 0xff);
  const int32_t promo = static_cast<int32_t>((packed >> 16) & 0xff);
  if (!on_board(to)) return false;
  const bool white = pos.white_to_move != 0;
  const int32_t* b = pos.board;
  if (from == 0) {
    if (!is_piece(promo) || is_king(promo) || is_white_code(promo) != white || b[to] != empty_square) return false;
    if (is_pawn(promo) && (rank_of[to] == 1 || rank_of[to] == 8)) return false;
    if (!strong_may_drop(promo)) return false;
    *out = Move{0, to, empty_square, promo, 0, 0};
    return true;
  }
  if (!on_board(from)) return false;
  const int32_t p = b[from];
  if (!is_piece(p) || is_white_code(p) != white) return false;
  const int32_t v = b[to];
  if (v != empty_square && (is_white_code(v) == white || is_king(v))) return false;
  // Pawns go first because they alone may carry a promotion piece; for other board moves a nonzero
  // one is refused just below.
  if (is_pawn(p)) return pawn_move(from, to, promo, white, out);
  if (promo != 0) return false;
  const int32_t d = to - from;
  switch (p) {
    case white_knight:
    case black_knight:
      if (std::find(std::begin(KNIGHT_STEPS), std::end(KNIGHT_STEPS), d) == std::end(KNIGHT_STEPS)) return false;
      break;
    case white_king:
    case black_king:
      if (d == 2 || d == -2) return castling_move(from, to, white, out);
      if (std::find(std::begin(KING_STEPS), std::end(KING_STEPS), d) == std::end(KING_STEPS)) return false;
      break;
    default: {
      // Only bishops, rooks and queens get here. A zero step means the two squares share no line,
      // and must be refused before the walk, which would otherwise never advance.
      const int32_t step = line_step(from, to);
      if (step == 0) return false;
      const bool line = is_line_step(step);
      if ((p == white_bishop || p == black_bishop) && line) return false;
      if ((p == white_rook || p == black_rook) && !line) return false;
      for (int32_t s = from + step; s != to; s += step)
        if (b[s] != empty_square) return false;
    }
  }
  *out = Move{from, to, v, 0, 0, 0};
  return true;
}

bool strong_see_ge(const Move& m, int32_t threshold) {
  if (m.castle_flag) return threshold <= 0;
  const int32_t to = m.to_square;
  // gain[d]: what the side that makes the d-th capture has won, if the
  // exchange stopped there.
  int32_t gain[40];
  gain[0] = 0;
  if (strong_is_capture(m)) gain[0] = m.ep_flag ? strong_piece_value(white_pawn) : strong_piece_value(m.captured_piece);
  int32_t on_square = strong_mover(m);
  if (strong_is_promotion(m)) {
    gain[0] += strong_piece_value(m.promoted_piece) - strong_piece_value(white_pawn);
    on_square = m.promoted_piece;
  }
  // The replies can only lower the first gain, so a move already below the threshold needs no
  // exchange.
  if (gain[0] < threshold) return false;
  bool gone[BOARD_SQUARES] = {};
  if (m.from_square) gone[m.from_square] = true;
  bool white = pos.white_to_move == 0;  // the side to capture next
  int d = 0;
  while (d < 38) {
    int32_t from;
    const int32_t attacker = least_attacker(to, white, gone, &from);
    if (attacker == 0) break;
    if (is_king(attacker)) {
      // A king takes only what nobody defends.
      int32_t other;
      // The king's own side has just been chosen as the capturer, so any remaining attacker of the
      // other colour would retake it.
      if (least_attacker(to, !white, gone, &other) != 0) break;
    }
    ++d;
    gain[d] = see_value(on_square) - gain[d - 1];
    on_square = attacker;
    // Taking the capturer off its square lets a slider behind it join the exchange on the next
    // pass.
    gone[from] = true;
    white = !white;
  }
  while (d > 0) {
    // Folds back from the last capture, letting each side stop when going on is worse. With a rook
    // at 500 taking a pawn at 100 that another pawn defends, gain[1] is 500 - 100 = 400 and
    // gain[0] becomes -max(-100, 400) = -400.
    gain[d - 1] = -std::max(-gain[d - 1], gain[d]);
    --d;
  }
  return gain[0] >= threshold;
}

// Nothing is generated or checked yet. The three arrays belong to the caller and must stay
// untouched by deeper nodes until the picker is finished.
StrongPicker::StrongPicker(Move* list, int32_t* keys, int* order, const int32_t (*history)[BOARD_SQUARES],
                           uint32_t table_move, uint32_t killer1, uint32_t killer2, uint32_t counter,
                           int32_t sort_limit)
    : list_(list),
      keys_(keys),
      order_(order),
      history_(history),
      table_move_(table_move),
      killer1_(killer1),
      killer2_(killer2),
      counter_(counter),
      sort_limit_(sort_limit) {}

bool StrongPicker::tried(uint32_t packed) const {
  for (int k = 0; k < nplayed_; ++k)
    if (played_[k] == packed) return true;
  return false;
}

// A killer or the counter-move, when it is a quiet move playable here.
bool StrongPicker::special(uint32_t packed) {
  // The test against earlier moves also drops a second killer or counter-move equal to one already
  // given. At most a table move and three specials are stored, which fits the four slots.
  if (packed == 0 || tried(packed)) return false;
  Move m;
  if (!strong_move_from_packed(packed, &m) || strong_is_capture(m) || strong_is_promotion(m)) return false;
  specials_[nplayed_] = m;
  played_[nplayed_] = packed;
  ++nplayed_;
  return true;
}

bool StrongPicker::next(Move** list, int* index) {
  for (;;) {
    switch (stage_) {
      case TABLE_MOVE:
        // The stage advances before the return, so the next call resumes after this move.
        // exchange_ stays 0 here even for a capture, and the caller must work out that exchange
        // itself.
        stage_ = MAKE_CAPTURES;
        if (table_move_ != 0 && strong_move_from_packed(table_move_, &specials_[0])) {
          played_[0] = table_move_;
          nplayed_ = 1;
          *list = specials_;
          *index = 0;
          return true;
        }
        break;
      case MAKE_CAPTURES: {
        const int32_t saved = loudnesses;
        loudnesses = 1;
        gen(list_);
        loudnesses = saved;
        // Captures and the promotions the captures' generation gives, by
        // victim and then by the cheaper attacker, insertion-sorted.
        int n = 0;
        for (int i = 0; i < numb_moves; ++i) {
          const Move& m = list_[i];
          if (tried(pack_move(m))) continue;
          const int32_t key = strong_capture_key(m);
          // Only order_ is sorted; the moves stay put so that indexes remain valid. Keys 50, 80,
          // 80 give the order 1, 2, 0, equal keys keeping the generator's order.
          int k = n++;
          while (k > 0 && keys_[order_[k - 1]] < key) {
            order_[k] = order_[k - 1];
            --k;
          }
          order_[k] = i;
          keys_[i] = key;
        }
        // Counts skipped moves too, since they still occupy the front of the list.
        ncaptures_ = numb_moves;
        cur_ = 0;
        end_ = n;
        stage_ = GOOD_CAPTURES;
        break;
      }
      case GOOD_CAPTURES:
        while (cur_ < end_) {
          const int i = order_[cur_++];
          const Move& m = list_[i];
          const bool good = strong_see_ge(m, 0);
          // A losing capture is set aside for the end; once bad_ is full it is given out now with
          // exchange -1 rather than lost.
          if (!good && nbad_ < BAD_KEPT) {
            bad_[nbad_++] = i;
            continue;
          }
          exchange_ = good ? 1 : -1;
          *list = list_;
          *index = i;
          return true;
        }
        stage_ = KILLER_1;
        exchange_ = 0;
        break;
      case KILLER_1:
        stage_ = KILLER_2;
        if (!skipping_quiets && special(killer1_)) {
          *list = specials_;
          *index = nplayed_ - 1;
          return true;
        }
        break;
      case KILLER_2:
        stage_ = COUNTER;
        if (!skipping_quiets && special(killer2_)) {
          *list = specials_;
          *index = nplayed_ - 1;
          return true;
        }
        break;
      case COUNTER:
        stage_ = MAKE_QUIETS;
        if (!skipping_quiets && special(counter_)) {
          *list = specials_;
          *index = nplayed_ - 1;
          return true;
        }
        break;
      case MAKE_QUIETS: {
        stage_ = QUIETS;
        cur_ = end_ = 0;
        if (skipping_quiets) break;
        // Written behind the captures because bad_ still holds indexes into the front part.
        Move* quiet = list_ + ncaptures_;
        gen_all(quiet);
        const int generated = numb_moves;
        // Keys first (the moves other stages gave are left out), then the
        // well-scored moves sorted to the front and the rest behind them in
        // the generator's order.
        constexpr int32_t LEFT_OUT = INT32_MIN;
        for (int g = 0; g < generated; ++g) {
          const Move& m = quiet[g];
          int32_t& key = keys_[ncaptures_ + g];
          key = LEFT_OUT;
          if (strong_is_capture(m)) continue;
          const uint32_t packed = pack_move(m);
          if (tried(packed)) continue;
          if (strong_is_promotion(m)) {
            // The captures' generation gives the promotions next to the king.
            bool seen = false;
            for (int c = 0; c < ncaptures_ && !seen; ++c) seen = pack_move(list_[c]) == packed;
            if (seen) continue;
            key = HISTORY_LIMIT;
            continue;
          }
          key = history_[strong_mover(m)][m.to_square];
        }
        int n = 0;
        for (int g = 0; g < generated; ++g) {
          const int i = ncaptures_ + g;
          const int32_t key = keys_[i];
          // With a limit of -12000, keys 500, -20000, 900, -15000 come out as 900, 500, -20000,
          // -15000: two sorted, two appended as generated.
          if (key == LEFT_OUT || key < sort_limit_) continue;
          int k = n++;
          while (k > 0 && keys_[order_[k - 1]] < key) {
            order_[k] = order_[k - 1];
            --k;
          }
          order_[k] = i;
        }
        for (int g = 0; g < generated; ++g) {
          const int i = ncaptures_ + g;
          const int32_t key = keys_[i];
          if (key != LEFT_OUT && key < sort_limit_) order_[n++] = i;
        }
        end_ = n;
        break;
      }
      case QUIETS:
        // The flag is read on each call, so skip_quiets drops whatever remains here, while the
        // losing captures still follow.
        if (!skipping_quiets && cur_ < end_) {
          *list = list_;
          *index = order_[cur_++];
          return true;
        }
        stage_ = BAD_CAPTURES;
        break;
      case BAD_CAPTURES:
        if (bad_cur_ < nbad_) {
          exchange_ = -1;
          *list = list_;
          *index = bad_[bad_cur_++];
          return true;
        }
        stage_ = DONE;
        break;
      case DONE:
        return false;
    }
  }
}

}  // namespace quarlo
