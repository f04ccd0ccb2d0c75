// Switches that testers know from other runners: resign adjudication by
// the engines' scores, an engines file, the final positions, the Site tag,
// an engine's own working directory; and the one list of switches that
// --help, the manual page and doc/runner.md are made from.
#include <gtest/gtest.h>

#include "support/match_support.h"
#include "pgn/openings.h"
#include "util/json.h"

using namespace quarlo::match;
using namespace quarlo::match::testing;

namespace {

// WhiteA's script ends in a resignation, so a row expecting 0-1 means that the rule did not fire,
// and one expecting 1-0 means that the runner ended the game first.
struct ResignCase {
  const char* name;
  std::vector<std::string> resign;  // the words after --resign
  const char* white_scores[2];      // WhiteA's before e4 and Nf3 (BlackA says -600 and -700 before e5 and d6)
  const char* result;
  const char* termination;
  const char* comment;
};

// BlackA reports -600 and then -700. With score=500 both moves count, so movecount=2 is met and
// movecount=3 is not; with score=650 only the second counts. With twosided WhiteA must also report
// 500 or more, which 20 and 30 fail and 600 and 100003 meet.
TEST(Switches, ResignAdjudicatesWhenTheScoresAgreeForTheMoves) {
  const ResignCase cases[] = {
      {"the loser's own scores", {"movecount=2", "score=500"}, {"20", "30"}, "1-0", "adjudication",
       "{adjudication: BlackA scored itself at -500 or below for 2 moves}"},
      {"one move short", {"movecount=3", "score=500"}, {"20", "30"}, "0-1", "resignation", "{WhiteA resigns}"},
      {"twosided, the winner does not agree", {"movecount=2", "score=500", "twosided"}, {"20", "30"}, "0-1",
       "resignation", "{WhiteA resigns}"},
      {"twosided, a mate counts as agreeing", {"movecount=2", "score=500", "twosided"}, {"600", "100003"}, "1-0",
       "adjudication",
       "{adjudication: BlackA scored itself at -500 or below for 2 moves and WhiteA itself at +500 or above}"},
      {"score above the loss", {"movecount=2", "score=650"}, {"20", "30"}, "0-1", "resignation", "{WhiteA resigns}"},
  };
  for (const ResignCase& c : cases) {
    // Scripts go in by engine number: 1 is WhiteA, 3 is BlackA, and the two on the other board
    // stay idle. A score line is sent before its move so that it belongs to that move. WhiteA
    // waits for d7d6 before resigning, so both of BlackA's scores are in by then.
    FakeMatch m({std::string("wait go\nsend 3 ") + c.white_scores[0] + " 10 100 e4\nsend move e2e4\nwait e7e5\n" +
                     "send 3 " + c.white_scores[1] + " 10 100 Nf3\nsend move g1f3\nwait d7d6\nsend resign\n",
                 IDLE,
                 "wait e2e4\nsend 3 -600 10 100 e5\nsend move e7e5\nwait g1f3\nsend 3 -700 10 100 d6\nsend move d7d6\n",
                 IDLE},
                true);
    std::vector<std::string> args = {"--games", "1", "--tc", "1", "--resign"};
    args.insert(args.end(), c.resign.begin(), c.resign.end());
    const RunResult r = m.run(args);
    ASSERT_EQ(r.status, 0) << c.name << "\n" << r.output;
    const PgnGame g = m.pgn().at(0);
    EXPECT_EQ(g.tags.at("Result"), c.result) << c.name;
    EXPECT_EQ(g.tags.at("Termination"), c.termination) << c.name;
    EXPECT_NE(read_file(m.tmp / "match.pgn").find(c.comment), std::string::npos) << c.name;
  }
  // No engine is named on these command lines, so the expected text has to come from reading
  // --resign itself.
  const struct {
    std::vector<std::string> args;
    const char* says;
  } bad[] = {
      {{"--resign", "score=500"}, "--resign needs movecount=N and score=S"},
      {{"--resign", "movecount=0", "score=500"}, "--resign movecount=0: movecount needs 1 to 1000 moves"},
      {{"--resign", "movecount=3", "score=-5"}, "--resign score=-5: score needs centipawns from 1"},
      {{"--resign", "movecount=3", "score=5", "margin=2"}, "the settings are movecount=N, score=S and twosided"},
  };
  for (const auto& b : bad) {
    TempDir tmp;
    std::vector<std::string> argv = {MATCH_BINARY};
    argv.insert(argv.end(), b.args.begin(), b.args.end());
    const RunResult r = run_program(argv, tmp.path());
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_NE(r.output.find(b.says), std::string::npos) << r.output;
  }
}

// Engines 1 and 2 from the file, one of them given a setting of its own on
// the command line, which wins; engine 4 in a directory of its own.
TEST(Switches, EnginesFileNamesEnginesWithTheirSettings) {
  // Engine 1 announces a Hash option, so that the file's value of 64, inside the range 1 to 1024,
  // can be sent to it.
  FakeMatch m({"feature ping=1 option=\"Hash -spin 16 1 1024\" done=1\nwait go\nsend move e2e4\n", IDLE,
               "wait e2e4\nsend resign\n", IDLE},
              true);
  std::filesystem::create_directory(m.tmp / "alpha");
  std::filesystem::create_directory(m.tmp / "own");
  // The file takes the real commands out of m.engines, so it must be written before those entries
  // are replaced with conf=NAME below.
  write_file(m.tmp / "engines.json",
             "[\n"
             "  {\"name\": \"Alpha\", \"command\": \"" + m.engines[0] + "\", \"protocol\": \"xboard\",\n"
             "   \"workingDirectory\": \"" + (m.tmp / "alpha") + "\",\n"
             "   \"options\": [{\"name\": \"Hash\", \"value\": 64}], \"settings\": {\"tc\": \"0:30\"}},\n"
             "  {\"name\": \"Beta\", \"command\": \"" + m.engines[1] + "\", \"settings\": {\"depth\": 5}}\n"
             "]\n");
  m.engines[0] = "conf=Alpha";
  m.engines[1] = "conf=Beta";
  // These lists count from 0, while received() and log() count engines from 1: settings[1] belongs
  // to engine 2 and settings[3] to engine 4. The file gives Beta depth 5, so the single line sd 9
  // expected below shows that the command line's value replaced it and was not sent in addition.
  m.settings[1] = {"depth=9"};
  m.settings[3] = {"dir=" + (m.tmp / "own")};
  const RunResult r = m.run({"--games", "1", "--tc", "1", "--engines", m.tmp / "engines.json"});
  ASSERT_EQ(r.status, 0) << r.output;
  // An engine's received.log lands in the directory it runs in, so finding it under alpha shows
  // that workingDirectory was applied.
  const std::string alpha_log = m.tmp / "alpha/received.log";
  EXPECT_TRUE(has_line(alpha_log, "option Hash=64")) << read_file(alpha_log);
  // Alpha's own tc of 0:30 beats the --tc 1 given for the whole match.
  EXPECT_TRUE(has_line(alpha_log, "level 0 0:30 0"));
  EXPECT_EQ(m.received(2, "sd "), v({"sd 9"}));
  EXPECT_TRUE(std::filesystem::exists(m.tmp / "own/received.log"));
  EXPECT_FALSE(std::filesystem::exists(m.log(4)));
  const PgnGame g = m.pgn().at(0);
  EXPECT_EQ(g.tags.at("WhiteA"), "Alpha");
  EXPECT_EQ(g.tags.at("BlackB"), "Beta");

  const struct {
    const char* name;
    const char* file;  // "" for none
    std::vector<std::string> args;
    const char* says;
  } bad[] = {
      {"no such engine", "[{\"name\": \"A\", \"command\": \"x\"}]", {"--engine", "conf=Gamma"},
       "engine 1: FILE has no engine named Gamma"},
      {"no file", "", {"--engine", "conf=A"}, "engine 1: conf=A needs --engines FILE"},
      {"bad JSON", "[\n  {\"name\": \"A\",\n   \"command\" \"x\"}]", {"--engine", "conf=A"},
       "--engines FILE: line 3: ':' is expected after \"command\""},
      {"unknown field", "[{\"name\": \"A\", \"command\": \"x\", \"initStrings\": []}]", {"--engine", "conf=A"},
       "--engines FILE, line 1: engine A: unknown field \"initStrings\""},
      {"not xboard", "[{\"name\": \"A\", \"command\": \"x\", \"protocol\": \"uci\"}]", {"--engine", "conf=A"},
       "engine A: protocol uci: only xboard engines play here"},
      {"bad setting", "[{\"name\": \"A\", \"command\": \"x\", \"settings\": {\"st\": 2, \"tc\": \"1\"}}]",
       {"--engine", "conf=A"}, "engine A: tc=1+0 and st=2 cannot both hold"},
      {"twice", "[{\"name\": \"A\", \"command\": \"x\"},\n {\"name\": \"A\", \"command\": \"y\"}]",
       {"--engine", "conf=A"}, "--engines FILE, line 2: a second engine named A"},
  };
  for (const auto& b : bad) {
    TempDir tmp;
    std::vector<std::string> argv = {MATCH_BINARY};
    // An empty text stands for a run without --engines, not for an empty file.
    if (*b.file) {
      write_file(tmp / "e.json", b.file);
      argv.insert(argv.end(), {"--engines", tmp / "e.json"});
    }
    argv.insert(argv.end(), b.args.begin(), b.args.end());
    const RunResult r = run_program(argv, tmp.path());
    std::string says = b.says;
    // FILE becomes the real path only when there is a file. In the case without one the message
    // itself says --engines FILE, so the word has to stay. Replacing the first occurrence is
    // enough, as no expected text holds two.
    if (const size_t at = says.find("FILE"); at != std::string::npos && *b.file) says.replace(at, 4, tmp / "e.json");
    EXPECT_EQ(r.status, 2) << b.name << "\n" << r.output;
    EXPECT_NE(r.output.find(says), std::string::npos) << b.name << "\n" << r.output;
  }
}

// The engines file's reader: texts with every escape, and faults named by
// their line.
TEST(Switches, JsonReaderTakesEscapesAndNamesTheLineOfAFault) {
  quarlo::util::JsonValue doc;
  std::string error;
  // Besides the short escapes the text holds a two-byte character and a surrogate pair: d83d and
  // de00 together make one character, checked below as the UTF-8 bytes f0 9f 98 80.
  ASSERT_TRUE(quarlo::util::read_json("{\"a\": [1, -2.5e1, true, null],\n \"b\": \"q\\\"\\\\\\/\\n\\u00e9\\ud83d\\ude00\"}", doc, error))
      << error;
  ASSERT_EQ(doc.fields.size(), 2u);
  const quarlo::util::JsonValue& a = *doc.field("a");
  ASSERT_EQ(a.items.size(), 4u);
  EXPECT_EQ(a.items[1].number, -25);
  EXPECT_EQ(a.items[1].text, "-2.5e1");
  EXPECT_TRUE(a.items[2].boolean);
  EXPECT_EQ(a.items[3].type, quarlo::util::JsonValue::Type::null);
  EXPECT_EQ(doc.field("b")->text, "q\"\\/\n\xc3\xa9\xf0\x9f\x98\x80");
  EXPECT_EQ(doc.field("b")->line, 2);
  const struct {
    const char* text;
    const char* says;
  } bad[] = {
      {"[1,\n2,\n]", "line 3: unexpected ']'"},
      {"{\"a\" 1}", "line 1: ':' is expected after \"a\""},
      {"\"open", "a text without its closing quote"},
      {"\"a\nb\"", "a line break or control character inside a text"},
      {"\"\\x\"", "an unknown escape \\x"},
      {"\"\\u12zz\"", "a bad \\u escape"},
      {"\"\\u12", "a short \\u escape"},
      {"[1] 2", "text after the value"},
      {"1.2.3", "a bad number 1.2.3"},
      {"", "a value is missing"},
  };
  for (const auto& b : bad) {
    EXPECT_FALSE(quarlo::util::read_json(b.text, doc, error)) << b.text;
    EXPECT_NE(error.find(b.says), std::string::npos) << b.text << ": " << error;
  }
  // A hundred brackets opened and properly closed are valid JSON, so the reader can refuse them
  // only for their depth.
  EXPECT_FALSE(quarlo::util::read_json(std::string(100, '[') + std::string(100, ']'), doc, error));
  EXPECT_NE(error.find("nested too deeply"), std::string::npos) << error;
}

// A capture on board A puts a pawn into a hand on board B; the file reads
// back as openings.
TEST(Switches, EpdoutWritesBothBoardsOfEveryGameAndSiteNamesTheSite) {
  // White takes the d5 pawn on board A and it goes to the partner, who plays Black on board B, so
  // the hand there holds a lower-case p while that board is still at its start.
  FakeMatch m({"wait go\nsend move e2e4\nwait d7d5\nsend move e4d5\n", IDLE,
               "wait e2e4\nsend move d7d5\nwait e4d5\nsend resign\n", IDLE},
              true);
  const RunResult r = m.run({"--games", "1", "--tc", "1", "--epdout", m.tmp / "final.epd", "--site", "Lab 3"});
  ASSERT_EQ(r.status, 0) << r.output;
  const std::vector<std::string> lines = lines_of(read_file(m.tmp / "final.epd"));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0],
            "rnbqkbnr/ppp1pppp/8/3P4/8/8/PPPP1PPP/RNBQKBNR[] b KQkq - 0 2 | "
            "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[p] w KQkq - 0 1");
  EXPECT_EQ(m.pgn().at(0).tags.at("Site"), "Lab 3");
  OpeningFile back;
  std::string error;
  ASSERT_TRUE(load_openings(m.tmp / "final.epd", 8, back, error)) << error;
  EXPECT_EQ(back.openings.size(), 2u);
}

// doc/runner.md keeps the runner's switches between two marker lines, as
// --help-markdown prints them.
TEST(Switches, TheMarkdownListIsTheOneInTheDocumentation) {
  const std::string doc = std::string(QUARLO_SOURCE_DIR) + "/doc/runner.md";
  if (!std::filesystem::exists(doc)) GTEST_SKIP() << "no doc/runner.md in this tree";
  const std::string text = read_file(doc);
  // The begin marker includes its line break and the end marker has none, so the text between them
  // is whole lines and keeps the final line break that the program prints.
  const std::string begin = "<!-- switches:begin -->\n", end = "<!-- switches:end -->";
  const size_t b = text.find(begin), e = text.find(end);
  // Both markers must be found, in this order; otherwise the unsigned length e - b - begin.size()
  // below could wrap round.
  ASSERT_TRUE(b != std::string::npos && e != std::string::npos && b < e) << "the marker lines in " << doc;
  TempDir tmp;
  const RunResult r = run_program({MATCH_BINARY, "--help-markdown"}, tmp.path());
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(text.substr(b + begin.size(), e - b - begin.size()), r.output)
      << "write the output of bughouse-match --help-markdown between the markers";
}

}  // namespace
