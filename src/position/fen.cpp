/*
 * Sets up pos from a FEN text in two phases: the fields are parsed into locals, and one block of
 * stores at the end commits them. Fields after the placement are optional, and a missing one keeps
 * the value pos already had. The piece list and the hash are made anew last, once board, side,
 * counters and hands are in place.
 */
#include "position/fen.h"

#include "position/hand.h"
#include "position/position.h"

namespace quarlo {

namespace {
// First square of each FEN row on the 12-wide board, from rank 8 down: row 0 starts at 110 (a8),
// row 7 at 26 (a1). Adding the column gives the square, so e1 is 26 + 4 = 30.
constexpr int32_t rank_start[8] = {110, 98, 86, 74, 62, 50, 38, 26};

inline bool blank(char c) { return c == ' ' || c == '\t'; }
inline bool field_end(char c) { return c == '\0' || c == '\n' || c == '\r' || blank(c); }

int32_t piece_of_fen_letter(char c) {
  switch (c) {
    case 'K': return white_king;
    case 'Q': return white_queen;
    case 'R': return white_rook;
    case 'B': return white_bishop;
    case 'N': return white_knight;
    case 'P': return white_pawn;
    case 'k': return black_king;
    case 'q': return black_queen;
    case 'r': return black_rook;
    case 'b': return black_bishop;
    case 'n': return black_knight;
    case 'p': return black_pawn;
    default: return off_board;
  }
}

const char* skip_blanks(const char* p) {
  while (blank(*p)) ++p;
  return p;
}
}  // namespace

bool set_board(const char* text) {
  // Read everything into locals first: a position that cannot be played
  // leaves the current one untouched.
  int32_t nb[BOARD_SQUARES];
  for (int s = 0; s < BOARD_SQUARES; ++s) nb[s] = off_board;
  for (int r = 0; r < 8; ++r)
    for (int f = 0; f < 8; ++f) nb[sq(f, r)] = empty_square;
  int32_t wk = 0, bk = 0;
  int white_kings = 0, black_kings = 0;

  const char* p = skip_blanks(text);
  int row = 0, col = 0;
  const char* hands_begin = nullptr;
  const char* hands_end = nullptr;
  while (!field_end(*p)) {
    char c = *p;
    if (c >= '0' && c <= '9') {
      int n = 0;
      while (*p >= '0' && *p <= '9') {
        // The limit keeps a long run of digits from overflowing: the last step taken starts from
        // at most 63 and gives at most 639, and later digits are only skipped.
        if (n < 64) n = n * 10 + (*p - '0');
        ++p;
      }
      col += n;  // the squares are empty already
      if (col > 64) col = 64;
      continue;
    }
    if (c == '/') {
      ++row;
      col = 0;
      if (row == 8) {
        // A ninth row holds the pieces in hand.
        ++p;
        hands_begin = p;
        while (!field_end(*p)) ++p;
        hands_end = p;
        break;
      }
      ++p;
      continue;
    }
    if (c == '[') {
      ++p;
      hands_begin = p;
      while (!field_end(*p) && *p != ']') ++p;
      hands_end = p;
      if (*p == ']') ++p;
      continue;
    }
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
      int32_t code = piece_of_fen_letter(c);
      if (code != off_board && row < 8 && col < 8) {
        int32_t s = rank_start[row] + col;
        nb[s] = code;
        if (code == white_king) wk = s, ++white_kings;
        if (code == black_king) bk = s, ++black_kings;
      }
      // An unknown letter still uses up a column, so the pieces after it keep their places.
      ++col;
    }
    ++p;  // any other character is ignored
  }
  if (white_kings != 1 || black_kings != 1) return false;

  int32_t side = pos.white_to_move;
  // Order: White's king, h1 rook and a1 rook, then Black's king, h8 rook and a8 rook. Castling
  // needs a counter of 0 for both the king and the rook.
  int32_t castle[6] = {pos.moved[30], pos.moved[33], pos.moved[26], pos.moved[114], pos.moved[117], pos.moved[110]};
  int32_t ep = pos.ep_square;
  p = skip_blanks(p);
  if (!field_end(*p)) {
    side = *p == 'w' ? 1 : 0;
    while (!field_end(*p)) ++p;
    p = skip_blanks(p);
    if (!field_end(*p)) {
      // Once a castling field is present, all rights are withdrawn and each letter gives back its
      // rook and king. "Kq" leaves only the a1 and h8 counters at 1, and "-" leaves all six at 1.
      for (int32_t& c : castle) c = 1;
      for (; !field_end(*p); ++p) {
        switch (*p) {
          case 'K': castle[1] = castle[0] = 0; break;
          case 'Q': castle[2] = castle[0] = 0; break;
          case 'k': castle[4] = castle[3] = 0; break;
          case 'q': castle[5] = castle[3] = 0; break;
          default: break;
        }
      }
      p = skip_blanks(p);
      if (!field_end(*p)) {
        // A field that is no square means no en-passant square.
        if (p[0] >= 'a' && p[0] <= 'h' && p[1] >= '1' && p[1] <= '8')
          ep = 26 + (p[0] - 'a') + 12 * (p[1] - '1');
        else
          ep = 0;
      }
    }
  }

  for (int s = 0; s < BOARD_SQUARES; ++s) pos.board[s] = nb[s];
  for (int s = 0; s < PIECE_SLOTS; ++s) pos.is_promoted[s] = 0;
  pos.white_king_square = wk;
  pos.black_king_square = bk;
  pos.white_to_move = side;
  pos.moved[30] = castle[0];
  pos.moved[33] = castle[1];
  pos.moved[26] = castle[2];
  pos.moved[114] = castle[3];
  pos.moved[117] = castle[4];
  pos.moved[110] = castle[5];
  pos.ep_square = ep;
  if (hands_begin) set_hands_from_fen(hands_begin, hands_end);
  rebuild_piece_list();
  pos.hash = compute_hash();
  return true;
}

}  // namespace quarlo
