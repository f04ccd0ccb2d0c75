#include "position/makemove.h"

#include "eval/material.h"
#include "platform/output.h"
#include "position/hand.h"
#include "position/notation.h"
#include "search/trace.h"

namespace quarlo {

namespace {

enum Kind : uint8_t { KIND_NONE, KIND_PAWN, KIND_KING, KIND_OTHER };
constexpr uint8_t KIND[14] = {KIND_NONE,  KIND_PAWN,  KIND_PAWN,  KIND_OTHER, KIND_OTHER, KIND_KING,  KIND_KING,
                              KIND_OTHER, KIND_OTHER, KIND_OTHER, KIND_OTHER, KIND_OTHER, KIND_OTHER, KIND_NONE};

inline int32_t& mover_hand_value(bool white) { return white ? white_hand_value : black_hand_value; }

// The piece a capture sends to the partner, in the capturer's colour.
inline int32_t counterpart(int32_t captured, int32_t was_promoted) {
  return was_promoted ? demote[captured] : swap_colour[captured];
}

inline void move_slot(int32_t from, int32_t to) {
  int32_t slot = piece_index[from];
  piece_list[slot] = to;
  piece_index[to] = slot;
  piece_index[from] = 0;
}

struct RookHop {
  int32_t from, to;
};
constexpr RookHop ROOK_HOP[5] = {{0, 0}, {33, 31}, {26, 29}, {117, 115}, {110, 113}};

}  // namespace

void make(const Move* list, int i) {
  const Move& m = list[i];
  if (trace_st()) {
    char text[16];
    move_to_coord(text, m);
    out("(%s ", text);
    ++trace_count;
  }
  UndoRecord& u = undo_stack[ply];
  u.saved_ep_square = ep_square;
  u.saved_fifty = fifty;
  ep_square = 0;

  const int32_t from = m.from_square;
  const int32_t to = m.to_square;
  const int32_t piece = board[from];
  const int kind = KIND[piece];
  const bool white = white_to_move != 0;

  fifty = (kind == KIND_PAWN || board[to] != empty_square) ? 0 : fifty + 1;

  if (from == 0) {
    // Drop: take the lowest free slot. The board has room for 64 pieces and
    // the list for 64, so a free slot always exists for an empty square.
    const int32_t slot = __builtin_ctzll(~slots_used) + 1;
    slots_used |= uint64_t{1} << (slot - 1);
    ++piece_count;
    u.captured_promoted = is_promoted[slot];
    piece_list[slot] = to;
    is_promoted[slot] = 0;
    piece_index[to] = slot;
    const int32_t code = m.promoted_piece;
    remove_from_hand(code, white ? 0 : 1);
    mover_hand_value(white) -= piece_values[code];
    hash ^= zobrist[code][to];
    board[to] = code;
    white_to_move ^= 1;
    ++ply;
    return;
  }

  const int32_t cap_slot = piece_index[to];
  u.captured_promoted = is_promoted[cap_slot];
  u.captured_slot = cap_slot;
  piece_list[cap_slot] = 0;
  if (cap_slot) slots_used &= ~(uint64_t{1} << (cap_slot - 1));
  const int32_t mover_slot = piece_index[from];
  piece_index[to] = mover_slot;
  piece_list[mover_slot] = to;
  piece_index[from] = 0;

  const int32_t captured = m.captured_piece;
  if (!m.ep_flag && captured != empty_square) {
    const int32_t y = counterpart(captured, u.captured_promoted);
    Material += material_values[y] - material_values[captured];
    Material_outgoing += material_values[y];
    mover_hand_value(white) += piece_values[y];
    hash ^= zobrist[captured][to];
    --piece_count;
  }

  if (kind == KIND_PAWN && m.promoted_piece) {
    const int32_t promo = m.promoted_piece;
    board[to] = promo;
    board[from] = empty_square;
    ++moved[from];
    ++moved[to];
    white_to_move ^= 1;
    is_promoted[mover_slot] = 1;
    hash ^= zobrist[promo][to] ^ zobrist[piece][from];
    Material += material_values[promo] - material_values[piece];
  } else if (kind == KIND_PAWN && m.ep_flag) {
    const int32_t taken = white ? to - 12 : to + 12;
    const int32_t taken_code = white ? black_pawn : white_pawn;
    hash ^= zobrist[piece][to] ^ zobrist[piece][from] ^ zobrist[taken_code][taken];
    Material += material_values[piece] - material_values[taken_code];
    Material_outgoing += material_values[piece];
    mover_hand_value(white) += piece_values[piece];
    --piece_count;
    board[to] = piece;
    board[from] = empty_square;
    board[taken] = empty_square;
    ++moved[from];
    ++moved[to];
    ++moved[taken];
    white_to_move ^= 1;
    const int32_t taken_slot = piece_index[taken];
    u.captured_slot = taken_slot;
    piece_list[taken_slot] = 0;
    slots_used &= ~(uint64_t{1} << (taken_slot - 1));
    piece_index[taken] = 0;
  } else {
    // Pawn pushes and captures, and every other piece.
    if (kind == KIND_PAWN && (white ? to == from + 24 : to == from - 24)) ep_square = white ? from + 12 : from - 12;
    hash ^= zobrist[piece][from] ^ zobrist[piece][to];
    board[to] = piece;
    board[from] = empty_square;
    ++moved[from];
    ++moved[to];
    white_to_move ^= 1;
    if (kind == KIND_KING) {
      if (white)
        white_king_square = to;
      else
        black_king_square = to;
      if (m.castle_flag >= 1 && m.castle_flag <= 4) {
        const RookHop& h = ROOK_HOP[m.castle_flag];
        const int32_t rook = board[h.from];
        ++moved[h.from];
        ++moved[h.to];
        board[h.from] = empty_square;
        board[h.to] = rook;
        move_slot(h.from, h.to);
        hash ^= zobrist[rook][h.from] ^ zobrist[rook][h.to];
      }
    }
  }
  ++ply;
}

void unmake(const Move* list, int i) {
  const Move& m = list[i];
  if (trace_st()) {
    out(") ");
    ++trace_count;
  }
  --ply;
  const UndoRecord& u = undo_stack[ply];
  ep_square = u.saved_ep_square;
  fifty = u.saved_fifty;

  const int32_t from = m.from_square;
  const int32_t to = m.to_square;
  const bool white = white_to_move == 0;  // the side that made the move

  if (from == 0) {
    const int32_t slot = piece_index[to];
    piece_list[slot] = 0;
    slots_used &= ~(uint64_t{1} << (slot - 1));
    is_promoted[slot] = u.captured_promoted;
    piece_index[to] = 0;
    --piece_count;
    const int32_t code = m.promoted_piece;
    add_to_hand(code, white ? 0 : 1);
    mover_hand_value(white) += piece_values[code];
    hash ^= zobrist[code][to];
    board[to] = m.captured_piece;
    white_to_move ^= 1;
    return;
  }

  const int32_t mover_slot = piece_index[to];
  piece_list[mover_slot] = from;
  piece_index[from] = mover_slot;
  const int32_t cap_slot = u.captured_slot;
  if (m.ep_flag) {
    piece_index[to] = 0;
  } else {
    piece_index[to] = cap_slot;
    if (cap_slot != 0) piece_list[cap_slot] = to;
  }
  if (cap_slot != 0) {
    is_promoted[cap_slot] = u.captured_promoted;
    slots_used |= uint64_t{1} << (cap_slot - 1);
  }

  const int32_t captured = m.captured_piece;
  if (!m.ep_flag && captured != empty_square) {
    const int32_t y = counterpart(captured, u.captured_promoted);
    Material -= material_values[y] - material_values[captured];
    Material_outgoing -= material_values[y];
    mover_hand_value(white) -= piece_values[y];
    hash ^= zobrist[captured][to];
    ++piece_count;
  }

  const int32_t piece = board[to];
  if (m.promoted_piece) {
    const int32_t pawn = white ? white_pawn : black_pawn;
    board[to] = captured;
    board[from] = pawn;
    --moved[from];
    --moved[to];
    white_to_move ^= 1;
    hash ^= zobrist[piece][to] ^ zobrist[pawn][from];
    Material -= material_values[piece] - material_values[pawn];
    is_promoted[mover_slot] = 0;
  } else if (m.ep_flag && KIND[piece] == KIND_PAWN) {
    const int32_t taken = white ? to - 12 : to + 12;
    const int32_t taken_code = white ? black_pawn : white_pawn;
    Material -= material_values[piece] - material_values[taken_code];
    Material_outgoing -= material_values[piece];
    mover_hand_value(white) -= piece_values[piece];
    hash ^= zobrist[piece][to] ^ zobrist[piece][from] ^ zobrist[taken_code][taken];
    ++piece_count;
    board[to] = empty_square;
    board[from] = piece;
    board[taken] = taken_code;
    piece_list[cap_slot] = taken;
    piece_index[taken] = cap_slot;
    --moved[from];
    --moved[to];
    --moved[taken];
    white_to_move ^= 1;
  } else {
    board[to] = captured;
    board[from] = piece;
    --moved[from];
    --moved[to];
    white_to_move ^= 1;
    hash ^= zobrist[piece][from] ^ zobrist[piece][to];
    if (KIND[piece] == KIND_KING) {
      if (white)
        white_king_square = from;
      else
        black_king_square = from;
      if (m.castle_flag >= 1 && m.castle_flag <= 4) {
        const RookHop& h = ROOK_HOP[m.castle_flag];
        const int32_t rook = board[h.to];
        --moved[h.from];
        --moved[h.to];
        board[h.to] = empty_square;
        board[h.from] = rook;
        move_slot(h.to, h.from);
        hash ^= zobrist[rook][h.from] ^ zobrist[rook][h.to];
      }
    }
  }
}

}  // namespace quarlo
