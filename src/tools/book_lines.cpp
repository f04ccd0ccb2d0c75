/*
 * Turns parsed bughouse games into opening material: trimmed PGN, one line of moves per board, and
 * a text book of shared beginnings. Trimming replays the cut game before writing it.
 * add_board_lines replays each board alone and fills the BoardLines that one_board_pgn writes out
 * as games and opening_book reduces to counted beginnings. VarietyCount compares move texts as
 * they stand in the games, without a replay.
 */
#include "tools/book_lines.h"

#include <algorithm>
#include <map>
#include <set>

#include "game/bughouse.h"
#include "game/san.h"
#include "position/notation.h"

namespace quarlo::match {

namespace {

// Scratch list, refilled at every ply: an index into it holds only until the next legal_moves
// call.
Move legal[LEGAL_LIST_SIZE];

// Appends words to a move text, breaking lines before column 80.
struct Wrapped {
  std::string text;
  size_t column = 0;
  void word(const std::string& w) {
    // A word of 3 characters at column 75 ends at 79 and stays; at column 76 it goes to the next
    // line. A word longer than a line is not split.
    if (column > 0 && column + 1 + w.size() > 79) {
      text += '\n';
      column = 0;
    } else if (column > 0) {
      text += ' ';
      ++column;
    }
    text += w;
    column += w.size();
  }
};

std::string game_name(const PgnGame& g, int index) {
  auto t = g.tags.find("Round");
  return "game " + std::to_string(index) + (t != g.tags.end() ? " (round " + t->second + ")" : "");
}

bool engine_plays(const Move& m) {
  const int32_t p = m.promoted_piece;
  // The from-square test comes first, so a drop passes whatever its promoted_piece holds.
  return m.from_square == 0 || p == 0 || p == white_queen || p == black_queen || p == white_knight ||
         p == black_knight;
}

std::string join(const std::vector<std::string>& moves, size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    if (i) s += ' ';
    s += moves[i];
  }
  return s;
}

}  // namespace

std::string trim_games(const std::vector<PgnGame>& games, int max_plies, std::vector<std::string>& errors) {
  std::string out;
  int index = 0;
  for (const PgnGame& g : games) trim_game(g, ++index, max_plies, out, errors);
  return out;
}

void trim_game(const PgnGame& g, int index, int max_plies, std::string& out, std::vector<std::string>& errors) {
  static const char* const KEPT_TAGS[] = {"Event", "Round", "WhiteA", "BlackA", "WhiteB", "BlackB", "TimeControl"};
  {
    if (!g.error.empty()) return;  // reported when it was read
    PgnGame cut;
    cut.line = g.line;
    int plies[2] = {0, 0};
    for (const MoveRecord& m : g.moves) {
      // With max_plies 2 and the boards moving A A A B B B, the third A move is kept and the game
      // ends after the second B move. If one board never gets to max_plies, the game stays whole.
      if (plies[BOARD_A] >= max_plies && plies[BOARD_B] >= max_plies) break;
      // Before the push, cut.moves.size() is the index of m in g, which keeps the places parallel
      // to the moves; g.at may be the shorter list.
      if (cut.moves.size() < g.at.size()) cut.at.push_back(g.at[cut.moves.size()]);
      cut.moves.push_back(m);
      ++plies[m.board];
    }
    // A game kept whole keeps its result; one cut short has none.
    const bool whole = cut.moves.size() == g.moves.size();
    cut.result = whole ? g.result : "*";
    if (whole) {
      for (const char* key : {"Result", "Termination"}) {
        auto t = g.tags.find(key);
        if (t != g.tags.end()) cut.tags[key] = t->second;
      }
    }
    if (whole) cut.result_at = g.result_at;
    TextPlace at;
    // Only the cut game is replayed, so a fault in the part cut away does not cost the game its
    // place.
    const std::string fault = replay_game(cut, &at);
    if (!fault.empty()) {
      errors.push_back(game_name(g, index) + ", " + place_text(at) + ": " + fault);
      return;
    }
    // These come from g, because cut was given only Result and Termination; the order is that of
    // KEPT_TAGS, not of the map.
    for (const char* key : KEPT_TAGS) {
      auto t = g.tags.find(key);
      if (t != g.tags.end()) out += std::string("[") + key + " " + pgn_quoted(t->second) + "]\n";
    }
    out += "[Variant \"bughouse\"]\n[Result " + pgn_quoted(cut.result) + "]\n";
    auto t = cut.tags.find("Termination");
    if (t != cut.tags.end()) out += "[Termination " + pgn_quoted(t->second) + "]\n";
    out += "\n";
    Wrapped w;
    for (const MoveRecord& m : cut.moves) {
      // Black's letter is the lower-case one, so move 5 of Black on board B is written "5b."
      // before its SAN.
      const char letter = static_cast<char>((m.board == BOARD_A ? 'A' : 'B') + (m.side == BLACK ? 'a' - 'A' : 0));
      w.word(std::to_string(m.number) + letter + ".");
      w.word(m.san);
    }
    w.word(cut.result);
    out += w.text + "\n\n";
  }
}

std::vector<BoardLine> board_lines(const std::vector<PgnGame>& games, std::vector<std::string>& errors) {
  // Done once for the whole list; add_board_lines leaves this call to its caller.
  position_code_init();
  std::vector<BoardLine> lines;
  int index = 0;
  for (const PgnGame& g : games) add_board_lines(g, ++index, lines, errors);
  return lines;
}

void add_board_lines(const PgnGame& g, int index, std::vector<BoardLine>& lines, std::vector<std::string>& errors) {
  {
    if (!g.error.empty()) return;  // reported when it was read
    for (int b = BOARD_A; b <= BOARD_B; ++b) {
      BoardLine line;
      line.game = index;
      line.board = b;
      // Only this board's moves are played, on board A of a game of its own:
      // its captures go to the other board, so its hands stay empty, as in the
      // engine's book.
      Bughouse alone;
      for (size_t k = 0; k < g.moves.size(); ++k) {
        const MoveRecord& m = g.moves[k];
        if (m.board != b) continue;
        if (static_cast<int>(line.san.size()) >= BOOK_PLIES) break;
        // A drop ends the line without an error. It is looked for in the text, before the parse,
        // because with empty hands it could not be among the legal moves.
        if (m.san.find('@') != std::string::npos) break;
        alone.load(BOARD_A);
        const int n = legal_moves(legal);
        int i = -1;
        const ParseResult r = parse_move(m.san, legal, n, &i);
        if (r != ParseResult::ok) {
          errors.push_back(game_name(g, index) + ", " + (k < g.at.size() ? place_text(g.at[k]) + ", " : "") +
                           "board " + (b == BOARD_A ? "A" : "B") + ": " + m.san + ": " + parse_result_text(r));
          break;
        }
        if (!engine_plays(legal[i])) break;
        char text[MOVE_TEXT_SIZE];
        // Both texts are made before the move is played, while the position it starts from is
        // still loaded.
        move_to_san(text, legal[i]);
        line.san.push_back(text);
        move_to_coord(text, legal[i]);
        line.coord.push_back(text);
        alone.play(BOARD_A, legal[i]);
      }
      // Pushed even when empty or ended by an error, so a game that was read without fault gives
      // two entries, board A's first.
      lines.push_back(std::move(line));
    }
  }
}

std::string one_board_pgn(const std::vector<BoardLine>& lines) {
  std::string out;
  for (const BoardLine& line : lines) {
    out += "[Event \"game " + std::to_string(line.game) + ", board " + (line.board == BOARD_A ? "A" : "B") +
           "\"]\n[Result \"*\"]\n\n";
    Wrapped w;
    for (size_t i = 0; i < line.san.size(); ++i) {
      // Even indices are White's moves: index 4 opens move 3.
      if (i % 2 == 0) w.word(std::to_string(i / 2 + 1) + ".");
      w.word(line.san[i]);
    }
    w.word("*");
    out += w.text + "\n\n";
  }
  return out;
}

std::string opening_book(const std::vector<BoardLine>& lines, const TextBookShape& shape) {
  // The text book holds four-character moves only: a line stops before a
  // promotion.
  std::vector<std::vector<std::string>> cut;
  for (const BoardLine& line : lines) {
    std::vector<std::string> moves;
    for (const std::string& c : line.coord) {
      if (c.size() != 4 || static_cast<int>(moves.size()) >= shape.max_plies) break;
      moves.push_back(c);
    }
    if (static_cast<int>(moves.size()) >= shape.min_plies) cut.push_back(std::move(moves));
  }
  std::map<std::string, int> shared;  // beginning -> lines that start with it
  // Each line adds one to every beginning it has of min_plies or more: a line of 8 plies with
  // min_plies 6 counts for its first 6, 7 and 8.
  for (const auto& moves : cut)
    for (size_t n = shape.min_plies; n <= moves.size(); ++n) ++shared[join(moves, n)];
  std::map<std::string, int> stands_for;  // kept beginning -> lines cut to it
  for (const auto& moves : cut) {
    // Longest first, and the break lets a line count once. With min_games 2, two lines that part
    // at ply 9 both go to their common 8 plies, not to 6 or 7. A line that shares no beginning
    // often enough adds nothing.
    for (size_t n = moves.size(); n >= static_cast<size_t>(shape.min_plies); --n) {
      const std::string b = join(moves, n);
      if (shared[b] >= shape.min_games) {
        ++stands_for[b];
        break;
      }
    }
  }
  if (stands_for.empty()) return "";
  // A kept beginning has a count of at least 1, so the division by rarest below cannot be by zero.
  int rarest = stands_for.begin()->second;
  for (const auto& [b, count] : stands_for) rarest = std::min(rarest, count);
  std::vector<std::pair<int, std::string>> order;
  // The count is negated so that the ascending sort puts the most frequent first; equal counts go
  // by text.
  for (const auto& [b, count] : stands_for) order.emplace_back(-count, b);
  std::sort(order.begin(), order.end());
  std::string out;
  for (const auto& [negative, b] : order) {
    // Whole division: with counts 7, 3 and 2 the rarest is 2, which gives 3, 1 and 1 copies.
    const int copies = std::min(shape.max_copies, -negative / rarest);
    for (int k = 0; k < copies; ++k) out += b + "\n";
  }
  return out;
}

LineVariety line_variety(const std::vector<PgnGame>& games, int plies) {
  VarietyCount count(plies);
  for (const PgnGame& g : games) count.add(g);
  return count.variety();
}

void VarietyCount::add(const PgnGame& g) {
  std::vector<std::string> moves[2];
  for (const MoveRecord& m : g.moves)
    if (static_cast<int>(moves[m.board].size()) < plies_) moves[m.board].push_back(m.san);
  for (int b = BOARD_A; b <= BOARD_B; ++b) {
    // A board that ended before plies_ moves counts neither as a board nor as a beginning.
    if (static_cast<int>(moves[b].size()) < plies_) continue;
    ++v_.boards[b];
    seen_[b].insert(join(moves[b], moves[b].size()));
  }
  // Brought up to date after every game, so variety() can be read between two calls of add.
  for (int b = BOARD_A; b <= BOARD_B; ++b) v_.distinct[b] = static_cast<int>(seen_[b].size());
}

}  // namespace quarlo::match
