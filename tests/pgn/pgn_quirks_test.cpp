// The one PGN reader, both ways, on a folder of small files that each hold
// one thing other writers put in a bughouse game text: the tolerant reading
// (the report's) takes it, the strict one (openings, --check-pgn, the book
// tools) names it as an error, or both read it alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "pgn/pgn_reader.h"
#include "support/files.h"

using namespace quarlo::match;

namespace {

// A game as one line: its tags in order, its moves with clock and score,
// its notes at their places, and the result.
std::string summary(const PgnGame& g) {
  std::string s;
  for (const auto& [key, value] : g.tag_list) s += "[" + key + "=" + value + "]";
  size_t note = 0;
  auto notes_to = [&](size_t after) {
    for (; note < g.notes.size() && g.notes[note].after <= after; ++note) {
      const PgnNote& n = g.notes[note];
      s += n.seat < 0 ? " {" + n.text + "}"
                      : " {ptell " + std::string(SEAT_NAME[n.seat]) + " " + std::to_string(n.clock_ms) + " " + n.text + "}";
    }
  };
  notes_to(0);
  for (size_t i = 0; i < g.moves.size(); ++i) {
    const MoveRecord& m = g.moves[i];
    s += " " + std::to_string(m.number) + "AaBb"[m.board * 2 + m.side] + "." + m.san + "/" + std::to_string(m.clock_ms);
    if (m.eval.known) s += "/" + std::to_string(m.eval.value);
    notes_to(i + 1);
  }
  return s + " " + (g.result.empty() ? "(none)" : g.result);
}

std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

TEST(PgnQuirks, EachIsReadBothWays) {
  const std::string without = " without a board and number (such as 1A. or 1b.)\n";
  const struct {
    const char* file;
    std::string tolerant;  // each game's summary, then each error
    std::string strict;    // the strict reading's errors; "" when it reads the file as the tolerant one does
  } cases[] = {
      {"variation.pgn", "[Event=x][Result=*] 1A.e4/60000 1a.e5/59000 *\n",
       "game 1, line 4, column 17: move (1A." + without},
      // A glyph stands between a move and its clock.
      {"nag.pgn", "[Event=x][Result=*] 1A.e4/60000 1a.e5/59000 *\n", "game 1, line 4, column 8: move $1" + without},
      {"semicolon_comment.pgn", "[Event=x][Result=*] 1A.e4/60000 1a.e5/59000 *\n",
       "game 1, line 4, column 17: move ;" + without},
      {"percent_line.pgn", "[Event=x][Result=*] 1A.e4/60000 1a.e5/59000 *\n",
       "game 1, line 1, column 1: move %" + without + "game 2, line 6, column 1: move %" + without},
      {"glued_number.pgn", "[Event=x][Result=*] 1A.e4/60000 1a.e5/59000 *\n",
       "game 1, line 4, column 1: move 1A.e4" + without},
      {"clk_command.pgn", "[Event=x][Result=*] 1A.e4/59900 1a.e5/58500/25 *\n", ""},
      {"clock_spacing.pgn", "[Event=x][Result=*] 1A.e4/59875 1a.e5/58250 *\n", ""},
      // The first comment that gives a clock gives the mover's.
      {"free_comment.pgn",
       "[Event=x][Result=*] 1A.e4/60000 {a free comment} 1a.e5/58000 {59.000 and a word} *\n", ""},
      // Partner talk with blanks around it, from a seat only; a clock may be
      // unreadable ("1:02" is cut at its first colon).
      {"partner_tell.pgn",
       "[Event=x][Result=*] {ptell WhiteA 60000 hi} 1A.e4/60000 {ptell BlackB 59500 go} 1a.e5/-1 "
       "{ptell WhiteB 1000 02: x} {ptell Nobody 1: y} *\n",
       ""},
      {"no_result.pgn",
       "[Event=x][Result=1-0] 1A.e4/60000 1a.e5/59000 (none)\n[Event=y][Result=*] 1B.d4/-1 *\n"
       "game 1, line 6, column 1: move text without a result\n",
       ""},
      // A comment after the last game makes no game of its own.
      {"trailing_comment.pgn", "[Event=x][Result=*] 1A.e4/60000 1a.e5/59000 *\n", ""},
      // Tags without a blank or with a tab; the first of two wins.
      {"tag_spacing.pgn", "[Event=x][Result=*][Event=y] 1A.e4/-1 *\n", ""},
  };
  std::set<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(QUARLO_TEST_DIR) + "/pgn/quirks"))
    files.insert(entry.path().filename());
  for (const auto& c : cases) {
    EXPECT_EQ(files.erase(c.file), 1u) << c.file << " is missing";
    const std::string text = quarlo_test::read_file(std::string(QUARLO_TEST_DIR) + "/pgn/quirks/" + c.file);
    std::string got[2], strict_errors;
    for (const PgnStrictness how : {PgnStrictness::tolerant, PgnStrictness::strict}) {
      std::vector<std::string> errors;
      const std::vector<PgnGame> games = read_pgn(text, errors, how);
      std::string& out = got[how == PgnStrictness::strict];
      for (const PgnGame& g : games) {
        out += summary(g) + "\n";
        for (const auto& [key, value] : g.tag_list) EXPECT_TRUE(g.tags.count(key)) << c.file;
        for (const auto& [key, value] : g.tags) {
          auto first = std::find_if(g.tag_list.begin(), g.tag_list.end(), [&](const auto& kv) { return kv.first == key; });
          EXPECT_TRUE(first != g.tag_list.end() && first->second == value) << c.file << ": " << key;
        }
      }
      out += joined(errors);
      if (how == PgnStrictness::strict) strict_errors = joined(errors);
    }
    EXPECT_EQ(got[0], c.tolerant) << c.file;
    if (c.strict.empty()) EXPECT_EQ(got[1], c.tolerant) << c.file;
    else EXPECT_EQ(strict_errors, c.strict) << c.file;
  }
  EXPECT_TRUE(files.empty()) << "a fixture without a case: " << *files.begin();
}

}  // namespace
