// Reading games in PGN: the tag section and the move text, one move token
// at a time. Comments, move numbers and results are skipped or end a game.
#pragma once
#include <cstdio>

namespace quarlo {

constexpr int PGN_TOKEN_KEEP = 255;  // characters of a move token that are kept

enum class PgnEvent {
  move,      // a move token (it may still be no move the board knows)
  game_end,  // a result, "*", or the start of something else
  file_end,  // the end of the file, which also ends the game
};

// Skip blanks, line ends and "[...]" tags up to the first move text.
void pgn_skip_tags(std::FILE* f);
// Read on in the move text; for PgnEvent::move the token is in token, which
// must hold PGN_TOKEN_KEEP + 1 bytes (longer tokens are cut).
PgnEvent pgn_next(std::FILE* f, char* token);
// After a game that ended before the end of the file: read on to the next
// "[" and leave it for the next game's tag section.
void pgn_skip_to_next_game(std::FILE* f);

}  // namespace quarlo
