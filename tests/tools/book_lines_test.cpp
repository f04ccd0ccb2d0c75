// From bughouse games to the opening books: the trimmed data, each board's
// line in the engine's own SAN, the binary book the engine builds from them,
// and the text book with its weights.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "book/book_build.h"
#include "book/book_probe.h"
#include "book/book_state.h"
#include "book/book_test_support.h"
#include "book/pgn.h"
#include "book/text_book.h"
#include "tools/book_lines.h"
#include "game/bughouse.h"
#include "platform/input.h"
#include "position/attack.h"
#include "position/hand.h"
#include "position/makemove.h"
#include "position/movegen.h"

using namespace quarlo;
using namespace quarlo::match;
using namespace quarlo::testing_books;

namespace {

const std::string DATA = std::string(QUARLO_TEST_DIR) + "/../data/book-games.pgn";
const std::string SLICE = fixture("book-games-slice.pgn");

std::vector<PgnGame> games_of(const std::string& text) {
  std::vector<std::string> errors;
  std::vector<PgnGame> games = read_pgn(text, errors);
  EXPECT_TRUE(errors.empty()) << errors.front();
  return games;
}

std::vector<BoardLine> lines_of(const std::string& text) {
  position_code_init();
  std::vector<std::string> errors;
  std::vector<BoardLine> lines = board_lines(games_of(text), errors);
  EXPECT_TRUE(errors.empty()) << errors.front();
  return lines;
}

TEST(BookLines, TrimKeepsPliesUntilBothBoardsHaveThem) {
  position_code_init();
  const std::string pgn =
      "[Event \"e\"]\n[Site \"s\"]\n[Round \"7\"]\n[WhiteA \"w\"]\n[TimeControl \"10+0\"]\n[Result \"1-0\"]\n\n"
      "1A. e4 {9.9} 1a. e5 {9.8} 2A. Nf3 {9.7} 1B. d4 2a. Nc6 1b. d5 3A. Bb5 2B. c4 1-0\n\n"
      "[Round \"8\"]\n\n1A. e4 1a. e5 2A. Ke3 1-0\n\n"
      "[Round \"9\"]\n[Result \"0-1\"]\n[Termination \"resignation\"]\n\n1B. d4 {9.9} 0-1\n";
  std::vector<std::string> errors;
  const std::string cut = trim_games(games_of(pgn), 2, errors);
  // Board A has its two plies first and goes on until B has its own; the
  // game that does not replay is left out; a short one is kept whole, with
  // its result.
  EXPECT_EQ(cut,
            "[Event \"e\"]\n[Round \"7\"]\n[WhiteA \"w\"]\n[TimeControl \"10+0\"]\n[Variant \"bughouse\"]\n"
            "[Result \"*\"]\n\n1A. e4 1a. e5 2A. Nf3 1B. d4 2a. Nc6 1b. d5 *\n\n"
            "[Round \"9\"]\n[Variant \"bughouse\"]\n[Result \"0-1\"]\n[Termination \"resignation\"]\n\n"
            "1B. d4 0-1\n\n");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("game 2 (round 8)"), std::string::npos) << errors[0];
  EXPECT_TRUE(trim_games(games_of(cut), 2, errors) == cut);
}

struct LineCase {
  const char* what;
  std::string moves;
  std::vector<std::string> san_a, coord_a, san_b;
};

TEST(BookLines, EachBoardUpToItsFirstDropInTheEnginesOwnSan) {
  std::string shuffle;
  for (int i = 1; i <= 21; ++i) shuffle += std::to_string(i) + "A. " + (i % 2 ? "Nf3" : "Ng1") + " " +
                                           std::to_string(i) + "a. " + (i % 2 ? "Nf6" : "Ng8") + " ";
  std::vector<std::string> forty;
  for (int i = 0; i < 40; ++i) forty.push_back(i % 4 == 0 ? "Nf3" : i % 4 == 1 ? "Nf6" : i % 4 == 2 ? "Ng1" : "Ng8");
  const std::vector<LineCase> cases = {
      // Board B's capture puts a pawn in A-White's hand, so the queen only
      // checks in the game; alone on its board, with empty hands, it mates.
      {"mate without the partner's pawn",
       "1B. e4 1b. d5 2B. Nc3 2b. dxe4 1A. f3 1a. e5 2A. g4 2a. Qh4+ 3A. P@g3 3B. Nxe4 *",
       {"f3", "e5", "g4", "Qh4#"},
       {"f2f3", "e7e5", "g2g4", "d8h4"},
       {"e4", "d5", "Nc3", "dxe4", "Nxe4"}},
      {"forty plies at most", shuffle + "*", forty, {}, {}},
      {"a rook promotion is no move of the engine",
       "1A. h4 1a. g5 2A. hxg5 2a. Nf6 3A. gxf6 3a. Bg7 4A. fxg7 4a. Nc6 5A. gxh8=R 5a. Nd4 *",
       {"h4", "g5", "hxg5", "Nf6", "gxf6", "Bg7", "fxg7", "Nc6"},
       {},
       {}},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<BoardLine> lines = lines_of(std::string("[Event \"x\"]\n\n") + c.moves + "\n");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].board, BOARD_A);
    EXPECT_EQ(lines[0].san, c.san_a);
    if (!c.coord_a.empty()) {
      EXPECT_EQ(lines[0].coord, c.coord_a);
    }
    EXPECT_EQ(lines[0].coord.size(), lines[0].san.size());
    EXPECT_EQ(lines[1].san, c.san_b);
  }
}

// Replays a one-board PGN the way the engine's book builder reads it, and
// returns the plies it played.
int replay_as_the_builder_does(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "r");
  EXPECT_NE(f, nullptr);
  if (!f) return 0;
  int played = 0;
  static Move list[MAX_MOVES];
  char token[PGN_TOKEN_KEEP + 1];
  while (!std::feof(f)) {
    init_game();
    ply = 0;
    pgn_skip_tags(f);
    PgnEvent e;
    while ((e = pgn_next(f, token)) == PgnEvent::move) {
      gen(list);
      const int n = numb_moves;  // the SAN writer generates moves too
      int found = -1;
      for (int i = 0; i < n && found < 0; ++i) {
        char text[MOVE_TEXT_SIZE];
        move_to_san(text, list[i]);
        if (std::string(text) != token) continue;
        make(list, i);
        if (check_legal(list, i)) {
          found = i;
        } else {
          unmake(list, i);
        }
      }
      EXPECT_GE(found, 0) << "no move " << token << " after " << played << " plies";
      if (found < 0) {
        std::fclose(f);
        return played;
      }
      ++played;
    }
    if (e == PgnEvent::game_end) pgn_skip_to_next_game(f);
  }
  std::fclose(f);
  return played;
}

TEST(BookLines, BinaryBookFromTheGamesCountsTheirFirstMoves) {
  engine_once();
  const std::string slice = read_file(SLICE);
  const std::vector<PgnGame> games = games_of(slice);
  ASSERT_GE(games.size(), 20u);

  // How often each first move of White opens a board, read from the text.
  std::map<std::string, int> first_moves;
  std::regex first("[^0-9]1[AB]\\. (\\S+)");
  for (auto it = std::sregex_iterator(slice.begin(), slice.end(), first); it != std::sregex_iterator(); ++it)
    ++first_moves[(*it)[1]];
  auto most = first_moves.begin();
  for (auto it = first_moves.begin(); it != first_moves.end(); ++it)
    if (it->second > most->second) most = it;
  ASSERT_GE(most->second, 6) << most->first;

  ScratchDir dir;
  std::vector<std::string> errors;
  const std::vector<BoardLine> lines = board_lines(games, errors);
  EXPECT_TRUE(errors.empty());
  write_file("one-board.pgn", one_board_pgn(lines));
  size_t plies = 0;
  for (const BoardLine& l : lines) plies += l.san.size();
  EXPECT_EQ(replay_as_the_builder_does(dir / "one-board.pgn"), static_cast<int>(plies));

  const std::string printed = build_from(dir / "one-board.pgn", "16777216");
  EXPECT_EQ(printed.find("Illegal"), std::string::npos) << printed;
  const std::string book = read_file(dir / BINBOOK_FILE);
  // The same games give the same records.
  build_from(dir / "one-board.pgn", "16777216");
  EXPECT_TRUE(read_file(dir / BINBOOK_FILE) == book);

  // The engine, White at the start, finds the move with its count: the
  // first two sightings of a position stay in the KeyCache, the third
  // stores it as 2, so n boards that open with it give n - 1.
  new_game(1);
  learn_hash = 0;
  Move m;
  output_capture_begin();
  m = probe_binary_book();
  const std::string probe = output_capture_end();
  std::string coord;
  static Move list[MAX_MOVES];
  gen(list);
  const int n = numb_moves;
  for (int i = 0; i < n; ++i) {
    char text[MOVE_TEXT_SIZE];
    move_to_san(text, list[i]);
    if (most->first == text) move_to_coord(text, list[i]), coord = text;
  }
  ASSERT_FALSE(coord.empty()) << most->first;
  const std::string expected = "Move " + coord + ": " + std::to_string(most->second - 1) + " times played\n";
  EXPECT_NE(probe.find(expected), std::string::npos) << probe;
  EXPECT_FALSE(is_null_move(m)) << probe;
}

TEST(BookLines, TextBookFromTheDataReplaysFromTheStart) {
  engine_once();
  ScratchDir dir;
  const std::string text = opening_book(lines_of(read_file(DATA)));
  write_file("bug.opn", text);
  ASSERT_EQ(load_text_book(), 1);
  const int lines = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  ASSERT_GT(lines, 0);
  ASSERT_LE(lines, TEXT_BOOK_LINES);
  EXPECT_EQ(text_book_count, lines);
  for (int i = 0; i < text_book_count; ++i) {
    const std::string line = text_book_lines[i];
    EXPECT_EQ(line.size() % 4, 0u) << line;
    EXPECT_GE(line.size(), 24u) << line;
    new_game(0);
    reset_hands_to_ghosts();
    ASSERT_EQ(pos.num_holding[0] + pos.num_holding[1], 0);
    for (size_t at = 0; at + 4 <= line.size(); at += 4) {
      Move m;
      const std::string move = line.substr(at, 4);
      ASSERT_TRUE(find_move(move.c_str(), &m)) << "line " << i + 1 << ": " << line << " at " << move;
      ASSERT_TRUE(record_move(m, move.c_str()));
    }
  }
}

// A line of made-up four-character moves, one per letter ("a" is a1a2); "*"
// is a promotion.
BoardLine line_of(const std::string& letters) {
  BoardLine l;
  for (char c : letters) l.coord.push_back(c == '*' ? std::string("a7a8q") : std::string{c, '1', c, '2'});
  return l;
}

std::string book_of(std::initializer_list<std::pair<int, const char*>> lines) {
  std::string s;
  for (auto [copies, letters] : lines)
    for (int k = 0; k < copies; ++k) {
      std::string row;
      for (const std::string& m : line_of(letters).coord) row += (row.empty() ? "" : " ") + m;
      s += row + "\n";
    }
  return s;
}

TEST(BookLines, TextBookWeighsBeginningsByTheirGames) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, const char*>> lines;  // how many games play each line
    std::string book;
  };
  const std::vector<Case> cases = {
      {"cut at ten plies; a line of its own and a short one are not kept",
       {{3, "abcdefghijkl"}, {1, "abcdefghijz"}, {1, "mnopqrs"}, {1, "abcde"}},
       book_of({{1, "abcdefghij"}})},
      {"the longest beginning that two games share; copies by the rarest",
       {{4, "abcdefghij"}, {1, "abcdefghqr"}, {1, "abcdefghst"}, {1, "abcdefxy"}, {1, "abcdefuv"}},
       book_of({{2, "abcdefghij"}, {1, "abcdef"}, {1, "abcdefgh"}})},
      {"at most ten copies", {{25, "abcdefghij"}, {1, "abcdefghqr"}, {1, "abcdefghst"}},
       book_of({{10, "abcdefghij"}, {1, "abcdefgh"}})},
      {"a line stops before a promotion", {{3, "abcde*gh"}}, ""},
      {"no games", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<BoardLine> lines;
    for (auto [games, letters] : c.lines)
      for (int k = 0; k < games; ++k) lines.push_back(line_of(letters));
    EXPECT_EQ(opening_book(lines), c.book);
  }
}

}  // namespace
