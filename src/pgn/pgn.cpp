#include "pgn/pgn.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "game/bughouse.h"
#include "pgn/openings.h"
#include "pgn/pgn_comment.h"
#include "game/san.h"
#include "util/text.h"

namespace quarlo::match {

namespace {

// Comment text cannot hold a closing brace.
std::string comment_text(const std::string& s) {
  std::string out;
  for (char c : s) out += (c == '}' || c == '{' || static_cast<unsigned char>(c) < 32) ? ' ' : c;
  return out;
}

std::string seconds_text(int64_t ms) {
  if (ms < 0) ms = 0;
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

// A partner's line in a comment: the only brace it cannot hold is "}".
std::string tell_comment(const PartnerTell& t) {
  std::string text;
  for (char c : t.text) text += c == '}' ? ')' : static_cast<unsigned char>(c) < 32 ? ' ' : c;
  const int64_t ms = t.clock_ms < 0 ? 0 : t.clock_ms;
  char clock[32];
  std::snprintf(clock, sizeof clock, "%lld.%lld", static_cast<long long>(ms / 1000),
                static_cast<long long>(ms / 100 % 10));
  return braced(std::string("ptell ") + SEAT_NAME[t.seat] + " " + clock + ": " + text);
}

// "ptell WhiteA 117.3: text" back into a tell; false for other comments.
bool read_tell(const std::string& comment, size_t after, PartnerTell& t) {
  if (comment.rfind("ptell ", 0) != 0) return false;
  const size_t sp = comment.find(' ', 6);
  if (sp == std::string::npos) return false;
  const std::string seat = comment.substr(6, sp - 6);
  int which = -1;
  for (int k = 0; k < SEATS; ++k)
    if (seat == SEAT_NAME[k]) which = k;
  const size_t colon = comment.find(": ", sp + 1);
  if (which < 0 || colon == std::string::npos) return false;
  const std::string clock = comment.substr(sp + 1, colon - sp - 1);
  char* stop = nullptr;
  const double secs = std::strtod(clock.c_str(), &stop);
  if (clock.empty() || *stop || !(secs >= 0)) return false;
  t.after = after;
  t.seat = which;
  t.clock_ms = static_cast<int64_t>(secs * 1000 + 0.5);
  t.text = comment.substr(colon + 2);
  return true;
}

}  // namespace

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
  tag("Round", rec.round_text());
  if (!rec.pairing_label.empty()) tag("Pairing", rec.pairing_label);
  for (int seat = 0; seat < SEATS; ++seat) tag(SEAT_NAME[seat], rec.names[seat]);
  tag("TimeControl", std::to_string(rec.base_ms / 1000) + "+" + std::to_string(rec.inc_ms / 1000));
  // Time odds: each seat's own control.
  if (!rec.seat_control[0].empty())
    for (int seat = 0; seat < SEATS; ++seat) tag((std::string(SEAT_NAME[seat]) + "TimeControl").c_str(), rec.seat_control[seat]);
  tag("Variant", "bughouse");
  const std::string result = board_result(rec.outcome, BOARD_A);
  tag("Result", result);
  tag("Termination", ending_name(rec.ending));
  if (!rec.fen[0].empty()) {
    tag("SetUp", "1");
    tag("FEN", rec.fen[0] + " | " + rec.fen[1]);
  }
  if (!rec.opening.empty()) tag("Opening", rec.opening);
  out += "\n";

  std::string line;
  auto put = [&](const std::string& word) {
    if (!line.empty() && line.size() + 1 + word.size() > 79) {
      out += line + "\n";
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
  };
  size_t tell = 0;
  auto put_tells = [&](size_t after) {
    for (; tell < rec.tells.size() && rec.tells[tell].after <= after; ++tell) put(tell_comment(rec.tells[tell]));
  };
  put_tells(0);
  for (size_t k = 0; k < rec.moves.size(); ++k) {
    const MoveRecord& m = rec.moves[k];
    const char board_letter = static_cast<char>((m.board == BOARD_A ? 'A' : 'B') + (m.side == BLACK ? 'a' - 'A' : 0));
    put(std::to_string(m.number) + board_letter + ".");
    put(m.san);
    put(braced(seconds_text(m.clock_ms) + (m.eval.known ? " [%eval " + eval_text(m.eval) + "]" : "")));
    put_tells(k + 1);
  }
  put(braced(comment_text(rec.reason)));
  put(result);
  out += line + "\n\n";
  return out;
}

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

std::vector<PgnGame> read_pgn(const std::string& text, std::vector<std::string>& errors) {
  std::vector<PgnGame> games;
  size_t i = 0;
  const size_t n = text.size();
  PgnGame game;
  bool in_game = false;   // tags or moves seen
  bool in_moves = false;  // move text seen: a tag begins the next game
  int pending_board = -1, pending_side = 0, pending_number = 0;
  bool have_number = false;
  MoveRecord* last_move = nullptr;
  PlaceFinder places(text);
  // The first fault of a game is its only one: the rest of it is skipped.
  auto fail = [&](size_t pos, const std::string& what) {
    if (!game.error.empty()) return;
    game.error = "game " + std::to_string(games.size() + 1) + ", " + place_text(places.at(pos)) + ": " + what;
    errors.push_back(game.error);
  };
  auto begin_game = [&](size_t pos) {
    if (!in_game) game.line = places.at(pos).line;
    in_game = true;
  };
  auto finish = [&]() {
    games.push_back(std::move(game));
    game = PgnGame{};
    in_game = false;
    in_moves = false;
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
      if (in_moves) {
        fail(i, "move text without a result");
        game.result_at = places.at(i);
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
      begin_game(i);
      if (end >= n || text[end] != ']') fail(i, "unterminated tag " + key);
      game.tags[key] = value;
      i = end + 1;
      continue;
    }
    if (c == '{') {
      size_t end = text.find('}', i);
      if (end == std::string::npos) {
        begin_game(i);
        fail(i, "unterminated comment");
        break;
      }
      const std::string comment = text.substr(i + 1, end - i - 1);
      PartnerTell tell;
      if (!game.error.empty()) {
        // skipped with the rest of the game
      } else if (read_tell(comment, game.moves.size(), tell)) {
        begin_game(i);
        game.tells.push_back(tell);
        last_move = nullptr;
      } else if (last_move) {
        // The mover's clock and score, from the first comments that give them.
        const MoveComment mc = read_move_comment(comment);
        if (last_move->clock_ms < 0) last_move->clock_ms = mc.clock_ms;
        if (!last_move->eval.known) last_move->eval = mc.eval;
      }
      i = end + 1;
      continue;
    }
    size_t end = i;
    while (end < n && !std::isspace(static_cast<unsigned char>(text[end])) && text[end] != '{' && text[end] != '[')
      ++end;
    const std::string token = text.substr(i, end - i);
    begin_game(i);
    in_moves = true;
    const size_t token_at = i;
    i = end;
    last_move = nullptr;
    if (is_result_token(token)) {
      game.result = token;
      game.result_at = places.at(token_at);
      finish();
      continue;
    }
    if (!game.error.empty()) continue;
    // Move number with board: digits, then A, a, B or b, then a dot.
    size_t d = 0;
    while (d < token.size() && std::isdigit(static_cast<unsigned char>(token[d]))) ++d;
    if (d > 0 && d <= 6 && d + 2 == token.size() && token.back() == '.' &&
        (token[d] == 'A' || token[d] == 'a' || token[d] == 'B' || token[d] == 'b')) {
      pending_number = std::atoi(token.substr(0, d).c_str());
      pending_board = (token[d] == 'A' || token[d] == 'a') ? BOARD_A : BOARD_B;
      pending_side = (token[d] == 'a' || token[d] == 'b') ? BLACK : WHITE;
      have_number = true;
      continue;
    }
    if (!have_number) {
      fail(token_at, "move " + token + " without a board and number (such as 1A. or 1b.)");
      continue;
    }
    MoveRecord m;
    m.board = pending_board;
    m.side = pending_side;
    m.number = pending_number;
    m.san = token;
    m.clock_ms = -1;
    game.moves.push_back(m);
    game.at.push_back(places.at(token_at));
    last_move = &game.moves.back();
    have_number = false;
  }
  if (in_game) {
    fail(n, "game text ends without a result");
    game.result_at = places.at(n);
    finish();
  }
  return games;
}

bool setup_from_tags(const PgnGame& game, Bughouse& bh, std::array<std::string, 2>& fens, std::string& error) {
  fens = {"", ""};
  const auto setup = game.tags.find("SetUp");
  const auto fen = game.tags.find("FEN");
  if (setup == game.tags.end() || setup->second != "1" || fen == game.tags.end()) return true;
  int board = -1;
  std::string why;
  if (setup_boards(fen->second, bh, fens, board, why)) return true;
  error = board < 0 ? "the FEN tag is FEN_A | FEN_B" : std::string("FEN of board ") + "AB"[board] + ": " + why;
  return false;
}

namespace {

// Board A's result when the team of the given seat loses.
std::string loss_of(int seat) { return team_of(seat) == 1 ? "0-1" : "1-0"; }

std::string seat_text(int b, int side) { return SEAT_NAME[seat_of(b, side)]; }

// How the boards end against what the tags say.
std::string check_ending(const PgnGame& game, const Bughouse& bh) {
  auto tag = [&](const char* key) {
    const auto t = game.tags.find(key);
    return t == game.tags.end() ? std::string() : t->second;
  };
  const std::string result = tag("Result").empty() ? game.result : tag("Result");
  const std::string termination = tag("Termination");
  // A mate that no drop could answer ends the game under every rule; one
  // that a dropped piece could block ends it where the side's hand counts.
  int mated_board = -1;
  for (int b = 0; b < 2 && mated_board < 0; ++b)
    if (bh.status(b, MateRule::server) == BoardStatus::checkmate) mated_board = b;
  if (mated_board < 0 && termination == "checkmate")
    for (int b = 0; b < 2 && mated_board < 0; ++b)
      if (bh.status(b, MateRule::engine) == BoardStatus::checkmate) mated_board = b;
  if (mated_board >= 0) {
    const int side = bh.side_to_move(mated_board);
    const std::string want = loss_of(seat_of(mated_board, side));
    if (result != want)
      return "Result " + result + " but " + seat_text(mated_board, side) + " is checkmated on board " +
             (mated_board == BOARD_A ? "A" : "B") + " (" + want + ")";
    if (!termination.empty() && termination != "checkmate")
      return "Termination " + termination + " but " + seat_text(mated_board, side) + " is checkmated";
    return "";
  }
  if (termination == "checkmate") return "Termination checkmate but neither board ends in a mate";
  if (termination == "stalemate") {
    bool stalemate = false;
    for (int b = 0; b < 2; ++b) stalemate = stalemate || bh.status(b, MateRule::engine) == BoardStatus::stalemate;
    if (!stalemate) return "Termination stalemate but neither board ends in a stalemate";
    if (result != "1/2-1/2") return "Result " + result + " but the game ends in a stalemate (1/2-1/2)";
  }
  return "";
}

}  // namespace

std::string replay_game(const PgnGame& game, TextPlace* where) {
  Bughouse bh;
  std::array<std::string, 2> fens;
  std::string error;
  if (where) *where = {game.line, 1};
  if (!setup_from_tags(game, bh, fens, error)) return error;
  static Move legal[LEGAL_LIST_SIZE];
  int k = 0;
  for (const MoveRecord& m : game.moves) {
    if (where && static_cast<size_t>(k) < game.at.size()) *where = game.at[static_cast<size_t>(k)];
    ++k;
    const std::string move = "move " + std::to_string(k) + " (" + std::to_string(m.number) +
                             (m.board == BOARD_A ? (m.side ? "a" : "A") : (m.side ? "b" : "B")) + ". " + m.san + ")";
    if (bh.side_to_move(m.board) != m.side) return move + ": not that side's turn";
    if (bh.move_number(m.board) != m.number) return move + ": wrong move number";
    bh.load(m.board);
    const int n = legal_moves(legal);
    int index = -1;
    const ParseResult r = parse_move(m.san, legal, n, &index);
    if (r != ParseResult::ok) return move + ": " + parse_result_text(r) + " in " + bh.hands_text(m.board);
    bh.play(m.board, legal[index]);
  }
  if (where && game.result_at.line > 0) *where = game.result_at;
  auto t = game.tags.find("Result");
  if (t != game.tags.end() && t->second != game.result)
    return "Result tag " + t->second + " differs from the result " + game.result;
  return check_ending(game, bh);
}

}  // namespace quarlo::match
