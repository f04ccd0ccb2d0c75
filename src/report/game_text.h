// The games a report shows, read from any bughouse PGN by the tolerant
// reading of the one PGN reader: the runner's own records or files from
// elsewhere (clocks in braces with or without a space, "[%clk 0:02:59.9]"
// clocks, free comments, partner talk, no Termination).
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "game/game_record.h"
#include "pgn/pgn_reader.h"

namespace quarlo::report {

// A comment of the move text, kept at its place: after the first `after`
// moves of the game in played order.
struct Note {
  size_t after = 0;
  bool ptell = false;  // "{ptell WhiteA 117.3: sit}": partner talk
  std::string seat;    // the sender's seat, for partner talk
  int64_t clock_ms = -1;
  std::string text;    // the message, or the whole free comment
};

struct GameText {
  std::vector<std::pair<std::string, std::string>> tags;  // in the file's order
  std::vector<match::MoveRecord> moves;                   // clock_ms -1 when none was given
  std::vector<match::TextPlace> at;                       // where each move stands in the file
  std::vector<Note> notes;
  std::string result;  // the token ending the move text, "*" when there is none
  int line = 0;        // where the game starts in its file

  // A tag's value, or "" when the game has no such tag.
  const std::string& tag(const std::string& key) const;
  // The comment after the last move, before the result: the runner's reason.
  std::string closing_comment() const;
};

// The report's view of a game the reader read.
GameText game_text(const match::PgnGame& game);

// Reads every game of a PGN text, tolerantly. A game stops at its first
// unreadable part and is returned as far as it could be read; the error
// names the game, the line and column and what went wrong.
std::vector<GameText> read_games(const std::string& text, std::vector<std::string>& errors);

}  // namespace quarlo::report
