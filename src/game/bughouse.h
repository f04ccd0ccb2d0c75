// The two boards of a bughouse game as the referee sees them. The position
// code works on one global position, so each board keeps a snapshot of its
// full state (board, piece list, counters, keys, hands) that is swapped in
// before anything is asked of that board.
#pragma once
#include <cstdint>
#include <string>

#include "position/position.h"

namespace quarlo::match {

constexpr int BOARD_A = 0;
constexpr int BOARD_B = 1;
constexpr int WHITE = 0;
constexpr int BLACK = 1;
// Legal moves never outnumber the generator's records plus the rook and
// bishop promotions added beside each queen promotion.
constexpr int LEGAL_LIST_SIZE = MAX_MOVES + 64;

// When is a side that cannot move mated?
enum class MateRule {
  engine,  // in check and no legal move with the hand it has now
  server,  // ... and no drop could ever block the check either
};

enum class BoardStatus { playing, checkmate, stalemate };

// A board of the match, kept while the other board is in the global position.
using BoardSnapshot = Position;

// Once per program: keys and material tables the position code needs.
void position_code_init();

void save_position(BoardSnapshot& s);
// Puts a snapshot into the global position (at ply 0, no ghost pieces).
void load_position(const BoardSnapshot& s);

// Legal moves of the side to move in the global position, rook and bishop
// promotions included. Returns the count.
int legal_moves(Move* out);
bool has_legal_move();
// Is the side to move in the global position checkmated under the rule?
bool checkmated(MateRule rule);

// What a move did to the hands.
struct MoveEffect {
  int32_t captured = 0;   // code of the piece taken, 0 for none
  int32_t sent = 0;       // code that went to the partner's hand (a promoted piece goes as a pawn)
  int32_t dropped = 0;    // code dropped from the mover's hand, 0 for a board move
};

class Bughouse {
 public:
  Bughouse();
  // Both boards in the starting position, all hands empty.
  void reset();
  // Swaps board b into the global position.
  void load(int b) const;
  // Sets board b from a FEN; pieces in hand may follow the placement in
  // brackets ("...R2K[Pn] w"), else that board's hands are emptied. False
  // when the position code refuses the placement.
  bool set_position(int b, const char* fen);
  // Marks the piece on a square of board b as promoted (it goes back to a
  // hand as a pawn).
  void mark_promoted(int b, int32_t square);
  // Puts a piece into a hand of board b (the hand of its colour).
  void add_piece(int b, int32_t code);
  // The move number and side of board b's first move (a set-up position).
  void set_first_move(int b, int number, int side) { first_ply_[b] = 2 * (number - 1) + side; }
  int side_to_move(int b) const { return snap_[b].white_to_move ? WHITE : BLACK; }
  // Plies played on board b, and the number of the move to come.
  int plies(int b) const { return plies_[b]; }
  int move_number(int b) const { return (first_ply_[b] + plies_[b]) / 2 + 1; }
  int hand(int b, int side, int32_t code) const { return snap_[b].holding[side][code]; }
  // Plays a legal move of board b (generated for it), passes a captured
  // piece to the other board, and keeps the snapshot.
  MoveEffect play(int b, const Move& m);
  // "holding [PN] [QR]": board b's hands, White's group first.
  std::string holding_line(int b) const;
  // The hands of board b as "[..] [..]".
  std::string hands_text(int b) const;
  // Board b as FEN with its hands in brackets after the placement and a
  // promoted piece marked "~":
  // "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR[Pn] b KQkq e3 0 1".
  std::string fen(int b) const;
  // Whether the side to move on board b is mated or stalemated.
  BoardStatus status(int b, MateRule rule) const;

 private:
  BoardSnapshot snap_[2];
  int plies_[2];
  int first_ply_[2];
};

}  // namespace quarlo::match
