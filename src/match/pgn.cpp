/*
 * Writes game records as PGN text, reads such text back and replays its moves to check them.
 * game_pgn and read_pgn are two ends of one format: a move number with a board letter, the SAN,
 * then the clock in braces. read_pgn looks only at the shape of the text and puts its complaints
 * in a list. Whether the moves are legal comes out in replay_game, which plays both boards in the
 * order in which the moves are written.
 */
#include "match/pgn.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "match/bughouse.h"
#include "match/san.h"

namespace quarlo::match {

namespace {

// Comment text cannot hold a closing brace.
std::string comment_text(const std::string& s) {
  std::string out;
  for (char c : s) out += (c == '}' || c == '{' || static_cast<unsigned char>(c) < 32) ? ' ' : c;
  return out;
}

// Milliseconds as seconds with three decimals: 61005 becomes 61.005. Without the zero padding, 5
// ms would read as half a second.
std::string seconds_text(int64_t ms) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%lld.%03lld", static_cast<long long>(ms / 1000), static_cast<long long>(ms % 1000));
  return buf;
}

std::string braced(const std::string& s) {
  std::string out(1, '{');
  out += s;
  out += '}';
  return out;
}

bool is_result_token(const std::string& t) { return t == "1-0" || t == "0-1" || t == "1/2-1/2" || t == "*"; }

}  // namespace

// Puts a backslash before a quote or backslash, which read_pgn takes off again. Control characters
// become spaces, so a newline cannot break the tag's line.
std::string pgn_quoted(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    if (static_cast<unsigned char>(c) < 32) c = ' ';
    out += c;
  }
  return out + "\"";
}

std::string game_pgn(const GameRecord& rec, const std::string& event) {
  std::string out;
  auto tag = [&](const char* key, const std::string& value) { out += std::string("[") + key + " " + pgn_quoted(value) + "]\n"; };
  tag("Event", event);
  tag("Site", "bughouse-match");
  tag("Date", rec.date);
  tag("Time", rec.time);
  tag("Round", std::to_string(rec.round));
  for (int seat = 0; seat < SEATS; ++seat) tag(SEAT_NAME[seat], rec.names[seat]);
  tag("TimeControl", std::to_string(rec.base_ms / 1000) + "+" + std::to_string(rec.inc_ms / 1000));
  tag("Variant", "bughouse");
  const std::string result = board_result(rec.outcome, BOARD_A);
  tag("Result", result);
  tag("Termination", ending_name(rec.ending));
  out += "\n";

  std::string line;
  // Wraps at 79 characters, counting the joining space. A word is not split, so a longer one gets
  // a line to itself. The line still being filled is not yet in out, hence the extra append at the
  // end.
  auto put = [&](const std::string& word) {
    if (!line.empty() && line.size() + 1 + word.size() > 79) {
      out += line + "\n";
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
  };
  for (const MoveRecord& m : rec.moves) {
    // Uppercase is White and lowercase is Black: Black's third move on board B is written 3b.
    const char board_letter = static_cast<char>((m.board == BOARD_A ? 'A' : 'B') + (m.side == BLACK ? 'a' - 'A' : 0));
    put(std::to_string(m.number) + board_letter + ".");
    put(m.san);
    put(braced(seconds_text(m.clock_ms)));
  }
  put(braced(comment_text(rec.reason)));
  put(result);
  out += line + "\n\n";
  return out;
}

std::vector<PgnGame> read_pgn(const std::string& text, std::vector<std::string>& errors) {
  std::vector<PgnGame> games;
  size_t i = 0;
  const size_t n = text.size();
  PgnGame game;
  bool in_game = false;  // tags or moves seen
  int pending_board = -1, pending_side = 0, pending_number = 0;
  bool have_number = false;
  MoveRecord* last_move = nullptr;
  // The number comes from the games already finished, so fail must run before finish to name the
  // right game.
  auto fail = [&](const std::string& what) {
    errors.push_back("game " + std::to_string(games.size() + 1) + ": " + what);
  };
  auto finish = [&]() {
    games.push_back(std::move(game));
    game = PgnGame{};
    in_game = false;
    have_number = false;
    last_move = nullptr;
  };
  while (i < n) {
    const char c = text[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
      continue;
    }
    if (c == '[') {
      // Tags after moves mean that the previous game never got its result. It is closed here so
      // that its moves do not mix with the new tags.
      if (!game.moves.empty()) {
        fail("move text without a result");
        finish();
      }
      size_t end = i + 1;
      std::string key, value;
      while (end < n && text[end] != ' ' && text[end] != ']' && text[end] != '\n') key += text[end++];
      while (end < n && text[end] == ' ') ++end;
      if (end < n && text[end] == '"') {
        ++end;
        while (end < n && text[end] != '"' && text[end] != '\n') {
          if (text[end] == '\\' && end + 1 < n) ++end;
          value += text[end++];
        }
        if (end < n && text[end] == '"') ++end;
      }
      while (end < n && text[end] != ']' && text[end] != '\n') ++end;
      if (end >= n || text[end] != ']') fail("unterminated tag " + key);
      game.tags[key] = value;
      in_game = true;
      i = end + 1;
      continue;
    }
    if (c == '{') {
      size_t end = text.find('}', i);
      if (end == std::string::npos) {
        fail("unterminated comment");
        break;
      }
      const std::string comment = text.substr(i + 1, end - i - 1);
      // Only the first comment after a move can set its clock: 61.005 becomes 61005 after
      // rounding. Text that does not begin with a number leaves the clock at -1.
      if (last_move) {
        char* stop = nullptr;
        const double secs = std::strtod(comment.c_str(), &stop);
        if (stop != comment.c_str()) last_move->clock_ms = static_cast<int64_t>(secs * 1000 + 0.5);
        last_move = nullptr;
      }
      i = end + 1;
      continue;
    }
    // The character at i is no space, brace or opening bracket here, so the token is not empty and
    // the loop moves on.
    size_t end = i;
    while (end < n && !std::isspace(static_cast<unsigned char>(text[end])) && text[end] != '{' && text[end] != '[')
      ++end;
    const std::string token = text.substr(i, end - i);
    i = end;
    in_game = true;
    last_move = nullptr;
    if (is_result_token(token)) {
      game.result = token;
      finish();
      continue;
    }
    // Move number with board: digits, then A, a, B or b, then a dot.
    size_t d = 0;
    while (d < token.size() && std::isdigit(static_cast<unsigned char>(token[d]))) ++d;
    // 12a. passes with d = 2 and four characters in all.
    if (d > 0 && d + 2 == token.size() && token.back() == '.' &&
        (token[d] == 'A' || token[d] == 'a' || token[d] == 'B' || token[d] == 'b')) {
      pending_number = std::atoi(token.substr(0, d).c_str());
      pending_board = (token[d] == 'A' || token[d] == 'a') ? BOARD_A : BOARD_B;
      pending_side = (token[d] == 'a' || token[d] == 'b') ? BLACK : WHITE;
      have_number = true;
      continue;
    }
    if (!have_number) {
      fail("move " + token + " without a board and number");
      continue;
    }
    MoveRecord m;
    m.board = pending_board;
    m.side = pending_side;
    m.number = pending_number;
    m.san = token;
    m.clock_ms = -1;
    game.moves.push_back(m);
    // Points into game.moves, which may move its elements on the next push_back. Each new token
    // therefore clears the pointer before a move is added.
    last_move = &game.moves.back();
    // The number is used up, so the next move must bring its own.
    have_number = false;
  }
  if (in_game) {
    fail("game text ends without a result");
    finish();
  }
  return games;
}

// Returns an empty string for a good game, otherwise the first problem found.
std::string replay_game(const PgnGame& game) {
  Bughouse bh;
  static Move legal[LEGAL_LIST_SIZE];
  int k = 0;
  for (const MoveRecord& m : game.moves) {
    ++k;
    const std::string where = "move " + std::to_string(k) + " (" + std::to_string(m.number) +
                              (m.board == BOARD_A ? (m.side ? "a" : "A") : (m.side ? "b" : "B")) + ". " + m.san +
                              ")";
    if (bh.side_to_move(m.board) != m.side) return where + ": not that side's turn";
    // Plies 0 and 1 of a board belong to move 1, plies 2 and 3 to move 2.
    if (bh.plies(m.board) / 2 + 1 != m.number) return where + ": wrong move number";
    // legal_moves takes no position, so the board of this move must be loaded first.
    bh.load(m.board);
    const int n = legal_moves(legal);
    int index = -1;
    const ParseResult r = parse_move(m.san, legal, n, &index);
    if (r != ParseResult::ok) return where + ": " + parse_result_text(r) + " in " + bh.hands_text(m.board);
    bh.play(m.board, legal[index]);
  }
  auto t = game.tags.find("Result");
  if (t != game.tags.end() && t->second != game.result)
    return "Result tag " + t->second + " differs from the result " + game.result;
  return "";
}

}  // namespace quarlo::match
