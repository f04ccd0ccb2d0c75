// The one reader of bughouse PGN: the runner's own records, openings files,
// the book tools' games and the report's files from elsewhere.
//
// Read tolerantly, it takes what other writers put in a game text: `;`
// comments to the line end, `%` escape lines, variations `( ... )`, numeric
// annotations `$n`, numbers glued to their moves ("1A.e4"). Read strictly,
// as the runner's own tools do, those are not PGN it knows: each is a word
// where a move number belongs, and the game fails there.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "game/game_record.h"

namespace quarlo::match {

// A place in a text: line and column (in bytes), both from 1.
struct TextPlace {
  int line = 0;
  int column = 0;
};
// "line 17, column 9"
std::string place_text(const TextPlace& at);

// Finds the places of a text's positions, for positions that only grow.
class PlaceFinder {
 public:
  // first_line: the line the text begins on, for a piece of a longer file.
  explicit PlaceFinder(const std::string& text, int first_line = 1) : text_(text), line_(first_line) {}
  TextPlace at(size_t pos);

 private:
  const std::string& text_;
  size_t pos_ = 0, line_start_ = 0;
  int line_;
};

enum class PgnStrictness { strict, tolerant };

// A comment of the move text other than a move's clock and score, kept at
// its place: after the first `after` moves of the game in played order.
struct PgnNote {
  size_t after = 0;
  int seat = -1;          // partner talk ("{ptell WhiteA 117.3: sit}"): the sender's seat; -1 for a free comment
  int64_t clock_ms = -1;  // the sender's clock, for partner talk
  std::string text;       // the message, or the free comment (trimmed)
};

struct PgnGame {
  int line = 0;  // where the game starts in the text, from 1
  std::map<std::string, std::string> tags;                    // the first value of each
  std::vector<std::pair<std::string, std::string>> tag_list;  // every tag in the file's order
  std::vector<MoveRecord> moves;  // clock_ms and eval from the comments, clock_ms -1 when absent
  std::vector<TextPlace> at;      // where each move stands in the text
  TextPlace result_at;            // where the result token stands (or the text ends)
  std::vector<PartnerTell> tells;  // the partner talk among the notes
  std::vector<PgnNote> notes;      // partner talk and free comments, in the text's order
  std::string result;              // the result token ending the move text; "" when there is none
  std::string error;               // the first fault met reading it: the rest of the game was skipped

  // A tag's value, or "" when the game has no such tag.
  const std::string& tag(const std::string& key) const;
  // The free comment after the last move, before the result: the runner's
  // reason for the ending.
  std::string closing_comment() const;
};

// Reads every game of a bughouse PGN text. A game stops at its first fault
// (kept as far as it was read); the error names the game, the line and
// column and what went wrong, and reading goes on with the next game.
std::vector<PgnGame> read_pgn(const std::string& text, std::vector<std::string>& errors,
                              PgnStrictness how = PgnStrictness::strict);
// The same, one game at a time: each game is handed to `each` as soon as it
// is read and forgotten after, so that a reader keeps only what it needs of
// a file of many games. Reading stops when `each` returns false. Returns
// the games handed over.
size_t read_pgn_each(const std::string& text, std::vector<std::string>& errors, PgnStrictness how,
                     const std::function<bool(PgnGame&)>& each);

// Where a piece of a longer file begins, so that a reader that takes a large
// file a few games at a time names the places of the whole file.
struct PgnPieceStart {
  int line = 1;          // the piece's first line in the file
  size_t games = 0;      // games of the file before it
};
size_t read_pgn_each(const std::string& text, std::vector<std::string>& errors, PgnStrictness how,
                     const PgnPieceStart& start, const std::function<bool(PgnGame&)>& each);

// "1A.", "1a.", "12B.", "12b." -> board, side and number.
bool read_move_number(const std::string& token, int& board, int& side, int& number);

}  // namespace quarlo::match
