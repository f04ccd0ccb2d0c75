// Bughouse PGN: both boards' moves in one game text, interleaved in the
// order they were played, each with the mover's clock after it:
//   1A. e4 {119.562} 1B. d4 {119.480} 1a. e5 {118.903} ...
// Upper-case A/B is White on that board, lower-case Black. The Result tag is
// board A's: "1-0" means A-White and B-Black (team 1) won.
#pragma once
#include <string>
#include <vector>

#include "game/bughouse.h"
#include "game/game_record.h"
#include "pgn/pgn_reader.h"

namespace quarlo::match {

// The Site tag when none is given.
constexpr const char* DEFAULT_SITE = "bughouse-match";
std::string game_pgn(const GameRecord& rec, const std::string& event, const std::string& site = DEFAULT_SITE);
// A tag value in quotes, with quotes and backslashes escaped.
std::string pgn_quoted(const std::string& s);

// Sets up both boards of bh from the game's SetUp and FEN tags ("FEN_A |
// FEN_B"); fens receives the two texts, empty for the standard start.
// False with a message for a FEN that cannot be played.
bool setup_from_tags(const PgnGame& game, Bughouse& bh, std::array<std::string, 2>& fens, std::string& error);

// Plays a game's moves on two boards with the referee's rules (move order,
// turn, legality, hands) and compares the Result and Termination tags with
// how the boards end: a final mate must match the result, and a game that
// claims a mate (or a stalemate) must end in one. Returns an empty string
// when all is well; where receives the place of the fault (the move, or
// the result for a fault of the ending).
std::string replay_game(const PgnGame& game, TextPlace* where = nullptr);

}  // namespace quarlo::match
