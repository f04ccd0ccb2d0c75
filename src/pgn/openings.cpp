/*
 * Turns the text of an openings file into start positions and moves that have been tried on a real
 * board. load_openings reads the file, hashes it and picks a reader: load_fen_lines for lines of
 * two FENs, load_pgn_games for a PGN. FEN text goes through parse_bughouse_fen, which checks the
 * text alone, and then setup_board, which puts it on a Bughouse and checks that play can go on.
 * PGN games are replayed move by move in add_pgn_opening until the cut. Legal moves and checks are
 * read from the global position, so bh.load(b) must come before them.
 */
#include "pgn/openings.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "pgn/pgn.h"
#include "game/san.h"
#include "position/attack.h"
#include "position/hand.h"
#include "position/position.h"
#include "util/files.h"
#include "util/text.h"

namespace quarlo::match {

namespace {

using util::trim;

// Splits at white space; a run of blanks leaves no empty field, so the size of the result tells
// which FEN fields were given.
std::vector<std::string> fields(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  std::string w;
  while (in >> w) out.push_back(w);
  return out;
}

// strchr also finds the terminating null of its string, hence the extra test for '\0'.
bool is_piece_letter(char c) { return std::strchr("KQRBNPkqrbnp", c) != nullptr && c != '\0'; }
// Index into BughouseFen's arrays: a1 is 0, h1 is 7, a2 is 8, h8 is 63.
int square_index(int file, int rank) { return rank * 8 + file; }
// The same square on the position code's board, whose rows are 12 wide: a1 (0) gives 26, a2 (8)
// gives 38, h8 (63) gives 26 + 7 + 84 = 117.
int32_t board_square(int index) { return 26 + index % 8 + 12 * (index / 8); }

}  // namespace

// fen is reset first and filled on the way, so after a failure it holds a partial result. Fields
// the text leaves out keep the defaults of BughouseFen: no castling, no en passant, move 1.
bool parse_bughouse_fen(const std::string& input, BughouseFen& fen, std::string& error) {
  fen = BughouseFen{};
  fen.text = trim(input);
  fen.squares.fill('.');
  const std::vector<std::string> f = fields(fen.text);
  if (f.size() < 2) {
    error = "a FEN needs at least the placement and the side to move";
    return false;
  }
  // Placement, then the hands in brackets.
  std::string placement = f[0];
  const size_t open = placement.find('[');
  if (open != std::string::npos) {
    const size_t close = placement.find(']', open);
    if (close == std::string::npos || close + 1 != placement.size()) {
      error = "the hands must stand in brackets right after the placement";
      return false;
    }
    fen.hands = placement.substr(open + 1, close - open - 1);
    for (char c : fen.hands)
      if (!is_piece_letter(c) || c == 'K' || c == 'k') {
        error = std::string("a hand holds no piece ") + c;
        return false;
      }
    placement = placement.substr(0, open);
  }
  // FEN text starts at a8, so the walk goes from rank index 7 down and from file 0 up; file counts
  // the squares of this rank already described.
  int rank = 7, file = 0;
  int kings[2] = {0, 0};
  for (size_t i = 0; i < placement.size(); ++i) {
    const char c = placement[i];
    if (c == '/') {
      // A slash is good only after exactly eight squares, and not after rank 1, which would open a
      // ninth rank.
      if (file != 8 || rank == 0) {
        error = "rank " + std::to_string(rank + 1) + " of the placement does not hold eight squares";
        return false;
      }
      --rank;
      file = 0;
    } else if (c >= '1' && c <= '8') {
      file += c - '0';
      if (file > 8) {
        error = "rank " + std::to_string(rank + 1) + " of the placement holds more than eight squares";
        return false;
      }
    } else if (is_piece_letter(c)) {
      if (file >= 8) {
        error = "rank " + std::to_string(rank + 1) + " of the placement holds more than eight squares";
        return false;
      }
      const int at = square_index(file, rank);
      fen.squares[at] = c;
      if (c == 'K') ++kings[0];
      if (c == 'k') ++kings[1];
      if ((c == 'P' || c == 'p') && (rank == 0 || rank == 7)) {
        error = "a pawn on the first or last rank";
        return false;
      }
      // The mark belongs to the letter before it and is consumed here; a "~" anywhere else falls
      // to the last branch and is refused. Kings and pawns can't come from a promotion.
      if (i + 1 < placement.size() && placement[i + 1] == '~') {
        if (c == 'K' || c == 'k' || c == 'P' || c == 'p') {
          error = std::string("a ") + c + " cannot be a promoted piece";
          return false;
        }
        fen.promoted[at] = true;
        ++i;
      }
      ++file;
    } else {
      error = std::string("the placement holds a ") + c;
      return false;
    }
  }
  if (rank != 0 || file != 8) {
    error = "the placement does not describe eight ranks of eight squares";
    return false;
  }
  if (kings[0] != 1 || kings[1] != 1) {
    error = "the placement needs one king of each colour";
    return false;
  }
  if (f[1] != "w" && f[1] != "b") {
    error = "the side to move is w or b, not " + f[1];
    return false;
  }
  fen.side = f[1] == "w" ? WHITE : BLACK;
  if (f.size() > 2) fen.castling = f[2];
  if (f.size() > 3) fen.ep = f[3];
  if (fen.castling != "-") {
    for (char c : fen.castling) {
      // Each string is two triples of piece, file and rank: the king at offset 0, the rook at
      // offset 3. For 'Q' the loop asks for K on e1 and then R on a1.
      const char* where = c == 'K' ? "Ke1Rh1" : c == 'Q' ? "Ke1Ra1" : c == 'k' ? "ke8rh8" : c == 'q' ? "ke8ra8" : nullptr;
      if (!where) {
        error = "the castling field holds a " + std::string(1, c);
        return false;
      }
      for (int k = 0; k < 6; k += 3) {
        const int at = square_index(where[k + 1] - 'a', where[k + 2] - '1');
        if (fen.squares[at] != where[k]) {
          error = std::string("castling ") + c + " needs the " + (k ? "rook" : "king") + " on " + where[k + 1] +
                  where[k + 2];
          return false;
        }
      }
    }
  }
  if (fen.ep != "-") {
    // The square lies behind a pawn that the other side has just moved two steps, so it's on rank
    // 6 with White to move and on rank 3 with Black. Only the square's form is checked here.
    const char want = fen.side == WHITE ? '6' : '3';
    if (fen.ep.size() != 2 || fen.ep[0] < 'a' || fen.ep[0] > 'h' || fen.ep[1] != want) {
      error = "the en-passant square " + fen.ep + " cannot be";
      return false;
    }
  }
  // The move number is the sixth field; the fifth, the halfmove count, isn't looked at.
  if (f.size() > 5) {
    long long n = 0;
    if (!util::read_integer(f[5], 1, 10000, n)) {
      error = "the move number " + f[5] + " cannot be";
      return false;
    }
    fen.fullmove = static_cast<int>(n);
  }
  if (f.size() > 6) {
    error = "text after the move number: " + f[6];
    return false;
  }
  return true;
}

// Expects a fen that parse_bughouse_fen accepted. The board is changed before the last checks, so
// a failure can leave bh with the refused position on it.
bool setup_board(Bughouse& bh, int b, const BughouseFen& fen, std::string& error) {
  // The position code reads the placement without hands or marks.
  std::string placement;
  // Builds the placement again from the squares; a run of empty squares is written as one digit
  // before the next piece or at the rank's end. A lone black king on e8 gives "4k3".
  for (int rank = 7; rank >= 0; --rank) {
    int empty = 0;
    for (int file = 0; file < 8; ++file) {
      const char c = fen.squares[square_index(file, rank)];
      if (c == '.') {
        ++empty;
        continue;
      }
      if (empty) placement += static_cast<char>('0' + empty);
      empty = 0;
      placement += c;
    }
    if (empty) placement += static_cast<char>('0' + empty);
    if (rank) placement += '/';
  }
  const std::string text = placement + (fen.side == WHITE ? " w " : " b ") + fen.castling + " " + fen.ep;
  if (!bh.set_position(b, text.c_str())) {
    error = "the position cannot be set up";
    return false;
  }
  // The text above carries neither marks nor hands, so both are added once the pieces stand on the
  // board.
  for (int i = 0; i < 64; ++i)
    if (fen.promoted[i]) bh.mark_promoted(b, board_square(i));
  for (char c : fen.hands) {
    const bool white = c >= 'A' && c <= 'Z';
    bh.add_piece(b, piece_from_letter(c, white ? 0 : 1));
  }
  bh.set_first_move(b, fen.fullmove, fen.side);
  // The side that has just moved must not stand in check.
  bh.load(b);
  // in_check looks at the side to move, so the turn is switched in the global position to ask
  // about the other side. It must be switched back before anything else reads the position.
  pos.white_to_move = !pos.white_to_move;
  const bool other_in_check = in_check() != 0;
  pos.white_to_move = !pos.white_to_move;
  if (other_in_check) {
    error = std::string("the side not to move (") + (fen.side == WHITE ? "Black" : "White") + ") is in check";
    return false;
  }
  if (bh.status(b, MateRule::engine) != BoardStatus::playing) {
    error = "the side to move is mated or stalemated";
    return false;
  }
  return true;
}

// The bytes are taken as unsigned, so those above 127 give the same hash whether char is signed or
// not. The buffer holds 16 digits and the final null.
std::string content_hash(const std::string& text) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : text) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}

namespace {

std::string base_name(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Board A is set up before board B's FEN is read, so a fault on B leaves A's position in bh and
// its text in fens. When the text doesn't split in two, board stays -1 and why isn't touched here.
bool setup_boards(const std::string& text, Bughouse& bh, std::array<std::string, 2>& fens, int& board,
                  std::string& why) {
  std::string board_fen[2];
  board = -1;
  if (!util::split_board_fens(text, board_fen[0], board_fen[1])) return false;
  for (int b = 0; b < 2; ++b) {
    BughouseFen fen;
    if (!parse_bughouse_fen(board_fen[b], fen, why) || !setup_board(bh, b, fen, why)) {
      board = b;
      return false;
    }
    fens[static_cast<size_t>(b)] = fen.text;
  }
  return true;
}

namespace {

// Each line is set up on a Bughouse of its own just to prove it playable; only the FEN texts are
// kept. Blank and "#" lines are skipped but counted, so labels and messages give the true line of
// the file.
bool load_fen_lines(const std::string& path, const std::string& text, OpeningFile& out, std::string& error) {
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    const std::string t = trim(line);
    if (t.empty() || t[0] == '#') continue;
    const std::string where = path + ":" + std::to_string(number) + ": ";
    Opening o;
    o.label = base_name(path) + ":" + std::to_string(number);
    o.setup = true;
    Bughouse bh;
    int board = -1;
    std::string why;
    if (!setup_boards(t, bh, o.fen, board, why)) {
      error = where + (board < 0 ? "an opening line is FEN_A | FEN_B" : std::string("board ") + "AB"[board] + ": " + why);
      return false;
    }
    out.openings.push_back(std::move(o));
  }
  out.setup = true;
  return true;
}

// One game's opening: its first plies on each board.
bool add_pgn_opening(const std::string& path, const PgnGame& g, int plies, OpeningFile& out, std::string& error);

bool load_pgn_games(const std::string& path, const std::string& text, int plies, OpeningFile& out,
                    std::string& error) {
  std::vector<std::string> errors;
  // A first reading only checks the file, so that no game is kept whole.
  read_pgn_each(text, errors, PgnStrictness::strict, [&](const PgnGame&) { return errors.empty(); });
  if (!errors.empty()) {
    error = path + ": " + errors.front();
    return false;
  }
  bool ok = true;
  // The file is known to be well formed by now; what can still fail is a game's FEN tags, and
  // error then comes from add_pgn_opening.
  read_pgn_each(text, errors, PgnStrictness::strict, [&](const PgnGame& g) {
    ok = add_pgn_opening(path, g, plies, out, error);
    return ok;
  });
  return ok;
}

bool add_pgn_opening(const std::string& path, const PgnGame& g, int plies, OpeningFile& out, std::string& error) {
  // One list shared by all calls, so this function must not run in two threads at once.
  static Move legal[LEGAL_LIST_SIZE];
  {
    const std::string where = path + ":" + std::to_string(g.line) + ": ";
    Opening o;
    o.label = base_name(path) + ":" + std::to_string(g.line);
    Bughouse bh;
    std::string why;
    if (!setup_from_tags(g, bh, o.fen, why)) {
      error = where + why;
      return false;
    }
    o.setup = !o.fen[0].empty();
    out.setup = out.setup || o.setup;
    // Both boards are cut separately: with plies = 4, up to four moves are taken from each, in the
    // order of the game.
    int taken[2] = {0, 0};
    bool stopped[2] = {false, false};
    for (const MoveRecord& m : g.moves) {
      const int b = m.board;
      // The loop goes on rather than ending, since the other board may still need moves.
      if (stopped[b] || taken[b] >= plies) continue;
      bh.load(b);
      int index = -1;
      const int n = legal_moves(legal);
      if (bh.side_to_move(b) != m.side || parse_move(m.san, legal, n, &index) != ParseResult::ok) {
        // A drop of a piece whose capture lies beyond the cut, or damage:
        // this board's opening ends here.
        stopped[b] = true;
        continue;
      }
      // The move is tried on a copy, so that one ending the game on this board can be dropped and
      // bh stays as it was before. The SAN is written anew from the position before the move, so
      // the opening doesn't carry the file's own spelling.
      Bughouse trial = bh;
      const std::string san = san_text(legal[index], legal, n);
      trial.play(b, legal[index]);
      if (trial.status(b, MateRule::engine) != BoardStatus::playing) {
        stopped[b] = true;
        continue;
      }
      bh = trial;
      o.moves.emplace_back(b, san);
      ++taken[b];
    }
    // A game that gave no moves still counts as an opening.
    out.openings.push_back(std::move(o));
  }
  return true;
}

}  // namespace

// out is cleared first, so nothing of an earlier file survives, even on failure.
bool load_openings(const std::string& path, int plies_per_board, OpeningFile& out, std::string& error) {
  out = OpeningFile{};
  out.path = path;
  std::string text;
  if (!util::read_file(path, text, error)) {
    // "cannot read PATH: WHY", named as what it is
    error = "cannot read the openings file " + error.substr(std::string("cannot read ").size());
    return false;
  }
  out.hash = content_hash(text);
  // A PGN starts with a tag or a move number; an opening line with a FEN.
  bool pgn = false;
  // The first line that is neither blank nor a "#" comment decides for the whole file. "1A. e4"
  // has a digit, a dot and no slash, so it's a PGN; "1k6/8/..." has slashes and is read as FENs.
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    const std::string t = trim(line);
    if (t.empty() || t[0] == '#') continue;
    pgn = t[0] == '[' || (std::isdigit(static_cast<unsigned char>(t[0])) && t.find('.') != std::string::npos &&
                          t.find('/') == std::string::npos);
    break;
  }
  const bool ok = pgn ? load_pgn_games(path, text, plies_per_board, out, error) : load_fen_lines(path, text, out, error);
  if (!ok) return false;
  // A file of blank lines and comments reads without error but leaves a match nothing to start
  // from.
  if (out.openings.empty()) {
    error = "the openings file " + path + " holds no opening";
    return false;
  }
  return true;
}

}  // namespace quarlo::match
