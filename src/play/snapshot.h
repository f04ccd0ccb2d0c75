// A moment of a game at the person's table as the page draws it: both
// boards, hands, clocks, moves, partner messages, the result, and the moves
// the person may make. Built in the game's own thread (the only one that
// uses the position code while a game runs); read anywhere after that.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "game/game_record.h"
#include "referee/slot.h"

namespace quarlo::play {

struct BoardView {
  std::string squares = std::string(64, '.');  // a1..h8: FEN letters, '.' for empty
  std::string promoted = std::string(64, '0');  // '1' where a promoted piece stands
  std::array<std::string, 2> hands;             // White's letters and Black's, PNBRQ order
  int to_move = 0;
  bool check = false;
  std::string last_from, last_to;  // the last move's squares ("" from for a drop)
};

struct Snapshot {
  int game = 0;          // the table's game number, from 1
  int seat = 0;          // the person's seat
  bool started = false;  // the clocks run
  bool ended = false;
  int64_t at_ms = 0;     // when it was taken (now_ms)
  std::array<int64_t, match::SEATS> clocks{};
  std::array<BoardView, 2> boards;
  match::GameRecord record;  // moves, tells, names, result so far
  std::vector<std::string> legal;  // the person's moves in coordinates, when on move
};

// Takes the game as the referee shows it. last holds each board's last
// move and is kept up to date; the person's legal moves are listed when
// it is on move.
Snapshot take_snapshot(const match::LiveGame& g, int game, int seat, std::array<BoardView, 2>& last);

// The state as JSON, the clocks as they stand at now_ms.
std::string state_json(const Snapshot& s, int64_t now_ms, const std::string& control, bool pending_move);

}  // namespace quarlo::play
