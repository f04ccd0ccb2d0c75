/*
 * Writes moves as SAN or coordinate text and finds the legal move that a text means. Reading has
 * two stages: the text becomes a pattern of what it states (piece, squares, promotion), and the
 * pattern is then compared with each legal move, so legality comes from the caller's list alone.
 * Both directions look at the global position to learn which piece stands on a square. The
 * position must therefore be the one the list was made from, with the move not yet played.
 */
#include "game/san.h"

#include "game/bughouse.h"
#include "position/attack.h"
#include "position/makemove.h"

namespace quarlo::match {

namespace {

// Files and ranks count from 1, so file 5 gives 'e' and rank 4 gives '4'.
inline char file_char(int32_t s) { return static_cast<char>('a' + file_of[s] - 1); }
inline char rank_char(int32_t s) { return static_cast<char>('0' + rank_of[s]); }
std::string square_text(int32_t s) { return std::string{file_char(s), rank_char(s)}; }

// Kind of a piece code as its upper-case letter; '?' for no piece.
char kind_letter(int32_t code) {
  switch (code) {
    case white_pawn: case black_pawn: return 'P';
    case white_knight: case black_knight: return 'N';
    case white_bishop: case black_bishop: return 'B';
    case white_rook: case black_rook: return 'R';
    case white_queen: case black_queen: return 'Q';
    case white_king: case black_king: return 'K';
    default: return '?';
  }
}

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
bool is_file(char c) { return c >= 'a' && c <= 'h'; }
bool is_rank(char c) { return c >= '1' && c <= '8'; }
bool is_piece_kind(char c) { return c == 'N' || c == 'B' || c == 'R' || c == 'Q' || c == 'K'; }
bool is_promotion_kind(char c) { return c == 'N' || c == 'B' || c == 'R' || c == 'Q'; }
// Squares lie in rows of 12 with a1 at 26: e4 is 26 + 4 + 36 = 66 and h8 is 26 + 7 + 84 = 117.
int32_t square_of(char f, char r) { return 26 + (f - 'a') + 12 * (r - '1'); }

// A pattern read from the text, matched against the legal moves.
struct Pattern {
  enum Kind { board_move, drop, castle_short, castle_long } kind = board_move;
  char piece = 0;       // 'P', 'N', ... of the moving or dropped piece; 0: any
  int32_t to = 0;
  int32_t from = 0;     // exact origin (coordinate text)
  int from_file = 0;    // 1..8, 0 when not given
  int from_rank = 0;
  char promotion = 0;   // kind letter, 0 for none
};

// Fields of the pattern left at 0 put no condition on the move, except the promotion, which must
// agree either way. Castling patterns look at the flag alone.
bool matches(const Pattern& p, const Move& m) {
  switch (p.kind) {
    case Pattern::castle_short: return m.castle_flag == 1 || m.castle_flag == 3;
    case Pattern::castle_long: return m.castle_flag == 2 || m.castle_flag == 4;
    // A drop has origin 0 and carries the dropped piece in promoted_piece, so board moves must be
    // told from it before that field is read as a promotion.
    case Pattern::drop: return m.from_square == 0 && m.to_square == p.to && kind_letter(m.promoted_piece) == p.piece;
    case Pattern::board_move: break;
  }
  if (m.from_square == 0 || m.to_square != p.to) return false;
  if (p.from && m.from_square != p.from) return false;
  if (p.piece && kind_letter(pos.board[m.from_square]) != p.piece) return false;
  if (p.from_file && file_of[m.from_square] != p.from_file) return false;
  if (p.from_rank && rank_of[m.from_square] != p.from_rank) return false;
  const char promo = m.promoted_piece ? kind_letter(m.promoted_piece) : 0;
  // A text without a promotion letter does not match a promoting move: "e7e8" finds none of them,
  // and no queen is assumed.
  return promo == p.promotion;
}

// What may follow a pawn's destination: an optional "=" and a promotion
// letter, then nothing more.
bool read_promotion_tail(const std::string& t, size_t i, Pattern& p) {
  if (i < t.size() && t[i] == '=') ++i;
  if (i < t.size()) {
    const char k = upper(t[i]);
    if (!is_promotion_kind(k)) return false;
    p.promotion = k;
    ++i;
  }
  return i == t.size();
}

// Tries the forms in a fixed order: castling, drop, coordinates, piece, pawn. Coordinates must
// come before the pawn form, which would take the first letter of "e2e4" as a pawn move and then
// fail.
bool read_pattern(std::string t, Pattern& p) {
  // Annotations and check marks at the end say nothing about the move.
  while (!t.empty() && (t.back() == '+' || t.back() == '#' || t.back() == '!' || t.back() == '?')) t.pop_back();
  if (t.size() > 4 && t.compare(t.size() - 4, 4, "e.p.") == 0) t.resize(t.size() - 4);
  if (t.empty()) return false;

  std::string c;  // castling with O, o or 0
  // Works on a copy, so that the later forms still see the text as it was sent.
  for (char ch : t) c += (ch == '0' || ch == 'o') ? 'O' : ch;
  if (c == "O-O") { p.kind = Pattern::castle_short; return true; }
  if (c == "O-O-O") { p.kind = Pattern::castle_long; return true; }

  // Drop: piece letter of either case, "@", square.
  if (t.size() == 4 && t[1] == '@') {
    const char k = upper(t[0]);
    if ((k == 'P' || is_promotion_kind(k)) && is_file(lower(t[2])) && is_rank(t[3])) {
      p.kind = Pattern::drop;
      p.piece = k;
      p.to = square_of(lower(t[2]), t[3]);
      return true;
    }
    // No other form has "@" in second place, so there is nothing left to try.
    return false;
  }

  // Coordinates: e2e4, e2-e4, e7e8q, e7e8=Q (files of either case).
  // An upper-case first file counts only when the second is upper-case too,
  // so that B1c3 stays a bishop move.
  if (t.size() >= 4 && is_file(lower(t[0])) && is_rank(t[1])) {
    size_t i = 2;
    if (t[i] == '-' || t[i] == 'x') ++i;
    // "B1C3" has both files in upper case and is read as b1 to c3. "B1c3" fails here and goes on
    // to the piece form.
    const bool same_case = i < t.size() && (is_file(t[0]) || (t[i] >= 'A' && t[i] <= 'H'));
    if (same_case && i + 1 < t.size() && is_file(lower(t[i])) && is_rank(t[i + 1])) {
      p.from = square_of(lower(t[0]), t[1]);
      p.to = square_of(lower(t[i]), t[i + 1]);
      i += 2;
      return read_promotion_tail(t, i, p);
    }
  }

  // SAN of a piece: letter, optional origin file and/or rank, optional x,
  // destination.
  if (is_piece_kind(t[0])) {
    p.piece = t[0];
    if (t.size() < 3) return false;
    // The destination is taken from the end, so that whatever stands between it and the piece
    // letter must be the origin. In "Qh4e1" the middle is "h4", giving file 8 and rank 4; in
    // "Nbxd7" it is "bx", which loses its "x" and gives file 2.
    const char df = t[t.size() - 2], dr = t[t.size() - 1];
    if (!is_file(df) || !is_rank(dr)) return false;
    p.to = square_of(df, dr);
    std::string mid = t.substr(1, t.size() - 3);
    if (!mid.empty() && (mid.back() == 'x' || mid.back() == ':' || mid.back() == '-')) mid.pop_back();
    size_t i = 0;
    if (i < mid.size() && is_file(mid[i])) p.from_file = mid[i++] - 'a' + 1;
    if (i < mid.size() && is_rank(mid[i])) p.from_rank = mid[i++] - '0';
    // Anything left over in the middle makes the whole text unreadable.
    return i == mid.size();
  }

  // SAN of a pawn: e4, exd5, e8=Q, e8Q, exd8=N.
  if (is_file(t[0])) {
    p.piece = 'P';
    size_t i = 1;
    char df = t[0];
    if (i < t.size() && (t[i] == 'x' || t[i] == ':')) {
      ++i;
      if (i >= t.size() || !is_file(t[i])) return false;
      df = t[i++];
      if (df == t[0]) return false;
    }
    if (i >= t.size() || !is_rank(t[i])) return false;
    // The file is set for plain advances too, so "e4" cannot match a capture on e4 from the
    // d-file.
    p.from_file = t[0] - 'a' + 1;
    p.to = square_of(df, t[i++]);
    return read_promotion_tail(t, i, p);
  }
  return false;
}

}  // namespace

// A promotion letter is lower-case here, while a drop keeps its upper-case letter.
std::string coord_text(const Move& m) {
  if (m.from_square == 0) return std::string{kind_letter(m.promoted_piece), '@'} + square_text(m.to_square);
  std::string s = square_text(m.from_square) + square_text(m.to_square);
  if (m.promoted_piece) s += lower(kind_letter(m.promoted_piece));
  return s;
}

std::string san_text(const Move& m, const Move* legal, int n, MateRule rule) {
  std::string s;
  const int32_t from = m.from_square, to = m.to_square;
  if (from == 0) {
    s = std::string{kind_letter(m.promoted_piece), '@'} + square_text(to);
  } else if (m.castle_flag == 1 || m.castle_flag == 3) {
    s = "O-O";
  } else if (m.castle_flag == 2 || m.castle_flag == 4) {
    s = "O-O-O";
  } else {
    const int32_t piece = pos.board[from];
    // In an en passant capture the destination is empty, so the flag has to tell.
    const bool capture = pos.board[to] != empty_square || m.ep_flag;
    if (kind_letter(piece) == 'P') {
      if (capture) s = std::string{file_char(from), 'x'};
      s += square_text(to);
      if (m.promoted_piece) s += std::string{'=', kind_letter(m.promoted_piece)};
    } else {
      bool other = false, same_file = false, same_rank = false;
      for (int i = 0; i < n; ++i) {
        const Move& c = legal[i];
        // Looks for another piece of the same code, thus of the same colour, that can reach the
        // square. Drops do not count, since their text has an "@".
        if (c.to_square != to || c.from_square == 0 || c.from_square == from || pos.board[c.from_square] != piece)
          continue;
        other = true;
        if (file_of[c.from_square] == file_of[from]) same_file = true;
        if (rank_of[c.from_square] == rank_of[from]) same_rank = true;
      }
      s = kind_letter(piece);
      if (other) {
        // The file is preferred, then the rank, then both. Rooks on a1 and a5 that can both go to
        // a3 share a file, so the first one's move is "R1a3".
        if (!same_file) s += file_char(from);
        else if (!same_rank) s += rank_char(from);
        else s += square_text(from);
      }
      if (capture) s += 'x';
      s += square_text(to);
    }
  }
  // The move is played to see whether it gives check or mate, then taken back. All the text that
  // depends on the board before the move must be finished by now.
  Move one[1] = {m};
  make(one, 0);
  if (in_check()) s += checkmated(rule) ? '#' : '+';
  unmake(one, 0);
  return s;
}

// Writes *index only on ok. Two or more matches are ambiguous, even if the caller could guess
// which was meant.
ParseResult parse_move(const std::string& text, const Move* legal, int n, int* index) {
  Pattern p;
  if (!read_pattern(text, p)) return ParseResult::unreadable;
  int found = -1, count = 0;
  for (int i = 0; i < n; ++i) {
    if (matches(p, legal[i])) {
      if (count == 0) found = i;
      ++count;
    }
  }
  if (count == 0) return ParseResult::illegal;
  if (count > 1) return ParseResult::ambiguous;
  *index = found;
  return ParseResult::ok;
}

// The referee puts these words after "sent an", so the texts for failures need to begin with a
// vowel.
const char* parse_result_text(ParseResult r) {
  switch (r) {
    case ParseResult::ok: return "legal";
    case ParseResult::illegal: return "illegal";
    case ParseResult::ambiguous: return "ambiguous";
    case ParseResult::unreadable: return "unreadable";
  }
  return "?";
}

}  // namespace quarlo::match
