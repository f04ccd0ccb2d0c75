// Bughouse PGN written by the runner reads back and replays; what breaks
// the order of the two boards' moves is found. Game records survive the
// workers' reports.
#include <gtest/gtest.h>

#include <algorithm>

#include "tournament/match.h"
#include "pgn/pgn.h"
#include "game/record_text.h"
#include "game/san.h"

using namespace quarlo;
using namespace quarlo::match;

namespace {

// Scratch list for sample_game, refilled before each move. Its entries and their indices hold only
// for the position loaded at that time.
Move legal[LEGAL_LIST_SIZE];

// Board, move: the drop on A needs the pawn that B's last capture sends.
const std::pair<int, const char*> MOVES[] = {
    {BOARD_A, "e4"}, {BOARD_B, "d4"}, {BOARD_A, "d5"}, {BOARD_B, "e5"}, {BOARD_B, "dxe5"}, {BOARD_A, "exd5"},
    {BOARD_A, "P@e6"}, {BOARD_B, "Qh4"}, {BOARD_A, "dxe6"}, {BOARD_B, "Nf3"}, {BOARD_A, "Bxe6"}, {BOARD_B, "Qxf2+"},
    {BOARD_B, "Kxf2"}, {BOARD_A, "P@d6"}, {BOARD_A, "Q@h4"},
};

// Plays MOVES on a real Bughouse, so that the SAN, the side and the move number of each record
// come from the board and cannot disagree with the position. Only the clocks are made up.
GameRecord sample_game() {
  GameRecord rec;
  // The pair counts from 0 and the PGN's round from 1: pair 2, game 1 is written as Round 3.1.
  rec.pair = 2;
  rec.game = 1;
  rec.date = "2024.01.02";
  rec.time = "10:11:12";
  rec.engine_of_seat = {1, 3, 4, 2};
  // The quotes have to be escaped inside a PGN tag, and the tab has to come through the record
  // text unchanged.
  rec.names = {"Quarlo \"A\"", "Other", "Third\tone", "Fourth"};
  rec.outcome = Outcome::team2;
  rec.ending = Ending::resignation;
  rec.reason = "WhiteB resigns {really}";
  rec.base_ms = 120000;
  rec.inc_ms = 2000;
  Bughouse bh;
  int64_t t = 0;
  for (const auto& [b, text] : MOVES) {
    bh.load(b);
    const int n = legal_moves(legal);
    int index = -1;
    EXPECT_EQ(parse_move(text, legal, n, &index), ParseResult::ok) << text;
    // A move that does not parse ends the game here, since legal[-1] must not be read.
    if (index < 0) break;
    // The SAN, the side and the move number all describe the position before the move, so they are
    // taken before play changes it.
    const std::string san = san_text(legal[index], legal, n);
    const int side = bh.side_to_move(b);
    // One time runs for both boards, 1234 ms a move, and each clock is 120000 less that time
    // whoever moves. The first three are 118766, 117532 and 116298, which the PGN shows as
    // seconds.
    t += 1234;
    // Plies 0 and 1 of a board give move number 1, plies 2 and 3 give 2.
    rec.moves.push_back({b, side, bh.plies(b) / 2 + 1, san, 120000 - t, t, {}});
    bh.play(b, legal[index]);
  }
  rec.plies = {bh.plies(BOARD_A), bh.plies(BOARD_B)};
  return rec;
}

TEST(Pgn, WrittenGameReadsBackAndReplays) {
  const GameRecord rec = sample_game();
  const std::string text = game_pgn(rec, "Test event");
  EXPECT_NE(text.find("[WhiteA \"Quarlo \\\"A\\\"\"]"), std::string::npos) << text;
  EXPECT_NE(text.find("[Result \"0-1\"]"), std::string::npos);
  // The letter after the number gives the board, and its case the side: 1A is White on board A, 1a
  // Black there. The boards' moves are interleaved in the order played.
  EXPECT_NE(text.find("1A. e4 {118.766} 1B. d4 {117.532} 1a. d5 {116.298}"), std::string::npos) << text;
  EXPECT_NE(text.find("Qxf2+"), std::string::npos);
  std::vector<std::string> errors;
  // The same text twice must read as two games, so games can be written one after another into a
  // file.
  const std::vector<PgnGame> games = read_pgn(text + text, errors);
  EXPECT_TRUE(errors.empty());
  ASSERT_EQ(games.size(), 2u);
  for (const PgnGame& g : games) {
    EXPECT_EQ(g.tags.at("BlackB"), "Fourth");
    EXPECT_EQ(g.tags.at("Round"), "3.1");
    EXPECT_EQ(g.result, "0-1");
    ASSERT_EQ(g.moves.size(), rec.moves.size());
    for (size_t i = 0; i < g.moves.size(); ++i) {
      EXPECT_EQ(g.moves[i].san, rec.moves[i].san);
      EXPECT_EQ(g.moves[i].board, rec.moves[i].board);
      EXPECT_EQ(g.moves[i].side, rec.moves[i].side);
      EXPECT_EQ(g.moves[i].clock_ms, rec.moves[i].clock_ms);
    }
    // An empty string from replay_game means that it found no fault.
    EXPECT_EQ(replay_game(g), "");
  }
}

// Partner tells stand at their place in the move order: before the first
// move, between moves, after the last one.
TEST(Pgn, PartnerTellsReadBackInPlace) {
  GameRecord rec = sample_game();
  // The first field is the number of moves made before the tell: 0 stands before the first move,
  // moves.size() after the last. Two tells share the place after move 3 and must keep their order.
  rec.tells = {{0, 1, 120000, "hi"}, {3, 3, 117532, "sit}now"}, {3, 0, 118766, "go"},
               {rec.moves.size(), 2, 1234, "good game"}};
  const std::string text = game_pgn(rec, "x");
  // A closing brace would end the PGN comment early, so it is written as a round bracket. It stays
  // one when read back, as tells[1] shows below.
  EXPECT_NE(text.find("{ptell BlackB 117.5: sit)now}"), std::string::npos) << text;
  std::vector<std::string> errors;
  const std::vector<PgnGame> games = read_pgn(text, errors);
  ASSERT_EQ(games.size(), 1u);
  EXPECT_TRUE(errors.empty());
  ASSERT_EQ(games[0].tells.size(), rec.tells.size());
  for (size_t i = 0; i < rec.tells.size(); ++i) {
    EXPECT_EQ(games[0].tells[i].after, rec.tells[i].after) << i;
    EXPECT_EQ(games[0].tells[i].seat, rec.tells[i].seat) << i;
    // Tells carry tenths of a second only, cut and not rounded: 118766 has to come back as 118.7,
    // since 118.8 would give 1188 here instead of 1187.
    EXPECT_EQ(games[0].tells[i].clock_ms / 100, rec.tells[i].clock_ms / 100) << i;
  }
  EXPECT_EQ(games[0].tells[1].text, "sit)now");
  // The clocks stay with their moves.
  for (size_t i = 0; i < rec.moves.size(); ++i) EXPECT_EQ(games[0].moves[i].clock_ms, rec.moves[i].clock_ms) << i;
  EXPECT_EQ(replay_game(games[0]), "");

  // Others' files: clocks without a blank, free comments, a comment that
  // only looks like a tell.
  const std::vector<PgnGame> other = read_pgn(
      "[Event \"x\"]\n[Result \"*\"]\n\n1A. e4{179.984} {ptell nobody 1: x} 1a. e5 {a comment} 1B. d4 {ptell WhiteB 170: ok} *\n",
      errors);
  ASSERT_EQ(other.size(), 1u);
  EXPECT_TRUE(errors.empty());
  ASSERT_EQ(other[0].moves.size(), 3u);
  EXPECT_EQ(other[0].moves[0].clock_ms, 179984);
  // A comment that holds no time leaves the clock at -1, for unknown.
  EXPECT_EQ(other[0].moves[1].clock_ms, -1);
  // "nobody" is not a seat, so only WhiteB's comment counts as a tell.
  ASSERT_EQ(other[0].tells.size(), 1u);
  EXPECT_EQ(other[0].tells[0].after, 3u);
  EXPECT_EQ(other[0].tells[0].text, "ok");
}

TEST(Pgn, ReplayFindsBrokenOrder) {
  std::vector<std::string> errors;
  // at(0) throws if no game was read, where an index would read past the end.
  PgnGame g = read_pgn(game_pgn(sample_game(), "x"), errors).at(0);
  struct Tamper {
    const char* name;
    void (*apply)(PgnGame&);
    const char* expect;
  };
  // The rotation turns dxe5, exd5, P@e6 into exd5, P@e6, dxe5. Each board's own order is
  // unchanged, so only a replay of both boards together can find the fault. moves[2] is Black's d5
  // on board A, with side 1 and number 1 before the change. In the last case the Result tag still
  // says 0-1.
  const Tamper cases[] = {
      // The drop comes before the capture on the other board that pays for it.
      {"drop before its capture",
       [](PgnGame& p) { std::rotate(p.moves.begin() + 4, p.moves.begin() + 5, p.moves.begin() + 7); }, "illegal"},
      {"a side moves twice", [](PgnGame& p) { p.moves[2].side = 0; }, "not that side's turn"},
      {"wrong move number", [](PgnGame& p) { p.moves[2].number = 5; }, "wrong move number"},
      {"result differs", [](PgnGame& p) { p.result = "1-0"; }, "differs"},
  };
  for (const Tamper& t : cases) {
    PgnGame copy = g;
    t.apply(copy);
    EXPECT_NE(replay_game(copy).find(t.expect), std::string::npos) << t.name << ": " << replay_game(copy);
  }
}

// The result against how the boards end: an unanswerable mate (Scholar's
// mate on A), a mate that a drop could block (Fool's mate on B), no mate.
TEST(Pgn, ReplayComparesTheResultWithTheBoards) {
  // Both mates are wins for the same team, WhiteA with BlackB, so 1-0 is the right result for
  // either.
  const std::string scholar = "1A. e4 1a. e5 2A. Bc4 2a. Nc6 3A. Qh5 3a. Nf6 4A. Qxf7# ";
  const std::string fool = "1B. f3 1b. e5 2B. g4 2b. Qh4# ";
  const struct {
    const char* name;
    std::string moves, result, termination;
    const char* error;  // "" for none
  } cases[] = {
      {"mate as claimed", scholar, "1-0", "checkmate", ""},
      {"mate, no termination", scholar, "1-0", "", ""},
      {"mate, wrong winner", scholar, "0-1", "checkmate", "Result 0-1 but BlackA is checkmated on board A (1-0)"},
      {"mate, a draw", scholar, "1/2-1/2", "", "Result 1/2-1/2 but BlackA is checkmated"},
      {"mate, no result", scholar, "*", "", "Result * but BlackA is checkmated"},
      {"mate, other termination", scholar, "1-0", "time", "Termination time but BlackA is checkmated"},
      {"blockable mate as claimed", fool, "1-0", "checkmate", ""},
      {"blockable mate, wrong winner", fool, "0-1", "checkmate", "Result 0-1 but WhiteB is checkmated on board B (1-0)"},
      // Where a dropped piece could block, the game may go on under the
      // server's rule: nothing to compare without the claim.
      {"blockable mate, game went on", fool, "0-1", "time", ""},
      {"no mate", "1A. e4 1a. e5 ", "1-0", "checkmate", "Termination checkmate but neither board ends in a mate"},
      {"no stalemate", "1A. e4 1a. e5 ", "1/2-1/2", "stalemate", "neither board ends in a stalemate"},
      {"no mate, a resignation", "1A. e4 1a. e5 ", "0-1", "resignation", ""},
  };
  for (const auto& c : cases) {
    std::string text = "[Event \"x\"]\n[Result \"" + c.result + "\"]\n";
    // Without a termination the tag is left out altogether, not written empty.
    if (!c.termination.empty()) text += "[Termination \"" + c.termination + "\"]\n";
    // The result after the moves is the same as in the tag, so a complaint can only come from
    // comparing it with the boards.
    text += "\n" + c.moves + c.result + "\n";
    std::vector<std::string> errors;
    const std::vector<PgnGame> games = read_pgn(text, errors);
    ASSERT_EQ(games.size(), 1u) << c.name;
    const std::string e = replay_game(games[0]);
    if (*c.error) EXPECT_NE(e.find(c.error), std::string::npos) << c.name << ": " << e;
    else EXPECT_EQ(e, "") << c.name;
  }
}

TEST(Pgn, ReadingReportsDamage) {
  std::vector<std::string> errors;
  const std::string good = game_pgn(sample_game(), "x");
  // The search runs from the end because the Result tag holds 0-1 as well. Only the closing result
  // is cut off; the game is still returned, along with the error.
  std::string cut = good.substr(0, good.rfind("0-1"));
  std::vector<PgnGame> games = read_pgn(cut, errors);
  EXPECT_EQ(games.size(), 1u);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("without a result"), std::string::npos);
  errors.clear();
  // The move has no number and letter before it, so the board it belongs to is unknown.
  games = read_pgn("[Event \"x\"]\n\ne4 1-0\n", errors);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("without a board"), std::string::npos);
}

TEST(Pgn, RecordsSurviveTheWorkersReports) {
  const GameRecord rec = sample_game();
  GameRecord back;
  ASSERT_TRUE(deserialize_record(serialize_record(rec), back));
  // Equal PGN texts compare everything the PGN shows at once; the lines after this check single
  // fields directly.
  EXPECT_EQ(game_pgn(back, "e"), game_pgn(rec, "e"));
  EXPECT_EQ(back.names[2], "Third\tone");
  EXPECT_EQ(back.engine_of_seat, rec.engine_of_seat);
  EXPECT_EQ(back.plies, rec.plies);
  EXPECT_EQ(back.moves.back().at_ms, rec.moves.back().at_ms);
  EXPECT_FALSE(deserialize_record("game\t1\n", back));
  // A report cut off in the middle has to be refused, not taken as a shorter game.
  EXPECT_FALSE(deserialize_record(serialize_record(rec).substr(0, 40), back));
}

}  // namespace
