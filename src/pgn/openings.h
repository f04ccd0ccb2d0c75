// Openings of a match, from a file of one of two kinds: a bughouse PGN,
// whose games give their first plies on each board (played into the
// engines as moves), or one opening per line, "FEN_A | FEN_B", with the
// pieces in hand in brackets after each placement and a promoted piece
// marked by "~" after its letter (given by "setboard" and "holding").
// Also the bughouse FEN itself, which the PGN reader needs for set-up games.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "game/bughouse.h"

namespace quarlo::match {

// One board's position as a bughouse FEN describes it.
struct BughouseFen {
  std::string text;                   // as given, trimmed
  std::array<char, 64> squares{};     // a1 .. h8, '.' for empty, else the piece letter
  std::array<bool, 64> promoted{};    // marked with "~"
  std::string hands;                  // the letters in brackets ("" when none)
  int side = WHITE;
  std::string castling = "-";
  std::string ep = "-";
  int fullmove = 1;
};

// Reads "placement[hands] side castling ep [halfmove fullmove]". False
// with a message for text that is no position or no legal one.
bool parse_bughouse_fen(const std::string& text, BughouseFen& fen, std::string& error);

// Sets board b of bh to the position (its hands replaced, promoted pieces
// marked, the move number taken). False with a message when the position
// cannot be played: the side not to move in check, or the game decided.
bool setup_board(Bughouse& bh, int b, const BughouseFen& fen, std::string& error);
// Both boards of bh from "FEN_A | FEN_B", and each board's FEN as read. On
// failure why says what is wrong and board is the board at fault, or -1
// when the text is not two FENs.
bool setup_boards(const std::string& text, Bughouse& bh, std::array<std::string, 2>& fens, int& board,
                  std::string& why);

struct Opening {
  std::string label;  // "FILE:LINE", for the PGN's Opening tag
  bool setup = false;  // FEN starts
  std::array<std::string, 2> fen;  // board A's and board B's FEN text
  std::vector<std::pair<int, std::string>> moves;  // (board, SAN) in the order played
};

struct OpeningFile {
  std::string path;
  std::string hash;  // of the file's content, hexadecimal
  bool setup = false;  // the FEN kind
  std::vector<Opening> openings;
};

// Reads an openings file; for a PGN file the first plies_per_board plies of
// each board are taken (fewer where a game is shorter, or where a drop
// would need a piece that came from a move beyond the cut). False with a
// message naming the file and line.
bool load_openings(const std::string& path, int plies_per_board, OpeningFile& out, std::string& error);

// A 64-bit FNV-1a hash of a text, as 16 hexadecimal digits.
std::string content_hash(const std::string& text);

}  // namespace quarlo::match
