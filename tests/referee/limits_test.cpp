// Per-engine limits (time odds, time per move, depth, node rate, time
// margin, restarts), --each, and the JSON lines of --results.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>

#include "support/match_support.h"

using namespace quarlo::match;
using namespace quarlo::match::testing;

namespace {

// Plays short matches between four scripted engines under different limits and checks them from
// outside: the commands an engine received, the clocks and tags of the PGN, and the runner's
// output and exit status. Scripts and settings are indexed from 0, while received() and log()
// count engines from 1. In game 1 engines 1 and 2 are WhiteA and BlackB, engines 3 and 4 BlackA
// and WhiteB. The last test reads the results file with the small JSON reader defined here and
// matches its lines with the PGN by round.
size_t count_lines(const std::string& path, const std::string& line) {
  size_t n = 0;
  for (const std::string& l : lines_of(read_file(path))) n += l == line;
  return n;
}

// Engine 1 gives itself half the clock and an increment: every seat's
// control is in the PGN, and the clocks run by them.
TEST(Limits, TimeOddsShowInTheClocksOfThePgn) {
  // Engine 4 resigns on board B after 800 ms, which ends the game; the reply e7e5 comes about 200
  // ms after e2e4, early enough to be recorded first.
  FakeMatch m({"wait go\nsend move e2e4\n", IDLE, "wait e2e4\nsleep 200\nsend move e7e5\n",
               "wait go\nsleep 800\nsend resign\n"},
              true);
  // Minutes and seconds plus an increment in seconds: 0:30+1 appears as 30+1 in the tags, while
  // the match's --tc 1 is one minute, 60+0.
  m.settings[0] = {"tc=0:30+1"};
  RunResult r = m.run(v({"--games", "2", "--tc", "1"}));
  ASSERT_EQ(r.status, 0) << r.output;
  const std::vector<PgnGame> games = m.pgn();
  ASSERT_EQ(games.size(), 2u);
  const PgnGame& g = games[0];
  EXPECT_EQ(g.tags.at("TimeControl"), "60+0");
  EXPECT_EQ(g.tags.at("WhiteATimeControl"), "30+1");
  EXPECT_EQ(g.tags.at("BlackATimeControl"), "60+0");
  EXPECT_EQ(g.tags.at("WhiteBTimeControl"), "60+0");
  EXPECT_EQ(g.tags.at("BlackBTimeControl"), "60+0");
  // In game 2 engine 1 sits as BlackA.
  EXPECT_EQ(games[1].tags.at("BlackATimeControl"), "30+1");
  EXPECT_EQ(games[1].tags.at("WhiteATimeControl"), "60+0");
  ASSERT_GE(g.moves.size(), 2u);
  EXPECT_GT(g.moves[0].clock_ms, 30000);  // 30 s less a moment, plus the increment
  EXPECT_LE(g.moves[0].clock_ms, 31000);
  // BlackA has no increment and sleeps 200 ms, so about 59800 ms should remain; the lower bound
  // leaves some 800 ms for a slow machine.
  EXPECT_GT(g.moves[1].clock_ms, 59000);
  EXPECT_LE(g.moves[1].clock_ms, 60000);
  EXPECT_EQ(m.received(1, "level"), v({"level 0 0:30 1"}));
  // The time command counts hundredths of a second, so 30 s is 3000.
  EXPECT_EQ(m.received(1, "time").front(), "time 3000");
  EXPECT_EQ(m.received(3, "level"), v({"level 0 1 0"}));
  RunResult check = run_program({MATCH_BINARY, "--check-pgn", m.tmp / "match.pgn"}, m.tmp.path());
  EXPECT_EQ(check.status, 0) << check.output;
  // Before the first move each clock stands at its seat's own control.
  RunResult start = run_program({MATCH_BINARY, "--replay", m.tmp / "match.pgn", "1", "0"}, m.tmp.path());
  EXPECT_NE(start.output.find("WhiteA 30.000\nBlackA 60.000\n"), std::string::npos) << start.output;
}

TEST(Limits, TimePerMoveDepthAndNodeRateAreSent) {
  // Engine 3's script sends its own feature line with nps=1; it is also the engine given a node
  // rate below.
  FakeMatch m({"wait go\nsend move e2e4\n", IDLE, "feature ping=1 nps=1 variants=\"bughouse\" done=1\nwait e2e4\nsend resign\n",
               IDLE},
              true);
  m.settings[0] = {"st=2"};
  m.settings[1] = {"depth=3"};
  m.settings[2] = {"nps=5000"};
  RunResult r = m.run(v({"--games", "2", "--tc", "1", "--each", "depth=7"}));
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(m.received(1, "st "), v({"st 2"}));
  // A fixed time per move replaces the clock control, so st comes without any level line.
  EXPECT_TRUE(m.received(1, "level").empty());
  EXPECT_TRUE(m.received(1, "sd ").empty());     // its fixed time leaves out the depth of --each
  EXPECT_EQ(m.received(2, "sd "), v({"sd 3"}));  // its own depth wins over --each
  EXPECT_EQ(m.received(3, "sd "), v({"sd 7"}));
  EXPECT_EQ(m.received(3, "nps "), v({"nps 5000"}));
  EXPECT_TRUE(m.received(2, "nps").empty());
  const PgnGame g = m.pgn().at(0);
  EXPECT_EQ(g.tags.at("WhiteATimeControl"), "2/move");
  ASSERT_FALSE(g.moves.empty());
  // The move starts from a budget of 2 s with no increment, so what is left cannot exceed 2000 ms.
  EXPECT_LE(g.moves[0].clock_ms, 2000);
}

// A fixed second per move and a move after 1.4 s: a margin of 1 s saves
// the flag, none lets it fall.
TEST(Limits, TimeMarginDecidesAFlag) {
  for (const char* margin : {"timemargin=1000", "timemargin=0"}) {
    // The move comes 400 ms past its one second. With the margin it counts, and engine 4's
    // resignation at about 2000 ms decides; without it the flag falls before either happens.
    FakeMatch m({"wait go\nsleep 1400\nsend move e2e4\n", IDLE, "wait e2e4\nsend move e7e5\n",
                 "wait go\nsleep 2000\nsend resign\n"},
                true);
    m.settings[0] = {"st=1", margin};
    RunResult r = m.run(v({"--games", "2", "--tc", "1"}));
    ASSERT_EQ(r.status, 0) << r.output;
    const bool saved = std::string(margin) == "timemargin=1000";
    const char* want = saved ? "1-0, team 1 (WhiteA+BlackB) wins: WhiteB resigns"
                             : "0-1, team 2 (BlackA+WhiteB) wins: WhiteA lost on time";
    EXPECT_NE(r.output.find(want), std::string::npos) << margin << "\n" << r.output;
    // When the flag falls the late e2e4 is not recorded, so the game has no moves at all.
    EXPECT_EQ(m.pgn().at(0).moves.empty(), !saved) << margin;
  }
}

TEST(Limits, RestartOnStartsAProcessForEveryGame) {
  FakeMatch m({"random 71 0\n", "random 72 0\n", "random 73 0\n", "random 74 0\n"});
  m.settings[1] = {"restart=off"};
  RunResult r = m.run(v({"--games", "4", "--tc", "1", "--max-moves", "4", "--each", "restart=on"}));
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(m.pgn().size(), 4u);
  // An engine gets protover once when its process starts, so the number of these lines in its log
  // is the number of processes: 4 for four games with restarts, 1 without.
  EXPECT_EQ(count_lines(m.log(1), "protover 2"), 4u);
  EXPECT_EQ(count_lines(m.log(2), "protover 2"), 1u);  // its own setting wins
  EXPECT_EQ(count_lines(m.log(3), "protover 2"), 4u);
  EXPECT_EQ(count_lines(m.log(4), "protover 2"), 4u);
}

// A small reader of JSON, enough to check every line of --results.
struct Json {
  // Null is the default kind, so a value never filled in and a JSON null look the same.
  enum Kind { null, boolean, number, string, array, object } kind = null;
  double num = 0;
  std::string str;
  std::vector<Json> items;
  std::map<std::string, Json> fields;
  // A missing key yields a shared null value instead of inserting or throwing. Chained lookups
  // such as j["players"][seat] therefore stay valid, and an absent field shows up as an empty
  // string or 0 in the comparison that follows.
  const Json& operator[](const std::string& k) const {
    static const Json none;
    auto it = fields.find(k);
    return it == fields.end() ? none : it->second;
  }
};

// Recursive descent over one line, with i_ as the cursor that all the methods advance. The text is
// held by reference and must outlive the reader. Reading t_[i_] at the very end gives the null
// character, which matches no expected mark, so cut-off input fails without a separate length
// check at each mark.
class JsonReader {
 public:
  explicit JsonReader(const std::string& t) : t_(t) {}
  // One value must fill the whole line: after it only spaces and tabs may remain.
  bool read(Json& out) {
    if (!value(out)) return false;
    skip();
    return i_ == t_.size();
  }

 private:
  void skip() {
    while (i_ < t_.size() && (t_[i_] == ' ' || t_[i_] == '\t')) ++i_;
  }
  // The cursor moves only on a match, so a caller can try one word after another from the same
  // place.
  bool literal(const char* w) {
    const size_t n = std::strlen(w);
    if (t_.compare(i_, n, w) != 0) return false;
    i_ += n;
    return true;
  }
  // Appends to s and leaves the cursor just past the closing quote.
  bool text(std::string& s) {
    if (t_[i_] != '"') return false;
    for (++i_; i_ < t_.size(); ++i_) {
      const char c = t_[i_];
      if (c == '"') {
        ++i_;
        return true;
      }
      // The cast keeps UTF-8 bytes from 0x80 up from turning negative and being refused as control
      // characters.
      if (static_cast<unsigned char>(c) < 32) return false;
      if (c != '\\') {
        s += c;
        continue;
      }
      if (++i_ >= t_.size()) return false;
      const char e = t_[i_];
      if (e == 'u') {
        // The cursor is on the u, so the four digits are at i_ + 1 to i_ + 4 and the last must lie
        // inside the text.
        if (i_ + 4 >= t_.size()) return false;
        s += static_cast<char>(std::stoi(t_.substr(i_ + 1, 4), nullptr, 16));
        i_ += 4;
      } else if (std::strchr("\"\\/bfnrt", e)) {
        s += e == 'n' ? '\n' : e == 't' ? '\t' : e;
      } else {
        return false;
      }
    }
    return false;
  }
  // The first character picks the kind, and objects and arrays call back into this method for
  // their members. On failure v may be partly filled.
  bool value(Json& v) {
    skip();
    if (i_ >= t_.size()) return false;
    const char c = t_[i_];
    if (c == '{') {
      v.kind = Json::object;
      ++i_;
      skip();
      if (t_[i_] == '}') return ++i_, true;
      for (;;) {
        skip();
        std::string key;
        if (!text(key)) return false;
        skip();
        // The || makes the cursor step over the colon before the member's value is read.
        if (t_[i_++] != ':' || !value(v.fields[key])) return false;
        skip();
        if (t_[i_] == ',') {
          ++i_;
          // A key must follow the comma, so {"a":1,} fails at the closing brace.
          continue;
        }
        return t_[i_++] == '}';
      }
    }
    if (c == '[') {
      v.kind = Json::array;
      ++i_;
      skip();
      if (t_[i_] == ']') return ++i_, true;
      for (;;) {
        // The reference to the new item stays valid during the call, because nested values grow
        // the item's own list and not this one.
        if (!value(v.items.emplace_back())) return false;
        skip();
        if (t_[i_] == ',') {
          ++i_;
          continue;
        }
        return t_[i_++] == ']';
      }
    }
    if (c == '"') return v.kind = Json::string, text(v.str);
    // The kind is already null, so nothing needs setting.
    if (literal("null")) return true;
    if (literal("true")) return v.kind = Json::boolean, v.num = 1, true;
    if (literal("false")) return v.kind = Json::boolean, true;
    char* end = nullptr;
    v.num = std::strtod(t_.c_str() + i_, &end);
    // strtod leaves end at the start when it finds no number, which also refuses any stray
    // character that begins no other kind.
    if (end == t_.c_str() + i_) return false;
    v.kind = Json::number;
    i_ = static_cast<size_t>(end - t_.c_str());
    return true;
  }
  const std::string& t_;
  size_t i_ = 0;
};

TEST(Limits, ResultsAreJsonLinesThatAgreeWithThePgn) {
  FakeMatch m({"random 81 5\n", "random 82 5\n", "random 83 5\n", "random 84 5\n"});
  const std::vector<std::string> args = {"--games", "6", "--concurrency", "2", "--tc", "1", "--max-moves", "12",
                                         "--seed", "9", "--sprt", "elo0=-500", "elo1=500", "--results", m.tmp / "r.jsonl"};
  RunResult r = m.run(args);
  ASSERT_EQ(r.status, 0) << r.output;
  std::map<std::string, const PgnGame*> by_round;
  const std::vector<PgnGame> games = m.pgn();
  // The pointers refer into games, which is constant and outlives the map.
  for (const PgnGame& g : games) by_round[g.tags.at("Round")] = &g;
  size_t game_lines = 0, pair_lines = 0;
  Json last_pair;
  for (const std::string& line : lines_of(read_file(m.tmp / "r.jsonl"))) {
    Json j;
    ASSERT_TRUE(JsonReader(line).read(j)) << line;
    ASSERT_EQ(j.kind, Json::object) << line;
    if (j["type"].str == "game") {
      ++game_lines;
      ASSERT_TRUE(by_round.count(j["round"].str)) << line;
      // Two games run at once, so a line is matched to its game by round and not by its position
      // in the file.
      const PgnGame& g = *by_round[j["round"].str];
      EXPECT_EQ(j["result"].str, g.tags.at("Result")) << line;
      EXPECT_EQ(j["termination"].str, g.tags.at("Termination")) << line;
      int plies[2] = {0, 0};
      // The board number is the index: 0 counts the plies of board A, 1 those of board B.
      for (const MoveRecord& mv : g.moves) ++plies[mv.board];
      ASSERT_EQ(j["plies"].items.size(), 2u);
      EXPECT_EQ(j["plies"].items[0].num, plies[0]) << line;
      EXPECT_EQ(j["plies"].items[1].num, plies[1]) << line;
      for (const char* seat : {"WhiteA", "BlackA", "WhiteB", "BlackB"}) {
        EXPECT_EQ(j["players"][seat].str, g.tags.at(seat)) << line;
        EXPECT_EQ(j["clocks_ms"][seat].kind, Json::number) << line;
        // One minute without increment: no clock can end above its start of 60000 ms.
        EXPECT_LE(j["clocks_ms"][seat].num, 60000) << line;
      }
      EXPECT_FALSE(j["reason"].str.empty()) << line;
    } else {
      ASSERT_EQ(j["type"].str, "pair") << line;
      ++pair_lines;
      // The count is cumulative: the first pair line says 1, the third 3.
      EXPECT_EQ(j["pairs"].num, static_cast<double>(pair_lines)) << line;
      EXPECT_EQ(j["bounds"].items.size(), 2u) << line;
      EXPECT_FALSE(j["sprt"].str.empty()) << line;
      last_pair = j;
    }
  }
  EXPECT_EQ(game_lines, games.size());
  // Six games make three pairs.
  EXPECT_EQ(pair_lines, 3u);
  // The last pair's counts are the match's.
  std::string penta = "pentanomial";
  // JSON numbers are held as double; without the cast to int a count of 2 would print as 2.000000
  // and miss the runner's text.
  for (const Json& n : last_pair["pentanomial"].items) penta += " " + std::to_string(static_cast<int>(n.num));
  EXPECT_NE(r.output.find("Pairs 3 of 3: engines 1+2 W-D-L " + std::to_string(static_cast<int>(last_pair["wdl"].items[0].num)) +
                          "-" + std::to_string(static_cast<int>(last_pair["wdl"].items[1].num)) + "-" +
                          std::to_string(static_cast<int>(last_pair["wdl"].items[2].num)) + ", " + penta),
            std::string::npos)
      << r.output;
  // Results of another match are not appended to.
  std::filesystem::remove(m.tmp / "match.pgn");
  std::filesystem::remove(m.tmp / "match.state");
  // With the PGN and the state file gone, the same arguments still name r.jsonl, and its earlier
  // lines alone must stop the match with status 1.
  RunResult again = m.run(args);
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.output.find((m.tmp / "r.jsonl") + " already holds results"), std::string::npos) << again.output;
}

}  // namespace
