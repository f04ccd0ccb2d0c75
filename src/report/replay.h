// A game played over again on the referee's two boards, move by move, with
// what each move changed: the squares, the hands, the last move, a check.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "game/bughouse.h"
#include "pgn/pgn_reader.h"

namespace quarlo::report {

using match::PgnGame;

constexpr const char* SEAT_TAG[4] = {"WhiteA", "BlackA", "WhiteB", "BlackB"};

// What one move did. Squares are named "e4"; a piece is its FEN letter,
// followed by "~" when it is a promoted piece, or "." for an empty square.
struct Frame {
  int board = 0;
  std::string from;     // "" for a drop
  std::string to;
  bool check = false;   // the side to move on that board is in check now
  std::vector<std::string> changes;  // "e2." "e4P": the mover's board after the move
  // The hands that changed, as [board] = {White's letters, Black's letters}.
  bool hands_changed[2] = {false, false};
  std::array<std::array<std::string, 2>, 2> hands;
};

// The boards of one game as the replay goes.
class Replay {
 public:
  // Sets up both boards from the game's FEN tag ("FEN_A | FEN_B", when
  // SetUp is "1"; a promoted piece marked "~") or the starting position.
  // False with a message when the tag cannot be played.
  bool start(const PgnGame& game, std::string& error);
  // Plays the next move of the game. False with a message (which names the
  // move) when it is out of turn, unreadable, illegal or ambiguous.
  bool step(const match::MoveRecord& m, int index, Frame* frame, std::string& error);

  // Board b's occupied squares as "e4P" words, in square order a1..h8.
  std::vector<std::string> pieces(int b) const;
  // The hands of board b: White's letters and Black's, in PNBRQ order.
  std::array<std::string, 2> hands(int b) const;
  // Board b as FEN with its hands in brackets after the placement:
  // "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR[Pn] b KQkq e3 0 1".
  std::string fen(int b) const;
  // The side to move on board b, and whether it is checkmated there (under
  // the rule that counts the drops its own hand could make).
  int side_to_move(int b) const { return bh_.side_to_move(b); }
  bool checkmated(int b) const { return bh_.status(b, match::MateRule::engine) == match::BoardStatus::checkmate; }

 private:
  match::Bughouse bh_;
};

// The seat whose flag fell, as the runner's closing comment names it
// ("WhiteB lost on time"), or -1.
int flagged_seat(const PgnGame& game);

// The clock of each seat at a ply (0: the start), in milliseconds: its value
// after its owner's last move at or before that ply, else the base (-1 when
// neither is known); at the end of the game a fallen flag's seat has 0.
// Each seat's clock at the start: its own control under time odds, else
// the game's (-1 when none is given).
std::array<int64_t, 4> start_clocks(const PgnGame& game);
std::array<int64_t, 4> clocks_at(const PgnGame& game, size_t ply);
// The base time of a "180+2" TimeControl tag in milliseconds and the
// increment; -1 and 0 when there is none.
void time_control(const PgnGame& game, int64_t& base_ms, int64_t& inc_ms);

// "--replay": both boards' FEN and the four clocks after the first `ply`
// moves. False with a message when a move before it cannot be played or
// the ply is past the end.
bool replay_text(const PgnGame& game, size_t ply, std::string& out, std::string& error);

// "119.562", or "-" for an unknown clock.
std::string seconds_text(int64_t ms);

}  // namespace quarlo::report
