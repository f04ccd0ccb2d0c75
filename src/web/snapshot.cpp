/*
 * Takes a picture of a live game and writes it as JSON. take_snapshot() copies the clocks, draws
 * both boards and lists the moves of a seat that is to play; game_fields() later turns that
 * picture and the game's record into text, with the clocks brought up to date. Boards are read by
 * loading them one at a time into the global position, so taking a snapshot changes that position
 * and must not overlap with other work on it.
 */
#include "web/snapshot.h"

#include "engines/process.h"
#include "game/bughouse.h"
#include "game/san.h"
#include "position/attack.h"
#include "position/position.h"
#include "util/json.h"

namespace quarlo::web {

using util::json_string;

namespace {

// Indexed by the piece codes of pos.board. Black's letter follows White's for each piece, so code
// + side picks the right one for side 0 or 1.
constexpr char FEN_LETTER[14] = {'?', 'P', 'p', 'N', 'n', 'K', 'k', 'R', 'r', 'Q', 'q', 'B', 'b', '.'};
constexpr int32_t HAND_ORDER[5] = {white_pawn, white_knight, white_bishop, white_rook, white_queen};

// One list shared by all calls, overwritten by each snapshot that lists moves.
Move g_legal[match::LEGAL_LIST_SIZE];

std::string square_name(int s) {
  // file_of and rank_of count from 1 here: file 5 and rank 4 give "e4".
  return std::string{static_cast<char>('a' + file_of[s] - 1), static_cast<char>('0' + rank_of[s])};
}

// Board b, swapped into the global position, as the page draws it.
void read_board(const match::Bughouse& bh, int b, BoardView& v) {
  // Everything below that reads pos, and in_check() too, speaks of the board loaded here.
  bh.load(b);
  for (int rank = 0; rank < 8; ++rank)
    for (int file = 0; file < 8; ++file) {
      const int s = sq(file, rank);
      // Squares run from rank 0 upwards, file by file: file 4 on rank 3 is 3 * 8 + 4 = 28.
      const int k = rank * 8 + file;
      v.squares[k] = FEN_LETTER[pos.board[s]];
      // is_piece is asked first, so that piece_index is used only for a square that holds a piece.
      v.promoted[k] = is_piece(pos.board[s]) && pos.is_promoted[pos.piece_index[s]] ? '1' : '0';
    }
  for (int side = 0; side < 2; ++side) {
    // Emptied first because the letters are appended, one for each piece held: two pawns and a
    // knight give "PPN" for side 0 and "ppn" for side 1.
    v.hands[side].clear();
    for (int32_t code : HAND_ORDER)
      v.hands[side].append(static_cast<size_t>(bh.hand(b, side, code + side)), FEN_LETTER[code + side]);
  }
  v.to_move = bh.side_to_move(b);
  v.check = in_check() != 0;
}

// Gives milliseconds as they are, not divided, and 0 for a clock that has run below it.
std::string seconds(int64_t ms) { return std::to_string(ms < 0 ? 0 : ms); }

}  // namespace

// The game tells only its latest move, so last, kept by the caller between calls, remembers the
// latest move of each board. A seat below 0 is a watcher and gets no legal moves.
Snapshot take_snapshot(const match::LiveGame& g, int game, int seat, std::array<BoardView, 2>& last,
                       bool with_record) {
  Snapshot s;
  s.game = game;
  s.seat = seat;
  s.started = g.started;
  s.ended = g.ended;
  s.at_ms = match::now_ms();
  s.clocks = g.clocks;
  if (with_record) s.record = g.record;
  if (g.moved_board >= 0) {
    BoardView& v = last[static_cast<size_t>(g.moved_board)];
    // A from_square of 0 means the move has no square it came from, and the text stays empty.
    v.last_from = g.move.from_square ? square_name(g.move.from_square) : "";
    v.last_to = square_name(g.move.to_square);
  }
  for (int b = 0; b < 2; ++b) {
    BoardView& v = s.boards[static_cast<size_t>(b)];
    v.last_from = last[static_cast<size_t>(b)].last_from;
    v.last_to = last[static_cast<size_t>(b)].last_to;
    read_board(g.boards, b, v);
  }
  if (seat < 0) return s;
  const int b = match::board_of_seat(seat);
  if (g.started && !g.ended && g.boards.side_to_move(b) == match::side_of_seat(seat)) {
    // The loop above left board 1 in the global position, so the seat's own board is loaded again
    // before its moves are made.
    g.boards.load(b);
    const int n = match::legal_moves(g_legal);
    for (int i = 0; i < n; ++i) s.legal.push_back(match::coord_text(g_legal[i]));
  }
  return s;
}

// An array of mate flag, value and depth: no mate, value 35 and depth 12 give [0,35,12].
std::string eval_json(const match::Eval& e) {
  if (!e.known) return "null";
  return "[" + std::string(e.mate ? "1" : "0") + "," + std::to_string(e.value) + "," + std::to_string(e.depth) + "]";
}

// Writes the members without the braces around them, so the caller can add its own. The lists come
// from r and not from s.record, which may have been left empty.
std::string game_fields(const Snapshot& s, const match::GameRecord& r, int64_t now_ms, bool evals,
                        ListCache* cache) {
  std::string o = std::string("\"started\":") + (s.started ? "true" : "false");
  o += std::string(",\"ended\":") + (s.ended ? "true" : "false");
  o += ",\"names\":[";
  for (int seat = 0; seat < match::SEATS; ++seat) o += (seat ? "," : "") + json_string(r.names[seat]);
  // The clocks on move have run on since the moment was taken.
  o += "],\"clocks\":[";
  for (int seat = 0; seat < match::SEATS; ++seat) {
    int64_t left = s.clocks[seat];
    const BoardView& v = s.boards[static_cast<size_t>(match::board_of_seat(seat))];
    const bool running = s.started && !s.ended && v.to_move == match::side_of_seat(seat);
    // With 60000 left at at_ms 1000, a clock on move shows 57500 at now_ms 3500.
    if (running) left -= now_ms - s.at_ms;
    o += (seat ? "," : "") + seconds(left);
  }
  o += "],\"running\":[";
  for (int seat = 0; seat < match::SEATS; ++seat) {
    const BoardView& v = s.boards[static_cast<size_t>(match::board_of_seat(seat))];
    const bool running = s.started && !s.ended && v.to_move == match::side_of_seat(seat);
    o += std::string(seat ? "," : "") + (running ? "true" : "false");
  }
  o += "],\"boards\":[";
  for (int b = 0; b < 2; ++b) {
    const BoardView& v = s.boards[static_cast<size_t>(b)];
    if (b) o += ",";
    o += "{\"squares\":" + json_string(v.squares) + ",\"promoted\":" + json_string(v.promoted);
    o += ",\"hands\":[" + json_string(v.hands[0]) + "," + json_string(v.hands[1]) + "]";
    o += ",\"toMove\":" + std::to_string(v.to_move);
    o += std::string(",\"check\":") + (v.check ? "true" : "false");
    o += ",\"last\":[" + json_string(v.last_from) + "," + json_string(v.last_to) + "]}";
  }
  // The record's lists only grow during a game: what the cache holds of
  // them is written once.
  ListCache own;
  ListCache& c = cache ? *cache : own;
  // Fewer entries than the cache has written means another game, so it starts afresh. Entries once
  // written are not made again: one cache must serve one game and one choice of evals.
  if (c.moves > r.moves.size() || c.tells > r.tells.size()) c = ListCache{};
  for (; c.moves < r.moves.size(); ++c.moves) {
    const match::MoveRecord& m = r.moves[c.moves];
    // Only the first entry goes without a comma, so later ones can be appended to the text already
    // there.
    c.moves_json += (c.moves ? ",[" : "[") + std::to_string(m.board) + "," + std::to_string(m.side) + "," +
                    std::to_string(m.number) + "," + json_string(m.san) + "," + seconds(m.clock_ms) +
                    (evals ? "," + eval_json(m.eval) : "") + "]";
  }
  for (; c.tells < r.tells.size(); ++c.tells) {
    const match::PartnerTell& t = r.tells[c.tells];
    c.tells_json += (c.tells ? ",[" : "[") + std::to_string(t.after) + "," + json_string(match::SEAT_NAME[t.seat]) +
                    "," + json_string(t.text) + "]";
  }
  o += "],\"moves\":[";
  o += c.moves_json;
  o += "],\"tells\":[";
  o += c.tells_json;
  o += "]";
  // The outcome is written only for an ended game; before that these members are absent.
  if (s.ended) {
    o += ",\"result\":" + json_string(match::board_result(r.outcome, match::BOARD_A));
    o += ",\"ending\":" + json_string(match::ending_name(r.ending));
    o += ",\"reason\":" + json_string(r.reason);
  }
  return o;
}

}  // namespace quarlo::web
