// From bughouse games to a corpus of labelled positions for tuning the
// evaluation. One line per position, tab-separated:
//   FEN <TAB> RESULT <TAB> ROUND <TAB> EVAL
// FEN is the board with its hands in brackets after the placement (a
// promoted piece marked "~"), as the engine's setboard reads it; RESULT is
// 1, 0.5 or 0 for White on that board (the team's result seen from that
// board's colours); ROUND is the game's Round tag; EVAL is the score that
// came with the move played from the position, in centipawns for the side
// to move, or "-" when there was none.
#pragma once
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "pgn/pgn_reader.h"

namespace quarlo::match {

struct CorpusOptions {
  int skip_plies = 12;  // the first plies of each board: the openings file's and the random ones
  int flag_plies = 10;  // the last plies of each board of a game lost on time
  bool evals = true;    // false: EVAL is always "-"
};

// What was kept and left out, over all the games read.
struct CorpusTally {
  long long games = 0;       // games whose positions were looked at
  long long unfinished = 0;  // games without a result ("*"), left out whole
  long long faulty = 0;      // games that do not replay, left out whole
  long long positions = 0;   // lines written
  long long opening = 0;     // positions in the first skip_plies plies of a board
  long long in_check = 0;    // positions with the side to move in check
  long long mate_score = 0;  // positions whose move came with a mate score
  long long before_flag = 0; // positions in the last flag_plies plies before a loss on time
};

// The lines of one game, appended to out. False with the fault (the move
// that does not replay) when the game is left out.
bool corpus_game(const PgnGame& game, const CorpusOptions& options, std::string& out, CorpusTally& tally,
                 std::string& error);

// Reads a bughouse PGN file a few games at a time, so that a file of any
// size takes little memory, and hands each game to `each`. Faults of the
// games are appended to errors with the file's places; false with error set
// when the file cannot be read.
bool read_pgn_file_by_games(const std::string& path, std::vector<std::string>& errors, std::string& error,
                            const std::function<void(const PgnGame&)>& each);

}  // namespace quarlo::match
