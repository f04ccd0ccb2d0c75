/*
 * Reads bughouse PGN in one pass and goes on after faults, which are reported in errors. The
 * position i moves only through advance, which keeps the line count right. A game is opened by its
 * first tag, comment or token and stored by finish at a result, at a tag after moves or at the end
 * of the text. A move number sets board, side and number for the move that follows it, and a
 * comment after a move is tried as a clock, then as partner talk, then kept as a free note.
 */
#include "report/record.h"

#include <cctype>
#include <cstdlib>

namespace quarlo::report {

namespace {

bool is_result_token(const std::string& t) { return t == "1-0" || t == "0-1" || t == "1/2-1/2" || t == "*"; }

std::string trimmed(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

// Seconds written as "119.562", "0:02:59.9" or "2:59": milliseconds, or -1.
int64_t read_clock(const std::string& text) {
  if (text.empty()) return -1;
  double total = 0;
  const char* p = text.c_str();
  // Each part is worth sixty of the next: "0:02:59.9" makes total 0, then 2, then 179.9, which
  // returns 179900. A colon after the third part ends the loop and gives -1.
  for (int part = 0; part < 3; ++part) {
    // strtod by itself would accept signs, spaces, "inf" and "nan". Asking for a digit first
    // refuses these, and also an empty part as in "2:".
    if (!std::isdigit(static_cast<unsigned char>(*p))) return -1;
    char* end = nullptr;
    const double v = std::strtod(p, &end);
    total = total * 60 + v;
    p = end;
    if (*p == '\0') return static_cast<int64_t>(total * 1000 + 0.5);
    if (*p != ':') return -1;
    ++p;
  }
  return -1;
}

// The clock of a comment straight after a move: the whole comment is a
// number of seconds, or it holds a "[%clk ...]" command. The rest of a
// "[%clk]" comment is kept as a note.
int64_t clock_of_comment(std::string& comment) {
  const std::string t = trimmed(comment);
  const int64_t plain = read_clock(t);
  if (plain >= 0) {
    // An emptied comment tells the caller that nothing is left to keep as a note.
    comment.clear();
    return plain;
  }
  const size_t at = comment.find("[%clk");
  if (at == std::string::npos) return -1;
  const size_t close = comment.find(']', at);
  if (close == std::string::npos) return -1;
  const int64_t ms = read_clock(trimmed(comment.substr(at + 5, close - at - 5)));
  // "[%clk 0:01:00] good" returns 60000 and leaves "good". When the clock cannot be read the
  // comment stays whole.
  if (ms >= 0) comment = trimmed(comment.substr(0, at) + comment.substr(close + 1));
  return ms;
}

// "ptell WhiteA 117.3: sit" -> seat, clock and message.
bool read_ptell(const std::string& comment, Note& note) {
  const std::string t = trimmed(comment);
  if (t.rfind("ptell ", 0) != 0) return false;
  const size_t seat_end = t.find(' ', 6);
  if (seat_end == std::string::npos) return false;
  const std::string seat = t.substr(6, seat_end - 6);
  if (seat != "WhiteA" && seat != "BlackA" && seat != "WhiteB" && seat != "BlackB") return false;
  const size_t colon = t.find(':', seat_end);
  if (colon == std::string::npos) return false;
  // The note is filled only after all checks have passed, so on false the caller can still use it
  // for a free comment.
  note.ptell = true;
  note.seat = seat;
  note.clock_ms = read_clock(trimmed(t.substr(seat_end + 1, colon - seat_end - 1)));
  note.text = trimmed(t.substr(colon + 1));
  return true;
}

}  // namespace

const std::string& GameText::tag(const std::string& key) const {
  static const std::string none;
  for (const auto& kv : tags)
    if (kv.first == key) return kv.second;
  return none;
}

std::string GameText::closing_comment() const {
  for (auto it = notes.rbegin(); it != notes.rend(); ++it) {
    if (it->after < moves.size()) break;
    if (!it->ptell) return it->text;
  }
  return "";
}

bool read_move_number(const std::string& token, int& board, int& side, int& number) {
  size_t d = 0;
  while (d < token.size() && std::isdigit(static_cast<unsigned char>(token[d]))) ++d;
  // The token must be digits, one letter and a dot: "12b." has d 2 and size 4 and gives board B,
  // Black, 12. Six digits at most keep atoi within an int. The outputs are untouched on false.
  if (d == 0 || d > 6 || d + 2 != token.size() || token.back() != '.') return false;
  const char c = token[d];
  if (c != 'A' && c != 'a' && c != 'B' && c != 'b') return false;
  number = std::atoi(token.substr(0, d).c_str());
  board = (c == 'A' || c == 'a') ? match::BOARD_A : match::BOARD_B;
  side = (c == 'a' || c == 'b') ? match::BLACK : match::WHITE;
  return true;
}

std::vector<GameText> read_games(const std::string& text, std::vector<std::string>& errors) {
  std::vector<GameText> games;
  GameText game;
  bool in_game = false;
  bool have_number = false;
  int board = 0, side = 0, number = 0;
  bool after_move = false;  // the next comment may be the mover's clock
  int line = 1;
  const size_t n = text.size();
  size_t i = 0;
  auto fail = [&](const std::string& what) {
    // The game being read is not in games yet, hence the 1 added to the size.
    errors.push_back("game " + std::to_string(games.size() + 1) + " (line " + std::to_string(line) + "): " + what);
  };
  auto begin = [&]() {
    if (!in_game) {
      in_game = true;
      game.line = line;
    }
  };
  auto finish = [&]() {
    games.push_back(std::move(game));
    // A moved-from game has unspecified contents, so a fresh one is put in its place before the
    // next game is read.
    game = GameText{};
    in_game = false;
    have_number = false;
    after_move = false;
  };
  auto advance = [&](size_t to) {
    for (; i < to && i < n; ++i)
      if (text[i] == '\n') ++line;
  };
  while (i < n) {
    const char c = text[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      advance(i + 1);
      continue;
    }
    // "%" at the start of a line escapes it; ";" comments to the line end.
    if (c == ';' || (c == '%' && (i == 0 || text[i - 1] == '\n'))) {
      const size_t end = text.find('\n', i);
      advance(end == std::string::npos ? n : end);
      continue;
    }
    // Brackets are tags only until the game has its first move; after that the branch below closes
    // the game first.
    if (c == '[' && !(in_game && !game.moves.empty())) {
      begin();
      size_t end = i + 1;
      std::string key, value;
      while (end < n && !std::isspace(static_cast<unsigned char>(text[end])) && text[end] != ']' && text[end] != '"')
        key += text[end++];
      while (end < n && (text[end] == ' ' || text[end] == '\t')) ++end;
      bool closed = false;
      if (end < n && text[end] == '"') {
        ++end;
        while (end < n && text[end] != '"' && text[end] != '\n') {
          // A backslash makes the next character part of the value, so an escaped quote does not
          // end it. It never reaches across a line end.
          if (text[end] == '\\' && end + 1 < n && text[end + 1] != '\n') ++end;
          value += text[end++];
        }
        if (end < n && text[end] == '"') ++end;
      }
      while (end < n && text[end] != ']' && text[end] != '\n') ++end;
      if (end < n && text[end] == ']') {
        closed = true;
        ++end;
      }
      // The scans above stop at the line end, so a tag without its bracket costs one line at most.
      // What was read of it is still stored.
      if (!closed) fail("unterminated tag " + key);
      if (!key.empty()) game.tags.emplace_back(key, value);
      advance(end);
      continue;
    }
    if (c == '[') {
      // A tag after move text: the game before it had no result.
      fail("move text without a result");
      game.result = "*";
      // i stays on the bracket: the next round sees it with no game open and reads it as the first
      // tag of a new game.
      finish();
      continue;
    }
    if (c == '{') {
      begin();
      const size_t end = text.find('}', i);
      if (end == std::string::npos) {
        fail("unterminated comment");
        advance(n);
        // The rest of the text is used up, and the code after the loop stores the open game with
        // the result "*".
        break;
      }
      std::string comment = text.substr(i + 1, end - i - 1);
      advance(end + 1);
      if (after_move) {
        // Only the first comment after a move can be its clock: "e4 {119.5} {60}" sets clock_ms to
        // 119500 and keeps "60" as a note.
        after_move = false;
        const int64_t ms = clock_of_comment(comment);
        if (ms >= 0) game.moves.back().clock_ms = ms;
        if (comment.empty()) continue;
      }
      Note note;
      note.after = game.moves.size();
      if (!read_ptell(comment, note)) note.text = trimmed(comment);
      // An empty free comment is dropped, but partner talk is kept even without a message.
      if (!note.text.empty() || note.ptell) game.notes.push_back(std::move(note));
      continue;
    }
    if (c == '(') {
      // Variations are not part of the game played.
      int depth = 0;
      size_t end = i;
      for (; end < n; ++end) {
        // A comment inside a variation is jumped over whole, so that a parenthesis in its text
        // does not upset the depth.
        if (text[end] == '{') {
          const size_t close = text.find('}', end);
          if (close == std::string::npos) break;
          end = close;
        } else if (text[end] == '(') {
          ++depth;
        } else if (text[end] == ')' && --depth == 0) {
          break;
        }
      }
      advance(end + 1);
      continue;
    }
    // The stop characters were handled above and cannot come first here, so the token has at least
    // one character and the loop always moves on.
    size_t end = i;
    while (end < n && !std::isspace(static_cast<unsigned char>(text[end])) && text[end] != '{' && text[end] != '(' &&
           text[end] != ';')
      ++end;
    std::string token = text.substr(i, end - i);
    const int token_line = line;
    advance(end);
    begin();
    after_move = false;
    if (is_result_token(token)) {
      game.result = token;
      finish();
      continue;
    }
    if (token[0] == '$') continue;  // a numeric annotation glyph
    // A number glued to its move: "1A.e4".
    const size_t dot = token.find('.');
    if (dot != std::string::npos && dot + 1 < token.size() && std::isdigit(static_cast<unsigned char>(token[0]))) {
      // "1A.e4" is split into "1A." and "e4". If the head is no move number the token stays whole.
      const std::string head = token.substr(0, dot + 1);
      if (read_move_number(head, board, side, number)) {
        have_number = true;
        token = token.substr(dot + 1);
      }
    }
    int b = 0, s = 0, num = 0;
    if (read_move_number(token, b, s, num)) {
      board = b;
      side = s;
      number = num;
      have_number = true;
      continue;
    }
    if (!have_number) {
      line = token_line;
      fail("move " + token + " without a board and number (such as 1A. or 1b.)");
      continue;
    }
    match::MoveRecord m;
    m.board = board;
    m.side = side;
    m.number = number;
    m.san = token;
    m.clock_ms = -1;
    game.moves.push_back(m);
    // Each move uses up its number. In "1A. e4 e5" the second move is therefore reported instead
    // of being put on a board by guesswork.
    have_number = false;
    after_move = true;
  }
  if (in_game) {
    fail("game text ends without a result");
    game.result = "*";
    finish();
  }
  return games;
}

}  // namespace quarlo::report
