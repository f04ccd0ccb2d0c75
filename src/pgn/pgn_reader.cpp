/*
 * Turns bughouse game text into PgnGame records in one forward pass. A tokenizer cuts the text
 * into tags, comments and words, and the loop in the last read_pgn_each gathers them into one game
 * until a result token, a tag after move text or the end of the text closes it and hands it to the
 * callback; the other reading functions are wrappers round that loop. A fault is kept in the game
 * and in the errors list. Later moves of that game are then passed over, and its result token
 * still ends it.
 */
#include "pgn/pgn_reader.h"

#include <cctype>
#include <cstdlib>

#include "game/bughouse.h"
#include "pgn/pgn_comment.h"
#include "util/text.h"

namespace quarlo::match {

namespace {

bool blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

struct Token {
  enum Kind { end, tag, comment, word } kind = end;
  size_t at = 0;
  std::string text;   // the word, the comment's text or the tag's key
  std::string value;  // a tag's value
  bool closed = true;  // a tag's "]", a comment's "}"
};

// Splits a game text into tags, comments and words. What only the tolerant
// reading knows is skipped here: `;` comments, `%` lines and variations.
class Tokenizer {
 public:
  Tokenizer(const std::string& text, PgnStrictness how) : t_(text), tolerant_(how == PgnStrictness::tolerant) {}

  Token next() {
    skip();
    Token k;
    k.at = i_;
    if (i_ >= t_.size()) return k;
    if (t_[i_] == '[') return tag(k);
    if (t_[i_] == '{') {
      k.kind = Token::comment;
      const size_t close = t_.find('}', i_);
      k.closed = close != std::string::npos;
      if (k.closed) k.text = t_.substr(i_ + 1, close - i_ - 1);
      i_ = k.closed ? close + 1 : t_.size();
      return k;
    }
    k.kind = Token::word;
    // The tests above and skip() have ruled out the characters that end a word, so a word holds at
    // least one byte: the reading moves on each time, and read_pgn_each can look at word[0].
    size_t end = i_;
    while (end < t_.size() && !ends_word(t_[end])) ++end;
    k.text = t_.substr(i_, end - i_);
    i_ = end;
    return k;
  }

 private:
  bool ends_word(char c) const { return blank(c) || c == '{' || c == '[' || (tolerant_ && (c == '(' || c == ';')); }

  void skip() {
    for (;;) {
      while (i_ < t_.size() && blank(t_[i_])) ++i_;
      if (!tolerant_ || i_ >= t_.size()) return;
      const char c = t_[i_];
      // "%" at the start of a line escapes it; ";" comments to the line end.
      if (c == ';' || (c == '%' && (i_ == 0 || t_[i_ - 1] == '\n'))) {
        const size_t end = t_.find('\n', i_);
        i_ = end == std::string::npos ? t_.size() : end;
      } else if (c == '(') {
        skip_variation();
      } else {
        return;
      }
    }
  }

  // Variations are not part of the game played; they may nest and hold comments.
  void skip_variation() {
    int depth = 0;
    for (; i_ < t_.size(); ++i_) {
      if (t_[i_] == '{') {
        const size_t close = t_.find('}', i_);
        if (close == std::string::npos) break;
        i_ = close;
      } else if (t_[i_] == '(') {
        ++depth;
      } else if (t_[i_] == ')' && --depth == 0) {
        break;
      }
    }
    i_ = i_ < t_.size() ? i_ + 1 : t_.size();
  }

  // [Key "value"], with \" and \\ in the value; it may not span lines.
  Token tag(Token& k) {
    k.kind = Token::tag;
    const size_t n = t_.size();
    size_t end = i_ + 1;
    while (end < n && !blank(t_[end]) && t_[end] != ']' && t_[end] != '"') k.text += t_[end++];
    while (end < n && (t_[end] == ' ' || t_[end] == '\t')) ++end;
    if (end < n && t_[end] == '"') {
      ++end;
      while (end < n && t_[end] != '"' && t_[end] != '\n') {
        // A backslash hands over the next character as it is, so \" does not end the value; before
        // a newline it stays an ordinary character and the value still ends with the line.
        if (t_[end] == '\\' && end + 1 < n && t_[end + 1] != '\n') ++end;
        k.value += t_[end++];
      }
      if (end < n && t_[end] == '"') ++end;
    }
    while (end < n && t_[end] != ']' && t_[end] != '\n') ++end;
    // Without a "]" on the line the tag counts as unclosed, and reading goes on at the line end,
    // so the tag on the next line is still found.
    k.closed = end < n && t_[end] == ']';
    i_ = k.closed ? end + 1 : end;
    return k;
  }

  const std::string& t_;
  const bool tolerant_;
  size_t i_ = 0;
};

bool is_result_token(const std::string& t) { return t == "1-0" || t == "0-1" || t == "1/2-1/2" || t == "*"; }

// "ptell WhiteA 117.3: sit" -> seat, clock and message; false for other comments.
bool read_tell(const std::string& comment, PgnNote& note) {
  const std::string t = util::trim(comment);
  if (t.rfind("ptell ", 0) != 0) return false;
  const size_t seat_end = t.find(' ', 6);
  if (seat_end == std::string::npos) return false;
  // For "ptell WhiteA 117.3: sit" seat_end is 12 and the colon is at 18, so the seat is characters
  // 6 to 11, the clock "117.3" and the message "sit".
  const std::string seat = t.substr(6, seat_end - 6);
  int which = -1;
  for (int k = 0; k < SEATS; ++k)
    if (seat == SEAT_NAME[k]) which = k;
  const size_t colon = t.find(':', seat_end);
  if (which < 0 || colon == std::string::npos) return false;
  // Nothing is written to note before every check has passed, so read_pgn_each can go on to use
  // the same note for a free comment.
  note.seat = which;
  note.clock_ms = read_clock_text(util::trim(t.substr(seat_end + 1, colon - seat_end - 1)));
  note.text = util::trim(t.substr(colon + 1));
  return true;
}

}  // namespace

std::string place_text(const TextPlace& at) {
  return "line " + std::to_string(at.line) + ", column " + std::to_string(at.column);
}

TextPlace PlaceFinder::at(size_t pos) {
  for (; pos_ < pos && pos_ < text_.size(); ++pos_)
    if (text_[pos_] == '\n') {
      ++line_;
      line_start_ = pos_ + 1;
    }
  return {line_, static_cast<int>(pos - line_start_) + 1};
}

bool read_move_number(const std::string& token, int& board, int& side, int& number) {
  size_t d = 0;
  while (d < token.size() && std::isdigit(static_cast<unsigned char>(token[d]))) ++d;
  // "12b." has d = 2 and size 4: digits, one letter and the dot, nothing more. Six digits at most
  // keep the number within int.
  if (d == 0 || d > 6 || d + 2 != token.size() || token.back() != '.') return false;
  const char c = token[d];
  if (c != 'A' && c != 'a' && c != 'B' && c != 'b') return false;
  number = std::atoi(token.substr(0, d).c_str());
  board = (c == 'A' || c == 'a') ? BOARD_A : BOARD_B;
  side = (c == 'a' || c == 'b') ? BLACK : WHITE;
  return true;
}

const std::string& PgnGame::tag(const std::string& key) const {
  static const std::string none;
  const auto it = tags.find(key);
  return it == tags.end() ? none : it->second;
}

std::string PgnGame::closing_comment() const {
  for (auto it = notes.rbegin(); it != notes.rend(); ++it) {
    // Notes stand in text order, so the first one from before the last move ends the search. Of
    // several free comments after it the last is returned.
    if (it->after < moves.size()) break;
    if (it->seat < 0) return it->text;
  }
  return "";
}

std::vector<PgnGame> read_pgn(const std::string& text, std::vector<std::string>& errors, PgnStrictness how) {
  std::vector<PgnGame> games;
  read_pgn_each(text, errors, how, [&](PgnGame& g) {
    games.push_back(std::move(g));
    return true;
  });
  return games;
}

size_t read_pgn_each(const std::string& text, std::vector<std::string>& errors, PgnStrictness how,
                     const std::function<bool(PgnGame&)>& each) {
  return read_pgn_each(text, errors, how, PgnPieceStart{}, each);
}

size_t read_pgn_each(const std::string& text, std::vector<std::string>& errors, PgnStrictness how,
                     const PgnPieceStart& start, const std::function<bool(PgnGame&)>& each) {
  const bool tolerant = how == PgnStrictness::tolerant;
  size_t count = 0;
  bool go_on = true;
  PgnGame game;
  bool in_game = false;     // a tag, a word or partner talk seen; free comments alone make no game
  bool in_moves = false;    // move text seen: a tag begins the next game
  // Set by a number and used up by the move after it, so in "1A. e4 e5" the word e5 fails.
  bool have_number = false;
  int board = 0, side = 0, number = 0;
  bool after_move = false;  // the comments before the next word may hold the mover's clock and score
  PlaceFinder places(text, start.line);
  // The first fault of a game is its only one: the rest of it is skipped.
  auto fail = [&](size_t pos, const std::string& what) {
    if (!game.error.empty()) return;
    // count holds only games already handed over: with 10 games before the piece and 2 finished,
    // the message names game 13.
    game.error = "game " + std::to_string(start.games + count + 1) + ", " + place_text(places.at(pos)) + ": " + what;
    errors.push_back(game.error);
  };
  auto begin_game = [&](size_t pos) {
    if (!in_game) game.line = places.at(pos).line;
    in_game = true;
  };
  auto finish = [&]() {
    ++count;
    go_on = each(game);
    // The callback may have moved the game's contents out, as read_pgn does, so the next one
    // starts from a fresh object.
    game = PgnGame{};
    in_game = in_moves = have_number = after_move = false;
  };
  Tokenizer tokens(text, how);
  for (Token k = tokens.next(); go_on && k.kind != Token::end; k = tokens.next()) {
    if (k.kind == Token::tag) {
      if (in_moves) {
        fail(k.at, "move text without a result");
        game.result_at = places.at(k.at);
        finish();
      }
      begin_game(k.at);
      if (!k.closed) fail(k.at, "unterminated tag " + k.text);
      if (k.text.empty()) continue;
      game.tags.emplace(k.text, k.value);
      game.tag_list.emplace_back(k.text, k.value);
      continue;
    }
    if (k.kind == Token::comment) {
      if (!k.closed) {
        begin_game(k.at);
        fail(k.at, "unterminated comment");
        // The tokenizer has taken the rest of the text as this comment; the block after the loop
        // hands the game over with this error.
        break;
      }
      if (!game.error.empty()) continue;  // skipped with the rest of the game
      PgnNote note;
      note.after = game.moves.size();
      if (read_tell(k.text, note)) {
        begin_game(k.at);
        game.tells.push_back({note.after, note.seat, note.clock_ms, note.text});
        game.notes.push_back(std::move(note));
        after_move = false;
        continue;
      }
      std::string rest = k.text;
      if (after_move) {
        // The mover's clock and score, from the first comments that give them.
        const MoveComment mc = read_move_comment(k.text);
        MoveRecord& m = game.moves.back();
        if (m.clock_ms < 0) m.clock_ms = mc.clock_ms;
        if (!m.eval.known) m.eval = mc.eval;
        rest = mc.text;
      }
      note.text = util::trim(rest);
      if (!note.text.empty()) game.notes.push_back(std::move(note));
      continue;
    }
    std::string word = k.text;
    begin_game(k.at);
    in_moves = true;
    // A numeric annotation glyph stands between a move and its comment.
    const bool nag = tolerant && word[0] == '$';
    if (!nag) after_move = false;
    // Tested before the error is looked at, since a game with a fault must still end at its result
    // for the next one to be read.
    if (is_result_token(word)) {
      game.result = word;
      game.result_at = places.at(k.at);
      finish();
      continue;
    }
    if (!game.error.empty() || nag) continue;
    size_t move_at = k.at;
    if (tolerant) {
      // A number glued to its move: "1A.e4".
      const size_t dot = word.find('.');
      if (dot != std::string::npos && dot + 1 < word.size() && std::isdigit(static_cast<unsigned char>(word[0])) &&
          read_move_number(word.substr(0, dot + 1), board, side, number)) {
        have_number = true;
        word = word.substr(dot + 1);
        move_at += dot + 1;
      }
    }
    int b = 0, s = 0, num = 0;
    if (read_move_number(word, b, s, num)) {
      board = b;
      side = s;
      number = num;
      have_number = true;
      continue;
    }
    if (!have_number) {
      fail(move_at, "move " + word + " without a board and number (such as 1A. or 1b.)");
      continue;
    }
    MoveRecord m;
    m.board = board;
    m.side = side;
    m.number = number;
    m.san = word;
    m.clock_ms = -1;
    game.moves.push_back(m);
    // Kept in step with moves: at[i] is the place of moves[i].
    game.at.push_back(places.at(move_at));
    have_number = false;
    after_move = true;
  }
  if (go_on && in_game) {
    fail(text.size(), "game text ends without a result");
    game.result_at = places.at(text.size());
    finish();
  }
  return count;
}

}  // namespace quarlo::match
