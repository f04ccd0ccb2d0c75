// A moment of a game as the page draws it: both boards, hands, clocks,
// moves, partner messages, the result, and the moves a person in a seat may
// make. Taken in the referee's own thread (the only one that uses the
// position code while a game runs); read anywhere after that.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "game/game_record.h"
#include "referee/slot.h"

namespace quarlo::web {

struct BoardView {
  std::string squares = std::string(64, '.');  // a1..h8: FEN letters, '.' for empty
  std::string promoted = std::string(64, '0');  // '1' where a promoted piece stands
  std::array<std::string, 2> hands;             // White's letters and Black's, PNBRQ order
  int to_move = 0;
  bool check = false;
  std::string last_from, last_to;  // the last move's squares ("" from for a drop)
};

struct Snapshot {
  int game = 0;          // the game's number where it is played, from 1
  int seat = -1;         // a person's seat, or -1 when only engines play
  bool started = false;  // the clocks run
  bool ended = false;
  int64_t at_ms = 0;     // when it was taken (now_ms)
  std::array<int64_t, match::SEATS> clocks{};
  std::array<BoardView, 2> boards;
  match::GameRecord record;  // moves, tells, names, result so far
  std::vector<std::string> legal;  // the seat's moves in coordinates, when on move
};

// Takes the game as the referee shows it. last holds each board's last
// move and is kept up to date (a fresh one for every game); the seat's
// legal moves are listed when it is on move. Without with_record the
// record stays out (the caller writes it from the referee's own).
Snapshot take_snapshot(const match::LiveGame& g, int game, int seat, std::array<BoardView, 2>& last,
                       bool with_record = true);

// The game's fields for a JSON object, without its braces, the record r
// (the snapshot's, or the one it was taken of): "started",
// "ended", "names", "clocks" (as they stand at now_ms), "running",
// "boards", "moves", "tells", and at the end "result", "ending" and
// "reason". With evals, each move carries the mover's score as the match
// report shows it ([mate, value, depth], or null).
// cache, when given, keeps the moves and tells written so far for the next
// moment of the same game (one cache a game, with evals the same each time).
struct ListCache {
  size_t moves = 0, tells = 0;  // written so far
  std::string moves_json, tells_json;
};
std::string game_fields(const Snapshot& s, const match::GameRecord& r, int64_t now_ms, bool evals,
                        ListCache* cache = nullptr);

// A score as the page takes it: [mate, value, depth], or null.
std::string eval_json(const match::Eval& e);

}  // namespace quarlo::web
