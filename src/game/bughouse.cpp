/*
 * Keeps two boards going over position code that holds one position at a time. To change a board,
 * a method loads its snapshot into the global position, works there and saves the result back;
 * without the save the change is lost at the next load. The free functions work on whatever is
 * loaded, so the right board must be loaded before they are called. A capture ties the boards
 * together: the piece taken on one ends in a hand of the other.
 */
#include "game/bughouse.h"

#include <cstring>

#include "position/attack.h"
#include "position/fen.h"
#include "position/hand.h"
#include "position/makemove.h"
#include "position/material.h"
#include "position/movegen.h"

namespace quarlo::match {

namespace {
Move pseudo[MAX_MOVES];      // generator output for legal_moves
Move reply_list[MAX_MOVES];  // generator output for has_legal_move

inline bool is_pawn(int32_t code) { return code == white_pawn || code == black_pawn; }
inline int32_t pawn_of(int32_t code) { return (code & 1) ? white_pawn : black_pawn; }

// Hand letters in the order they are written.
constexpr int32_t HAND_ORDER[5] = {white_pawn, white_knight, white_bishop, white_rook, white_queen};
constexpr char HAND_LETTER[5] = {'P', 'N', 'B', 'R', 'Q'};
}  // namespace

void position_code_init() {
  static bool done = false;
  if (done) return;
  done = true;
  init_zobrist();
  load_material_values();
}

void save_position(BoardSnapshot& s) { s = pos; }

void load_position(const BoardSnapshot& s) {
  pos = s;
  std::memset(pos.ghost_holding, 0, sizeof pos.ghost_holding);
  ply = 0;
  loudnesses = 0;
}

// Each candidate is played, tested and taken back, so the global position ends as it began. The
// caller's array needs room for LEGAL_LIST_SIZE moves; legal moves beyond that are left out.
int legal_moves(Move* out) {
  gen_all(pseudo);
  const int n = numb_moves;
  int count = 0;
  Move one[1];
  for (int i = 0; i < n; ++i) {
    Move variants[3] = {pseudo[i], pseudo[i], pseudo[i]};
    int nv = 1;
    // The generator promotes to queen and knight only; a player may choose
    // any piece.
    const int32_t promo = pseudo[i].promoted_piece;
    // A from_square of 0 marks a drop, whose promoted_piece is the piece dropped. Without that
    // test a queen drop would also yield rook and bishop drops.
    if (pseudo[i].from_square != 0 && (promo == white_queen || promo == black_queen)) {
      const int32_t c = promo == white_queen ? 0 : 1;
      variants[1].promoted_piece = white_rook + c;
      variants[2].promoted_piece = white_bishop + c;
      nv = 3;
    }
    for (int k = 0; k < nv; ++k) {
      one[0] = variants[k];
      make(one, 0);
      const bool legal = check_legal(one, 0) != 0;
      unmake(one, 0);
      if (legal && count < LEGAL_LIST_SIZE) out[count++] = variants[k];
    }
  }
  return count;
}

// Stops at the first legal move. The rook and bishop promotions need no trial here: they leave the
// same squares occupied as the queen promotion, so they are legal exactly when it is.
bool has_legal_move() {
  gen_all(reply_list);
  const int n = numb_moves;
  for (int i = 0; i < n; ++i) {
    make(reply_list, i);
    const bool legal = check_legal(reply_list, i) != 0;
    unmake(reply_list, i);
    if (legal) return true;
  }
  return false;
}

Bughouse::Bughouse() { reset(); }

void Bughouse::reset() {
  position_code_init();
  for (int b = 0; b < 2; ++b) {
    init_game();
    empty_hands();
    ply = 0;
    save_position(snap_[b]);
    plies_[b] = 0;
    first_ply_[b] = 0;
  }
}

void Bughouse::load(int b) const { load_position(snap_[b]); }

bool Bughouse::set_position(int b, const char* fen) {
  load(b);
  empty_hands();
  // A refused FEN returns before the save, so the board keeps its old snapshot although the global
  // position has been disturbed.
  if (!set_board(fen)) return false;
  ply = 0;
  save_position(snap_[b]);
  return true;
}

void Bughouse::mark_promoted(int b, int32_t square) {
  load(b);
  if (pos.board[square] != empty_square && pos.board[square] != off_board) pos.is_promoted[pos.piece_index[square]] = 1;
  save_position(snap_[b]);
}

void Bughouse::add_piece(int b, int32_t code) {
  load(b);
  add_to_hand(code, side_of(code));
  save_position(snap_[b]);
}

MoveEffect Bughouse::play(int b, const Move& m) {
  load(b);
  MoveEffect effect;
  if (m.from_square == 0) {
    effect.dropped = m.promoted_piece;
  } else if (m.ep_flag) {
    // The square an en passant capture lands on is empty, so the pawn taken is read from the move.
    effect.captured = m.captured_piece;
    effect.sent = m.captured_piece;
  } else if (pos.board[m.to_square] != empty_square) {
    const int32_t victim = pos.board[m.to_square];
    effect.captured = victim;
    // This must be read before make, while the victim still stands on the square. A promoted black
    // queen taken on board 0 gives captured black_queen but sent black_pawn, which lands in
    // Black's hand on board 1.
    const bool promoted = pos.is_promoted[pos.piece_index[m.to_square]] != 0;
    effect.sent = promoted ? pawn_of(victim) : victim;
  }
  Move one[1] = {m};
  make(one, 0);
  ply = 0;
  rebuild_piece_list();
  save_position(snap_[b]);
  // move_number builds on this count: with a first move set to 12 for Black, first_ply_ is 2 * 11
  // + 1 = 23, giving 23 / 2 + 1 = 12, and 13 after one ply.
  ++plies_[b];
  // The piece keeps its colour: it goes to the capturer's partner, who plays
  // the other colour on the other board.
  if (effect.sent) add_piece(1 - b, effect.sent);
  // After a capture the global position holds the other board, because add_piece loaded it.
  return effect;
}

std::string Bughouse::hands_text(int b) const {
  std::string s;
  for (int side = 0; side < 2; ++side) {
    if (side) s += ' ';
    s += '[';
    for (int k = 0; k < 5; ++k)
      for (int n = 0; n < snap_[b].holding[side][HAND_ORDER[k] + side]; ++n) s += HAND_LETTER[k];
    s += ']';
  }
  return s;
}

std::string Bughouse::fen(int b) const {
  static constexpr char FEN_LETTER[14] = {'?', 'P', 'p', 'N', 'n', 'K', 'k', 'R', 'r', 'Q', 'q', 'B', 'b', '.'};
  load(b);
  std::string out;
  for (int r = 8; r >= 1; --r) {
    int gap = 0;
    for (int f = 1; f <= 8; ++f) {
      const int s = sq(f - 1, r - 1);
      if (!is_piece(pos.board[s])) {
        ++gap;
        continue;
      }
      if (gap) out += static_cast<char>('0' + gap);
      gap = 0;
      out += FEN_LETTER[pos.board[s]];
      if (pos.is_promoted[pos.piece_index[s]]) out += '~';
    }
    if (gap) out += static_cast<char>('0' + gap);
    if (r > 1) out += '/';
  }
  out += '[';
  for (int side = 0; side < 2; ++side)
    for (int k = 0; k < 5; ++k) {
      const int32_t code = HAND_ORDER[k] + side;
      out.append(static_cast<size_t>(snap_[b].holding[side][code]), FEN_LETTER[code]);
    }
  out += pos.white_to_move ? "] w " : "] b ";
  // A castling right lives while king and rook stand unmoved on their squares.
  std::string castle;
  auto can = [](int king, int rook, int32_t k, int32_t r) {
    return pos.board[king] == k && pos.board[rook] == r && !pos.moved[king] && !pos.moved[rook];
  };
  // Here 30 is e1, 33 is h1 and 26 is a1; Black's squares lie seven ranks of 12 higher, so e8 is
  // 30 + 84 = 114.
  if (can(30, 33, white_king, white_rook)) castle += 'K';
  if (can(30, 26, white_king, white_rook)) castle += 'Q';
  if (can(114, 117, black_king, black_rook)) castle += 'k';
  if (can(114, 110, black_king, black_rook)) castle += 'q';
  out += (castle.empty() ? "-" : castle) + " ";
  if (pos.ep_square) {
    out += static_cast<char>('a' + file_of[pos.ep_square] - 1);
    out += static_cast<char>('0' + rank_of[pos.ep_square]);
  } else {
    out += '-';
  }
  out += " " + std::to_string(pos.fifty) + " " + std::to_string(move_number(b));
  return out;
}

std::string Bughouse::holding_line(int b) const { return "holding " + hands_text(b); }

bool checkmated(MateRule rule) {
  if (!in_check() || has_legal_move()) return false;
  if (rule == MateRule::engine) return true;
  // A piece dropped between checker and king would answer any check that a
  // drop can block; a knight may stand on every square.
  const int side = pos.white_to_move ? 0 : 1;
  const int32_t knight = white_knight + side;
  // No move was legal before, so one found now must be a drop of this knight. With a rook on a8
  // checking a king on g8 shut in by its own pawns, a knight on f8 blocks: mate under the engine
  // rule with an empty hand, but not under the server rule. The knight is removed again before
  // returning.
  add_to_hand(knight, side);
  const bool blockable = has_legal_move();
  remove_from_hand(knight, side);
  return !blockable;
}

BoardStatus Bughouse::status(int b, MateRule rule) const {
  load(b);
  if (checkmated(rule)) return BoardStatus::checkmate;
  // Stalemate ends the game only where no piece is awaited.
  if (rule == MateRule::engine && !in_check() && !has_legal_move()) return BoardStatus::stalemate;
  return BoardStatus::playing;
}

}  // namespace quarlo::match
