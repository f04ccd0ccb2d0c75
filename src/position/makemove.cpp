/*
 * Plays moves on pos and takes them back without copying the position. make saves the en-passant
 * square, fifty counter, hash and captured slot in undo_stack[ply]; unmake copies these back and
 * reverses everything else by the opposite arithmetic. Calls must therefore nest, last made first
 * undone, with the list entry unchanged in between. Each piece is recorded by square in board and
 * by slot in piece_list, with piece_index linking square to slot, and the two views must change
 * together.
 */
#include "position/makemove.h"

#include "platform/output.h"
#include "platform/trace.h"
#include "position/hand.h"
#include "position/material.h"
#include "position/notation.h"

namespace quarlo {

namespace {

enum Kind : uint8_t { KIND_NONE, KIND_PAWN, KIND_KING, KIND_OTHER };
constexpr uint8_t KIND[14] = {KIND_NONE,  KIND_PAWN,  KIND_PAWN,  KIND_OTHER, KIND_OTHER, KIND_KING,  KIND_KING,
                              KIND_OTHER, KIND_OTHER, KIND_OTHER, KIND_OTHER, KIND_OTHER, KIND_OTHER, KIND_NONE};

inline int32_t& mover_hand_value(bool white) { return white ? pos.white_hand_value : pos.black_hand_value; }

// The piece a capture sends to the partner, in the capturer's colour.
inline int32_t counterpart(int32_t captured, int32_t was_promoted) {
  // A promoted piece goes back to being a pawn: a captured black queen (10) gives a white queen
  // (9), or a white pawn (1) if it was promoted.
  return was_promoted ? demote[captured] : swap_colour[captured];
}

inline void move_slot(int32_t from, int32_t to) {
  int32_t slot = pos.piece_index[from];
  pos.piece_list[slot] = to;
  pos.piece_index[to] = slot;
  pos.piece_index[from] = 0;
}

// Slots run from 1 and their bits from 0, so slot 0, which means no piece, must not be passed: the
// shift count would be negative. Clearing both masks leaves no colour behind for the slot's next
// user.
inline void release_slot(int32_t slot) {
  pos.slots_used &= ~(uint64_t{1} << (slot - 1));
  pos.white_slots &= ~(uint64_t{1} << (slot - 1));
}

struct RookHop {
  int32_t from, to;
};
// Indexed by castle_flag: h1 to f1, a1 to d1, h8 to f8, a8 to d8. Entry 0 is only a filler.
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
  u.saved_ep_square = pos.ep_square;
  u.saved_fifty = pos.fifty;
  u.saved_hash = pos.hash;
  // The right to capture en passant lasts one move. Only a double push sets it again, to the
  // square passed over: e2 (42) to e4 (66) gives 54, which is e3.
  pos.ep_square = 0;

  const int32_t from = m.from_square;
  const int32_t to = m.to_square;
  const int32_t piece = pos.board[from];
  const int kind = KIND[piece];
  const bool white = pos.white_to_move != 0;

  // Must run before the board changes, since a capture is recognised by what still stands on the
  // target.
  pos.fifty = (kind == KIND_PAWN || pos.board[to] != empty_square) ? 0 : pos.fifty + 1;

  if (from == 0) {
    // Drop: take the lowest free slot. The board has room for 64 pieces and
    // the list for 64, so a free slot always exists for an empty square.
    const int32_t slot = __builtin_ctzll(~pos.slots_used) + 1;
    const uint64_t bit = uint64_t{1} << (slot - 1);
    pos.slots_used |= bit;
    if (white) pos.white_slots |= bit;
    ++pos.piece_count;
    // A captured piece leaves its promoted flag in the freed slot. The old flag is saved for
    // unmake, then cleared for the dropped piece.
    u.captured_promoted = pos.is_promoted[slot];
    pos.piece_list[slot] = to;
    pos.is_promoted[slot] = 0;
    pos.piece_index[to] = slot;
    const int32_t code = m.promoted_piece;
    remove_from_hand(code, white ? 0 : 1);
    // Black's piece values are negative, so a drop moves either side's hand value towards zero:
    // dropping a black pawn subtracts -80.
    mover_hand_value(white) -= piece_values[code];
    pos.hash ^= zobrist[code][to];
    pos.board[to] = code;
    pos.white_to_move ^= 1;
    ++ply;
    return;
  }

  // Read before the mover's slot overwrites this entry. It is 0 when the target is empty, en
  // passant included, where the pawn's slot is filled in further down.
  const int32_t cap_slot = pos.piece_index[to];
  u.captured_promoted = pos.is_promoted[cap_slot];
  u.captured_slot = cap_slot;
  pos.piece_list[cap_slot] = 0;
  if (cap_slot) release_slot(cap_slot);
  const int32_t mover_slot = pos.piece_index[from];
  pos.piece_index[to] = mover_slot;
  pos.piece_list[mover_slot] = to;
  pos.piece_index[from] = 0;

  const int32_t captured = m.captured_piece;
  if (!m.ep_flag && captured != empty_square) {
    const int32_t y = counterpart(captured, u.captured_promoted);
    // White taking an unpromoted black knight adds 250 - (-250) = 500. The hand value rises too,
    // but the holding counts stay as they are, because the piece goes to the partner.
    pos.Material += material_values[y] - material_values[captured];
    pos.Material_outgoing += material_values[y];
    mover_hand_value(white) += piece_values[y];
    pos.hash ^= zobrist[captured][to];
    --pos.piece_count;
  }

  if (kind == KIND_PAWN && m.promoted_piece) {
    const int32_t promo = m.promoted_piece;
    pos.board[to] = promo;
    pos.board[from] = empty_square;
    ++pos.moved[from];
    ++pos.moved[to];
    pos.white_to_move ^= 1;
    // The flag follows the slot, not the square, so a later capture still knows to hand over a
    // pawn.
    pos.is_promoted[mover_slot] = 1;
    pos.hash ^= zobrist[promo][to] ^ zobrist[piece][from];
    pos.Material += material_values[promo] - material_values[piece];
  } else if (kind == KIND_PAWN && m.ep_flag) {
    // The pawn taken stands one rank behind the target: for e5xd6, to is 89 and the pawn is on 77
    // (d5).
    const int32_t taken = white ? to - 12 : to + 12;
    const int32_t taken_code = white ? black_pawn : white_pawn;
    pos.hash ^= zobrist[piece][to] ^ zobrist[piece][from] ^ zobrist[taken_code][taken];
    pos.Material += material_values[piece] - material_values[taken_code];
    pos.Material_outgoing += material_values[piece];
    mover_hand_value(white) += piece_values[piece];
    --pos.piece_count;
    pos.board[to] = piece;
    pos.board[from] = empty_square;
    pos.board[taken] = empty_square;
    ++pos.moved[from];
    ++pos.moved[to];
    ++pos.moved[taken];
    pos.white_to_move ^= 1;
    const int32_t taken_slot = pos.piece_index[taken];
    u.captured_slot = taken_slot;
    pos.piece_list[taken_slot] = 0;
    release_slot(taken_slot);
    pos.piece_index[taken] = 0;
  } else {
    // Pawn pushes and captures, and every other piece.
    if (kind == KIND_PAWN && (white ? to == from + 24 : to == from - 24)) pos.ep_square = white ? from + 12 : from - 12;
    pos.hash ^= zobrist[piece][from] ^ zobrist[piece][to];
    pos.board[to] = piece;
    pos.board[from] = empty_square;
    // These are counts rather than flags, so unmake can step back exactly: a king that left e1 and
    // returned has 2 there, and undoing one move still leaves 1. Counting the target as well ends
    // castling with a rook captured at home.
    ++pos.moved[from];
    ++pos.moved[to];
    pos.white_to_move ^= 1;
    if (kind == KIND_KING) {
      if (white)
        pos.white_king_square = to;
      else
        pos.black_king_square = to;
      if (m.castle_flag >= 1 && m.castle_flag <= 4) {
        const RookHop& h = ROOK_HOP[m.castle_flag];
        const int32_t rook = pos.board[h.from];
        ++pos.moved[h.from];
        ++pos.moved[h.to];
        pos.board[h.from] = empty_square;
        pos.board[h.to] = rook;
        move_slot(h.from, h.to);
        pos.hash ^= zobrist[rook][h.from] ^ zobrist[rook][h.to];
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
  // Comes first, so that ply points at the record the matching make filled.
  --ply;
  const UndoRecord& u = undo_stack[ply];
  pos.ep_square = u.saved_ep_square;
  pos.fifty = u.saved_fifty;
  pos.hash = u.saved_hash;

  const int32_t from = m.from_square;
  const int32_t to = m.to_square;
  // make has already passed the turn, so the side not to move is the mover.
  const bool white = pos.white_to_move == 0;  // the side that made the move

  if (from == 0) {
    const int32_t slot = pos.piece_index[to];
    pos.piece_list[slot] = 0;
    release_slot(slot);
    pos.is_promoted[slot] = u.captured_promoted;
    pos.piece_index[to] = 0;
    --pos.piece_count;
    const int32_t code = m.promoted_piece;
    add_to_hand(code, white ? 0 : 1);
    mover_hand_value(white) += piece_values[code];
    pos.board[to] = m.captured_piece;
    pos.white_to_move ^= 1;
    return;
  }

  // Read before the entry for the target square is given back to the captured piece.
  const int32_t mover_slot = pos.piece_index[to];
  pos.piece_list[mover_slot] = from;
  pos.piece_index[from] = mover_slot;
  const int32_t cap_slot = u.captured_slot;
  if (m.ep_flag) {
    // The target was empty before an en-passant capture; the pawn's slot is tied to its own square
    // below.
    pos.piece_index[to] = 0;
  } else {
    pos.piece_index[to] = cap_slot;
    if (cap_slot != 0) pos.piece_list[cap_slot] = to;
  }
  if (cap_slot != 0) {
    pos.is_promoted[cap_slot] = u.captured_promoted;
    pos.slots_used |= uint64_t{1} << (cap_slot - 1);
    if (!white) pos.white_slots |= uint64_t{1} << (cap_slot - 1);  // the captured piece was White's
  }

  const int32_t captured = m.captured_piece;
  if (!m.ep_flag && captured != empty_square) {
    // Same inputs as in make, hence the same piece, so the counters return exactly to their old
    // values.
    const int32_t y = counterpart(captured, u.captured_promoted);
    pos.Material -= material_values[y] - material_values[captured];
    pos.Material_outgoing -= material_values[y];
    mover_hand_value(white) -= piece_values[y];
    ++pos.piece_count;
  }

  // For a promotion this is still the new piece, whose value must be taken out again.
  const int32_t piece = pos.board[to];
  // Drops also carry their piece in promoted_piece, but they have returned above, so here it can
  // only mean a promotion.
  if (m.promoted_piece) {
    const int32_t pawn = white ? white_pawn : black_pawn;
    pos.board[to] = captured;
    pos.board[from] = pawn;
    --pos.moved[from];
    --pos.moved[to];
    pos.white_to_move ^= 1;
    pos.Material -= material_values[piece] - material_values[pawn];
    pos.is_promoted[mover_slot] = 0;
  } else if (m.ep_flag && KIND[piece] == KIND_PAWN) {
    const int32_t taken = white ? to - 12 : to + 12;
    const int32_t taken_code = white ? black_pawn : white_pawn;
    pos.Material -= material_values[piece] - material_values[taken_code];
    pos.Material_outgoing -= material_values[piece];
    mover_hand_value(white) -= piece_values[piece];
    ++pos.piece_count;
    pos.board[to] = empty_square;
    pos.board[from] = piece;
    pos.board[taken] = taken_code;
    pos.piece_list[cap_slot] = taken;
    pos.piece_index[taken] = cap_slot;
    --pos.moved[from];
    --pos.moved[to];
    --pos.moved[taken];
    pos.white_to_move ^= 1;
  } else {
    pos.board[to] = captured;
    pos.board[from] = piece;
    --pos.moved[from];
    --pos.moved[to];
    pos.white_to_move ^= 1;
    if (KIND[piece] == KIND_KING) {
      if (white)
        pos.white_king_square = from;
      else
        pos.black_king_square = from;
      if (m.castle_flag >= 1 && m.castle_flag <= 4) {
        const RookHop& h = ROOK_HOP[m.castle_flag];
        const int32_t rook = pos.board[h.to];
        --pos.moved[h.from];
        --pos.moved[h.to];
        pos.board[h.to] = empty_square;
        pos.board[h.from] = rook;
        // The rook's slot hops back too; the hash needs no XOR, as the saved one is already
        // restored.
        move_slot(h.to, h.from);
      }
    }
  }
}

}  // namespace quarlo
