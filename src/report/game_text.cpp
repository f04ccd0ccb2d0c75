#include "report/game_text.h"

#include <cctype>
#include <cstdlib>

#include "pgn/pgn_comment.h"
#include "util/text.h"

namespace quarlo::report {

namespace {

bool is_result_token(const std::string& t) { return t == "1-0" || t == "0-1" || t == "1/2-1/2" || t == "*"; }

// "ptell WhiteA 117.3: sit" -> seat, clock and message.
bool read_ptell(const std::string& comment, Note& note) {
  const std::string t = util::trim(comment);
  if (t.rfind("ptell ", 0) != 0) return false;
  const size_t seat_end = t.find(' ', 6);
  if (seat_end == std::string::npos) return false;
  const std::string seat = t.substr(6, seat_end - 6);
  if (seat != "WhiteA" && seat != "BlackA" && seat != "WhiteB" && seat != "BlackB") return false;
  const size_t colon = t.find(':', seat_end);
  if (colon == std::string::npos) return false;
  note.ptell = true;
  note.seat = seat;
  note.clock_ms = match::read_clock_text(util::trim(t.substr(seat_end + 1, colon - seat_end - 1)));
  note.text = util::trim(t.substr(colon + 1));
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
  bool in_moves = false;  // move text seen: a tag begins the next game
  bool bad = false;       // the game's first fault was met: the rest of it is skipped
  bool have_number = false;
  int board = 0, side = 0, number = 0;
  bool after_move = false;  // the comments before the next token may hold the mover's clock and score
  const size_t n = text.size();
  size_t i = 0;
  match::PlaceFinder places(text);
  auto fail = [&](size_t pos, const std::string& what) {
    if (bad) return;
    bad = true;
    errors.push_back("game " + std::to_string(games.size() + 1) + ", " + match::place_text(places.at(pos)) + ": " +
                     what);
  };
  auto begin = [&]() {
    if (!in_game) {
      in_game = true;
      game.line = places.at(i).line;
    }
  };
  auto finish = [&]() {
    games.push_back(std::move(game));
    game = GameText{};
    in_game = false;
    in_moves = false;
    bad = false;
    have_number = false;
    after_move = false;
  };
  while (i < n) {
    const char c = text[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
      continue;
    }
    // "%" at the start of a line escapes it; ";" comments to the line end.
    if (c == ';' || (c == '%' && (i == 0 || text[i - 1] == '\n'))) {
      const size_t end = text.find('\n', i);
      i = end == std::string::npos ? n : end;
      continue;
    }
    if (c == '[' && in_moves) {
      // A tag after move text: the game before it had no result.
      fail(i, "move text without a result");
      game.result = "*";
      finish();
      continue;
    }
    if (c == '[') {
      begin();
      const size_t tag_at = i;
      size_t end = i + 1;
      std::string key, value;
      while (end < n && !std::isspace(static_cast<unsigned char>(text[end])) && text[end] != ']' && text[end] != '"')
        key += text[end++];
      while (end < n && (text[end] == ' ' || text[end] == '\t')) ++end;
      bool closed = false;
      if (end < n && text[end] == '"') {
        ++end;
        while (end < n && text[end] != '"' && text[end] != '\n') {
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
      if (!closed) fail(tag_at, "unterminated tag " + key);
      if (!key.empty()) game.tags.emplace_back(key, value);
      i = end;
      continue;
    }
    if (c == '{') {
      begin();
      const size_t end = text.find('}', i);
      if (end == std::string::npos) {
        fail(i, "unterminated comment");
        i = n;
        break;
      }
      std::string comment = text.substr(i + 1, end - i - 1);
      i = end + 1;
      if (bad) continue;
      Note note;
      note.after = game.moves.size();
      if (read_ptell(comment, note)) {
        after_move = false;
        game.notes.push_back(std::move(note));
        continue;
      }
      if (after_move) {
        // The mover's clock and score, from the first comments that give them.
        const match::MoveComment mc = match::read_move_comment(comment);
        match::MoveRecord& m = game.moves.back();
        if (m.clock_ms < 0) m.clock_ms = mc.clock_ms;
        if (!m.eval.known) m.eval = mc.eval;
        comment = mc.text;
      }
      note.text = util::trim(comment);
      if (!note.text.empty()) game.notes.push_back(std::move(note));
      continue;
    }
    if (c == '(') {
      // Variations are not part of the game played.
      int depth = 0;
      size_t end = i;
      for (; end < n; ++end) {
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
      i = end + 1;
      continue;
    }
    size_t end = i;
    while (end < n && !std::isspace(static_cast<unsigned char>(text[end])) && text[end] != '{' && text[end] != '(' &&
           text[end] != ';')
      ++end;
    std::string token = text.substr(i, end - i);
    const size_t token_at = i;
    begin();
    in_moves = true;
    i = end;
    after_move = false;
    if (is_result_token(token)) {
      game.result = token;
      finish();
      continue;
    }
    if (bad || token[0] == '$') continue;  // skipped, or a numeric annotation glyph
    // A number glued to its move: "1A.e4".
    size_t move_at = token_at;
    const size_t dot = token.find('.');
    if (dot != std::string::npos && dot + 1 < token.size() && std::isdigit(static_cast<unsigned char>(token[0]))) {
      const std::string head = token.substr(0, dot + 1);
      if (read_move_number(head, board, side, number)) {
        have_number = true;
        token = token.substr(dot + 1);
        move_at += dot + 1;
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
      fail(move_at, "move " + token + " without a board and number (such as 1A. or 1b.)");
      continue;
    }
    match::MoveRecord m;
    m.board = board;
    m.side = side;
    m.number = number;
    m.san = token;
    m.clock_ms = -1;
    game.moves.push_back(m);
    game.at.push_back(places.at(move_at));
    have_number = false;
    after_move = true;
  }
  if (in_game) {
    fail(n, "game text ends without a result");
    game.result = "*";
    finish();
  }
  return games;
}

}  // namespace quarlo::report
