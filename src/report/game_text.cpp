/*
 * Copies games that match::read_pgn has parsed into the report's own records; read_games sends
 * each one through game_text, and the lookups then work on the copied tags and notes.
 */
#include "report/game_text.h"

namespace quarlo::report {

const std::string& GameText::tag(const std::string& key) const {
  static const std::string none;
  for (const auto& kv : tags)
    if (kv.first == key) return kv.second;
  return none;
}

std::string GameText::closing_comment() const {
  for (auto it = notes.rbegin(); it != notes.rend(); ++it) {
    // The scan runs backwards and stops at a note placed before the last move: in a game of 40
    // moves, one with after 39 ends it.
    if (it->after < moves.size()) break;
    if (!it->ptell) return it->text;
  }
  return "";
}

GameText game_text(const match::PgnGame& game) {
  GameText g;
  g.tags = game.tag_list;
  g.moves = game.moves;
  g.at = game.at;
  for (const match::PgnNote& n : game.notes)
    g.notes.push_back({n.after, n.seat >= 0, n.seat >= 0 ? match::SEAT_NAME[n.seat] : "", n.clock_ms, n.text});
  g.result = game.result.empty() ? "*" : game.result;
  g.line = game.line;
  return g;
}

std::vector<GameText> read_games(const std::string& text, std::vector<std::string>& errors) {
  std::vector<GameText> games;
  for (const match::PgnGame& g : match::read_pgn(text, errors, match::PgnStrictness::tolerant))
    games.push_back(game_text(g));
  return games;
}

}  // namespace quarlo::report
