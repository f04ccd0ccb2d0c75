/*
 * Plays a recorded bughouse game again, move by move, and tells what each move changed and what
 * the clocks showed. Replay keeps both boards in bh_, but move generation and the square texts
 * work on one global position, so a board has to be loaded before they are used. step needs start
 * first and then the moves of both boards in played order. The clock functions read only the
 * game's tags, moves and closing comment; replay_text joins both halves for one ply.
 */
#include "report/replay.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "pgn/pgn.h"
#include "game/san.h"
#include "position/attack.h"
#include "position/position.h"

namespace quarlo::report {

namespace {

// Black's letter follows White's of the same kind, so a White code plus the side (0 or 1) finds
// either.
constexpr char FEN_LETTER[14] = {'?', 'P', 'p', 'N', 'n', 'K', 'k', 'R', 'r', 'Q', 'q', 'B', 'b', '.'};
// Hand letters in the order they are written, by White's code.
constexpr int32_t HAND_ORDER[5] = {white_pawn, white_knight, white_bishop, white_rook, white_queen};

Move g_legal[match::LEGAL_LIST_SIZE];

// Files and ranks count from 1: file 5, rank 4 gives "e4". A file of 0 marks a square off the
// board, which the callers leave out.
std::string square_name(int s) {
  std::string out(2, ' ');
  out[0] = static_cast<char>('a' + file_of[s] - 1);
  out[1] = static_cast<char>('0' + rank_of[s]);
  return out;
}

// The global position's square s as "e4P" ("e4Q~" for a promoted queen).
std::string square_word(int s) {
  std::string w = square_name(s);
  w += FEN_LETTER[pos.board[s]];
  // The mark matters in bughouse, where a captured promoted piece is handed over as a pawn.
  if (is_piece(pos.board[s]) && pos.is_promoted[pos.piece_index[s]]) w += '~';
  return w;
}

}  // namespace

bool Replay::start(const PgnGame& game, std::string& error) {
  bh_.reset();
  std::array<std::string, 2> fens;
  return match::setup_from_tags(game, bh_, fens, error);
}

bool Replay::step(const match::MoveRecord& m, int index, Frame* frame, std::string& error) {
  const std::string where = "move " + std::to_string(index) + " (" + std::to_string(m.number) +
                            (m.board == match::BOARD_A ? (m.side ? "a" : "A") : (m.side ? "b" : "B")) + ". " + m.san +
                            ")";
  // The two boards' moves are mixed in the list, so the turn is checked on the move's own board.
  if (bh_.side_to_move(m.board) != m.side) {
    error = where + ": not that side's turn";
    return false;
  }
  bh_.load(m.board);
  const int n = match::legal_moves(g_legal);
  int at = -1;
  const match::ParseResult r = match::parse_move(m.san, g_legal, n, &at);
  if (r != match::ParseResult::ok) {
    error = where + ": " + match::parse_result_text(r) + " with hands " + bh_.hands_text(m.board);
    return false;
  }
  const Move mv = g_legal[at];
  std::string before[BOARD_SQUARES];
  if (frame) {
    for (int s = FIRST_SQUARE; s <= LAST_SQUARE; ++s)
      if (file_of[s]) before[s] = square_word(s);
  }
  // Both boards are kept, because a capture on one fills a hand on the other.
  std::array<std::string, 2> hands_before[2] = {hands(0), hands(1)};
  bh_.play(m.board, mv);
  if (!frame) return true;
  frame->board = m.board;
  // A dropped piece comes from no square, so from stays empty.
  frame->from = mv.from_square ? square_name(mv.from_square) : "";
  frame->to = square_name(mv.to_square);
  // in_check and square_word need this board as it stands after the move.
  bh_.load(m.board);
  frame->check = quarlo::in_check() != 0;
  frame->changes.clear();
  // Comparing every square spares special cases for castling, en passant and promotion. The move
  // e2 to e4 gives "e2." and "e4P"; White castling short gives four changes, on e1, f1, g1 and h1.
  for (int s = FIRST_SQUARE; s <= LAST_SQUARE; ++s) {
    if (!file_of[s]) continue;
    std::string w = square_word(s);
    if (w != before[s]) frame->changes.push_back(std::move(w));
  }
  for (int b = 0; b < 2; ++b) {
    frame->hands[b] = hands(b);
    frame->hands_changed[b] = frame->hands[b] != hands_before[b];
  }
  return true;
}

std::vector<std::string> Replay::pieces(int b) const {
  bh_.load(b);
  std::vector<std::string> out;
  for (int s = FIRST_SQUARE; s <= LAST_SQUARE; ++s)
    if (file_of[s] && is_piece(pos.board[s])) out.push_back(square_word(s));
  return out;
}

// White's hand comes first, then Black's. Each letter is repeated by its count, so two pawns and a
// queen in Black's hand read "ppq".
std::array<std::string, 2> Replay::hands(int b) const {
  std::array<std::string, 2> out;
  for (int side = 0; side < 2; ++side)
    for (int k = 0; k < 5; ++k) {
      const int32_t code = HAND_ORDER[k] + side;
      out[side].append(static_cast<size_t>(bh_.hand(b, side, code)), FEN_LETTER[code]);
    }
  return out;
}

std::string Replay::fen(int b) const { return bh_.fen(b); }

std::string seconds_text(int64_t ms) {
  if (ms < 0) return "-";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%lld.%03lld", static_cast<long long>(ms / 1000), static_cast<long long>(ms % 1000));
  return buf;
}

namespace {

// "180+2", or "10/move" for a fixed time per move (the clock starts there).
void read_control(const std::string& tc, int64_t& base_ms, int64_t& inc_ms) {
  base_ms = -1;
  inc_ms = 0;
  if (tc.empty() || !std::isdigit(static_cast<unsigned char>(tc[0]))) return;
  char* end = nullptr;
  const double base = std::strtod(tc.c_str(), &end);
  // strtod stops at the first character that is not part of the number: "180+2" gives 180000 and
  // 2000 ms, "10/move" gives 10000 and no increment. Adding 0.5 rounds to the nearest millisecond.
  base_ms = static_cast<int64_t>(base * 1000 + 0.5);
  if (*end == '+') inc_ms = static_cast<int64_t>(std::strtod(end + 1, nullptr) * 1000 + 0.5);
}

}  // namespace

void time_control(const PgnGame& game, int64_t& base_ms, int64_t& inc_ms) {
  read_control(game.tag("TimeControl"), base_ms, inc_ms);
}

int flagged_seat(const PgnGame& game) {
  const std::string reason = game.closing_comment();
  for (int seat = 0; seat < 4; ++seat)
    if (reason.rfind(std::string(SEAT_TAG[seat]) + " lost on time", 0) == 0) return seat;
  return -1;
}

std::array<int64_t, 4> start_clocks(const PgnGame& game) {
  int64_t base = -1, inc = 0;
  time_control(game, base, inc);
  std::array<int64_t, 4> c = {base, base, base, base};
  // Time odds: a seat's own control starts its clock.
  for (int seat = 0; seat < 4; ++seat) {
    const std::string& own = game.tag(std::string(SEAT_TAG[seat]) + "TimeControl");
    int64_t own_inc = 0;
    // A seat's own control that does not start with a digit leaves its clock at -1, not at the
    // common base. Its increment is read but not needed here.
    if (!own.empty()) read_control(own, c[static_cast<size_t>(seat)], own_inc);
  }
  return c;
}

std::array<int64_t, 4> clocks_at(const PgnGame& game, size_t ply) {
  std::array<int64_t, 4> c = start_clocks(game);
  for (size_t i = 0; i < ply && i < game.moves.size(); ++i) {
    const match::MoveRecord& m = game.moves[i];
    // A move without a clock keeps the seat's last known time.
    if (m.clock_ms >= 0) c[static_cast<size_t>(match::seat_of(m.board, m.side))] = m.clock_ms;
  }
  const int flagged = flagged_seat(game);
  // The flagged seat's last recorded clock dates from its last move, so the zero is put in only
  // once all moves are played.
  if (ply >= game.moves.size() && flagged >= 0) c[static_cast<size_t>(flagged)] = 0;
  return c;
}

bool replay_text(const PgnGame& game, size_t ply, std::string& out, std::string& error) {
  // Ply 0 is the starting position and a ply equal to the number of moves is the final one, so
  // only a larger one is refused.
  if (ply > game.moves.size()) {
    error = "ply " + std::to_string(ply) + " is past the end (the game has " + std::to_string(game.moves.size()) +
            " plies)";
    return false;
  }
  Replay rp;
  if (!rp.start(game, error)) return false;
  for (size_t i = 0; i < ply; ++i)
    if (!rp.step(game.moves[i], static_cast<int>(i + 1), nullptr, error)) {
      // Moves may outnumber the recorded places; the error then goes out without one.
      if (i < game.at.size()) error = match::place_text(game.at[i]) + ": " + error;
      return false;
    }
  out = "A: " + rp.fen(0) + "\nB: " + rp.fen(1) + "\n";
  const std::array<int64_t, 4> c = clocks_at(game, ply);
  for (int seat = 0; seat < 4; ++seat) out += std::string(SEAT_TAG[seat]) + " " + seconds_text(c[seat]) + "\n";
  return true;
}

}  // namespace quarlo::report
