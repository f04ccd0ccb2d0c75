/*
 * Writes a finished game as PGN text and checks a game read from PGN by playing it again. game_pgn
 * puts out the tags, then the moves with clocks, evaluations and partner messages as comments,
 * then the reason and the result. replay_game goes the other way: setup_from_tags gives the start,
 * each move is matched against the legal ones, and check_ending compares the final boards with the
 * Result and Termination tags. The checks return an empty string when all agrees, else a message.
 */
#include "pgn/pgn.h"

#include <cstdio>

#include "game/bughouse.h"
#include "pgn/openings.h"
#include "pgn/pgn_comment.h"
#include "game/san.h"

namespace quarlo::match {

namespace {

// Comment text cannot hold a closing brace.
std::string comment_text(const std::string& s) {
  std::string out;
  // Each unwanted character becomes one blank; a line break in the reason would otherwise upset
  // the wrapping in game_pgn.
  for (char c : s) out += (c == '}' || c == '{' || static_cast<unsigned char>(c) < 32) ? ' ' : c;
  return out;
}

// Milliseconds as seconds with three decimals: 61234 gives "61.234". A clock below zero is written
// as 0.000.
std::string seconds_text(int64_t ms) {
  if (ms < 0) ms = 0;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%lld.%03lld", static_cast<long long>(ms / 1000), static_cast<long long>(ms % 1000));
  return buf;
}

// Adds the braces only; the caller must have removed any "}" from s, or the comment would end
// early.
std::string braced(const std::string& s) {
  std::string out(1, '{');
  out += s;
  out += '}';
  return out;
}

// A partner's line in a comment: the only brace it cannot hold is "}".
std::string tell_comment(const PartnerTell& t) {
  std::string text;
  for (char c : t.text) text += c == '}' ? ')' : static_cast<unsigned char>(c) < 32 ? ' ' : c;
  // Tenths are cut, not rounded: 61270 ms gives 61 and 612 % 10 = 2, so "61.2".
  const int64_t ms = t.clock_ms < 0 ? 0 : t.clock_ms;
  char clock[32];
  std::snprintf(clock, sizeof clock, "%lld.%lld", static_cast<long long>(ms / 1000),
                static_cast<long long>(ms / 100 % 10));
  return braced(std::string("ptell ") + SEAT_NAME[t.seat] + " " + clock + ": " + text);
}

}  // namespace

std::string pgn_quoted(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    // The backslash goes in before the character it protects, so a value can hold quotes and
    // backslashes without ending the tag early.
    if (c == '"' || c == '\\') out += '\\';
    if (static_cast<unsigned char>(c) < 32) c = ' ';
    out += c;
  }
  return out + "\"";
}

std::string game_pgn(const GameRecord& rec, const std::string& event, const std::string& site) {
  std::string out;
  auto tag = [&](const char* key, const std::string& value) { out += std::string("[") + key + " " + pgn_quoted(value) + "]\n"; };
  tag("Event", event);
  tag("Site", site);
  tag("Date", rec.date);
  tag("Time", rec.time);
  tag("Round", rec.round_text());
  if (!rec.pairing_label.empty()) tag("Pairing", rec.pairing_label);
  for (int seat = 0; seat < SEATS; ++seat) tag(SEAT_NAME[seat], rec.names[seat]);
  // An engine named by its settings keeps the name it gave itself here.
  for (int seat = 0; seat < SEATS; ++seat)
    if (!rec.announced[seat].empty()) tag((std::string(SEAT_NAME[seat]) + "Engine").c_str(), rec.announced[seat]);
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
  // Wraps at 79 columns between words. A whole comment is passed as one word and is never split,
  // so a line is longer only when a single word is.
  auto put = [&](const std::string& word) {
    if (!line.empty() && line.size() + 1 + word.size() > 79) {
      out += line + "\n";
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
  };
  // The tell index only moves forward, so rec.tells must be ordered by after. A message with after
  // = 0 comes before the first move, one with after = k + 1 right behind move k.
  size_t tell = 0;
  auto put_tells = [&](size_t after) {
    for (; tell < rec.tells.size() && rec.tells[tell].after <= after; ++tell) put(tell_comment(rec.tells[tell]));
  };
  put_tells(0);
  for (size_t k = 0; k < rec.moves.size(); ++k) {
    const MoveRecord& m = rec.moves[k];
    // The letter names the board and its case the colour: "3A." is White's third move on board A,
    // "3b." Black's third on board B.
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

// Without SetUp "1" and a FEN tag this returns true with both fens empty and bh untouched, meaning
// the standard start. add_pgn_opening tells a set-up game by the filled texts.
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
  // A missing tag reads as an empty string, which the checks below take as nothing claimed.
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
  // The wider rule is tried only when the tags claim a mate: a game played under the server rule
  // may have gone on from such a position and ended otherwise.
  if (mated_board < 0 && termination == "checkmate")
    for (int b = 0; b < 2 && mated_board < 0; ++b)
      if (bh.status(b, MateRule::engine) == BoardStatus::checkmate) mated_board = b;
  if (mated_board >= 0) {
    // The side to move on the mated board has lost, and its partner with it. If WhiteB is mated,
    // that is seat 2 of team 2, so the result must be "1-0".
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
  // Other endings, such as time or resignation, leave no trace on the boards, so they pass
  // unchecked.
  return "";
}

}  // namespace

// where may be null. Otherwise it follows the replay, so when a message comes back it points at
// the move or result being checked.
std::string replay_game(const PgnGame& game, TextPlace* where) {
  Bughouse bh;
  std::array<std::string, 2> fens;
  std::string error;
  if (where) *where = {game.line, 1};
  if (!setup_from_tags(game, bh, fens, error)) return error;
  static Move legal[LEGAL_LIST_SIZE];
  int k = 0;
  for (const MoveRecord& m : game.moves) {
    // game.at runs parallel to the moves and is read with k from 0; after the increment k is the
    // number shown in messages, counted over both boards.
    if (where && static_cast<size_t>(k) < game.at.size()) *where = game.at[static_cast<size_t>(k)];
    ++k;
    const std::string move = "move " + std::to_string(k) + " (" + std::to_string(m.number) +
                             (m.board == BOARD_A ? (m.side ? "a" : "A") : (m.side ? "b" : "B")) + ". " + m.san + ")";
    if (bh.side_to_move(m.board) != m.side) return move + ": not that side's turn";
    if (bh.move_number(m.board) != m.number) return move + ": wrong move number";
    // legal_moves reads the global position, which may still hold the other board after the last
    // move.
    bh.load(m.board);
    const int n = legal_moves(legal);
    int index = -1;
    const ParseResult r = parse_move(m.san, legal, n, &index);
    if (r != ParseResult::ok) return move + ": " + parse_result_text(r) + " in " + bh.hands_text(m.board);
    bh.play(m.board, legal[index]);
  }
  // The moves are done, so complaints from here on concern the result.
  if (where && game.result_at.line > 0) *where = game.result_at;
  auto t = game.tags.find("Result");
  if (t != game.tags.end() && t->second != game.result)
    return "Result tag " + t->second + " differs from the result " + game.result;
  return check_ending(game, bh);
}

}  // namespace quarlo::match
