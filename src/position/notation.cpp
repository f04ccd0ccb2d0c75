/*
 * Writes moves as coordinate text and SAN, and matches typed text against the legal moves of the
 * current position. The SAN writer reads the global board, so it must run before the move is made;
 * it then plays trial moves there to settle ambiguity, check and mate. Input is not parsed:
 * find_move writes out each generated move and compares the texts. Legality is tested by make,
 * check_legal and unmake in that order, because check_legal judges a move already on the board.
 */
#include "position/notation.h"

#include <cctype>
#include <cstdio>

#include "position/attack.h"
#include "position/makemove.h"
#include "position/movegen.h"

namespace quarlo {

// Indexed by piece code: capitals are White's and small letters Black's, with F for off_board and
// E for empty_square.
const char coord_letter[14] = {'F', 'P', 'p', 'N', 'n', 'K', 'k', 'R', 'r', 'Q', 'q', 'B', 'b', 'E'};
const char san_letter[14] = {'F', 'P', 'P', 'N', 'N', 'K', 'K', 'R', 'R', 'Q', 'Q', 'B', 'B', 'E'};

namespace {
// Scratch lists for notation, kept off the stack (they are large).
Move san_list[MAX_MOVES];
Move reply_list[MAX_MOVES];
Move input_list[MAX_MOVES];

inline char file_char(int32_t s) { return static_cast<char>('a' + file_of[s] - 1); }
inline char code_letter(const char* table, int32_t code) {
  return (code >= 0 && code < 14) ? table[code] : '?';
}
inline bool is_pawn(int32_t code) { return code == white_pawn || code == black_pawn; }

// Does the side to move have a legal move? Uses reply_list.
bool has_legal_reply() {
  gen_all(reply_list);
  // Copied at once, since another generation would overwrite the global count.
  int n = numb_moves;
  bool found = false;
  for (int i = 0; i < n && !found; ++i) {
    make(reply_list, i);
    if (check_legal(reply_list, i)) found = true;
    unmake(reply_list, i);
  }
  return found;
}
}  // namespace

// A zero from_square marks a drop, whose piece is in promoted_piece: a white knight to f3 gives
// N@f3. Board moves give e2e4, or e7e8q with a small suffix for either colour.
void move_to_coord(char* buffer, const Move& m) {
  const int32_t to = m.to_square;
  if (m.from_square == 0) {
    std::snprintf(buffer, MOVE_TEXT_SIZE, "%c@%c%d", code_letter(coord_letter, m.promoted_piece), file_char(to),
                  rank_of[to]);
    return;
  }
  const int32_t from = m.from_square;
  int n = std::snprintf(buffer, MOVE_TEXT_SIZE, "%c%d%c%d", file_char(from), rank_of[from], file_char(to),
                        rank_of[to]);
  if (m.promoted_piece) {
    char suffix;
    switch (m.promoted_piece) {
      case white_knight: case black_knight: suffix = 'n'; break;
      case white_king: case black_king: suffix = 'k'; break;
      case white_rook: case black_rook: suffix = 'r'; break;
      case white_bishop: case black_bishop: suffix = 'b'; break;
      default: suffix = 'q'; break;
    }
    // n is 4 here, so the suffix replaces the terminating zero at index 4 and a new one goes to
    // index 5.
    buffer[n] = suffix;
    buffer[n + 1] = '\0';
  }
}

void move_to_san(char* buffer, const Move& m) {
  // The trial moves below may disturb the en-passant square, so it is put back before the move
  // itself is made.
  const int32_t saved_ep = pos.ep_square;
  const int32_t from = m.from_square;
  const int32_t to = m.to_square;
  const bool occupied = pos.board[to] != empty_square;
  int n;
  if (from == 0) {
    n = std::snprintf(buffer, MOVE_TEXT_SIZE, "%c@%c%d", code_letter(san_letter, m.promoted_piece), file_char(to),
                      rank_of[to]);
  } else if (is_pawn(pos.board[from])) {
    // An en-passant capture lands on an empty square, so the flag has to be tested as well as the
    // board.
    if (occupied || m.ep_flag) {
      if (m.promoted_piece)
        n = std::snprintf(buffer, MOVE_TEXT_SIZE, "%cx%c%d=%c", file_char(from), file_char(to), rank_of[to],
                          code_letter(san_letter, m.promoted_piece));
      else
        n = std::snprintf(buffer, MOVE_TEXT_SIZE, "%cx%c%d", file_char(from), file_char(to), rank_of[to]);
    } else {
      if (m.promoted_piece)
        n = std::snprintf(buffer, MOVE_TEXT_SIZE, "%c%d=%c", file_char(to), rank_of[to],
                          code_letter(san_letter, m.promoted_piece));
      else
        n = std::snprintf(buffer, MOVE_TEXT_SIZE, "%c%d", file_char(to), rank_of[to]);
    }
  } else if (m.castle_flag == 1 || m.castle_flag == 3) {
    n = std::snprintf(buffer, MOVE_TEXT_SIZE, "O-O");
  } else if (m.castle_flag == 2 || m.castle_flag == 4) {
    n = std::snprintf(buffer, MOVE_TEXT_SIZE, "O-O-O");
  } else {
    const int32_t piece = pos.board[from];
    const char letter = code_letter(san_letter, piece);
    gen_all(san_list);
    int count = numb_moves;
    int32_t other = 0;
    // Looks for another piece of the same code that can legally reach the target. Drops are
    // skipped, and a pinned piece does not count, because its move fails check_legal.
    for (int i = 0; i < count; ++i) {
      const Move& c = san_list[i];
      if (c.to_square != to || c.from_square == from || c.from_square == 0 || pos.board[c.from_square] != piece)
        continue;
      make(san_list, i);
      bool legal = check_legal(san_list, i);
      unmake(san_list, i);
      if (legal) {
        other = c.from_square;
        break;
      }
    }
    if (other) {
      // The file tells the two apart unless they share it. Knights on b1 and f3 give Nbd2 for the
      // first; knights on f1 and f3 give N1d2.
      if (file_of[other] == file_of[from])
        n = std::snprintf(buffer, MOVE_TEXT_SIZE, occupied ? "%c%dx%c%d" : "%c%d%c%d", letter, rank_of[from],
                          file_char(to), rank_of[to]);
      else
        n = std::snprintf(buffer, MOVE_TEXT_SIZE, occupied ? "%c%cx%c%d" : "%c%c%c%d", letter, file_char(from),
                          file_char(to), rank_of[to]);
    } else {
      n = std::snprintf(buffer, MOVE_TEXT_SIZE, occupied ? "%cx%c%d" : "%c%c%d", letter, file_char(to),
                        rank_of[to]);
    }
  }
  pos.ep_square = saved_ep;

  Move one[1] = {m};
  make(one, 0);
  // With the move made, in_check looks at the opponent. The reply search includes drops, so a
  // check that a legal drop can block gets '+' and not '#'.
  if (in_check()) {
    bool reply = has_legal_reply();
    if (n < MOVE_TEXT_SIZE - 1) {
      buffer[n] = reply ? '+' : '#';
      buffer[n + 1] = '\0';
    }
  }
  unmake(one, 0);
}

// Tests the shape only: z9z9 passes, and so does anything after the fourth character, such as a
// promotion suffix. Whether the move exists is for find_move to say.
int is_move_text(const char* t) {
  auto alpha = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; };
  auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
  if (!t[0] || !t[1] || !t[2] || !t[3]) return 0;
  if (alpha(t[0]) && digit(t[1]) && alpha(t[2]) && digit(t[3])) return 1;
  if (alpha(t[0]) && t[1] == '@' && alpha(t[2]) && digit(t[3])) return 1;
  return 0;
}

// Folds ASCII letters only, whatever the locale, and returns the difference of the first unequal
// bytes: negative, zero or positive. A text that ends early sorts first.
int compare_nocase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    int ca = static_cast<unsigned char>(*a), cb = static_cast<unsigned char>(*b);
    if (ca >= 'A' && ca <= 'Z') ca += 'a' - 'A';
    if (cb >= 'A' && cb <= 'Z') cb += 'a' - 'A';
    if (ca != cb) return ca - cb;
    if (ca == 0) return 0;
  }
}

// Texts are compared before legality is tried, so few moves are made. Case is ignored, so n@f3 and
// N@f3 both name the mover's knight. When nothing matches, out is left untouched.
int find_move(const char* text, Move* out) {
  gen_all(input_list);
  int count = numb_moves;
  int found = 0;
  char buf[MOVE_TEXT_SIZE];
  for (int i = 0; i < count; ++i) {
    Move candidates[3] = {input_list[i], input_list[i], input_list[i]};
    int ncand = 1;
    // The generator never makes rook or bishop promotions, but an opponent
    // may play them: offer them beside every queen promotion.
    const int32_t promo = input_list[i].promoted_piece;
    // A queen drop also carries a queen in promoted_piece, hence the from_square test. Adding c
    // selects the colour: 7 + 1 is black_rook. Thus a7a8r is found through the generated a7a8q.
    if (input_list[i].from_square != 0 && (promo == white_queen || promo == black_queen)) {
      int32_t c = promo == white_queen ? 0 : 1;
      candidates[1].promoted_piece = white_rook + c;
      candidates[2].promoted_piece = white_bishop + c;
      ncand = 3;
    }
    for (int k = 0; k < ncand; ++k) {
      move_to_coord(buf, candidates[k]);
      if (compare_nocase(buf, text) != 0) continue;
      make(candidates, k);
      if (check_legal(candidates, k)) {
        *out = candidates[k];
        found = 1;
      }
      unmake(candidates, k);
    }
  }
  return found;
}

}  // namespace quarlo
