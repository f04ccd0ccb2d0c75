// Tournaments of three teams whose results are known in advance: Ann never
// moves, Bob resigns 300 ms after every "go", Cy at once; the first to
// resign loses, so Ann beats everyone and Bob beats Cy.
#include <gtest/gtest.h>

#include <map>
#include <regex>

#include "tournament/state.h"
#include "support/match_support.h"
#include "report/browser.h"

using namespace quarlo::match;
using namespace quarlo::match::testing;

namespace {

// Gives each test its fake engines' scripts and the command line of a tournament among them. The
// tests put their results into tmp as well, so one Teams object has to serve all the runs that
// resume, merge or rebuild from earlier files.
class Teams {
 public:
  Teams() {
    write_file(tmp / "ann", "");
    write_file(tmp / "bob", "resign-on-go 1 300\n");
    write_file(tmp / "cy", "resign-on-go 1 0\n");
  }
  // --team NAME ENGINE ENGINE for each name, in order.
  std::vector<std::string> argv(const std::vector<std::string>& names, const std::vector<std::string>& extra) const {
    // These are defaults: extra is added at the end, and a switch given again there wins, as the
    // shard test relies on when it passes --games 6 after this 4.
    std::vector<std::string> a = {MATCH_BINARY, "--tc", "1", "--games", "4", "--seed", "12"};
    for (const std::string& n : names) {
      std::string script = n;
      // "Bob" becomes "bob", the file written by the constructor. The arithmetic needs a name that
      // starts with an ASCII capital.
      script[0] = static_cast<char>(script[0] - 'A' + 'a');
      const std::string engine = std::string(FAKE_ENGINE) + " " + (tmp / script);
      a.insert(a.end(), {"--team", n, engine, "name=" + n + "-a", engine, "name=" + n + "-b"});
    }
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
  }
  TempDir tmp;
};

// The cells of the page's table of that class, row by row (heading first).
std::vector<std::vector<std::string>> table_cells(const std::string& dom, const std::string& cls) {
  std::vector<std::vector<std::string>> rows;
  const size_t start = dom.find("<table class=\"" + cls + "\">");
  if (start == std::string::npos) return rows;
  const std::string t = dom.substr(start, dom.find("</table>", start) - start);
  // The lazy .*? ends each match at the nearest closing tag; a greedy one would swallow several
  // rows as one. A dot does not match a line break, so a row has to stand on one line of the page
  // to be found.
  static const std::regex row("<tr[^>]*>(.*?)</tr>"), cell("<t[dh][^>]*>(.*?)</t[dh]>");
  for (auto r = std::sregex_iterator(t.begin(), t.end(), row); r != std::sregex_iterator(); ++r) {
    // The iterators below point into this string, so it needs a name and must live as long as they
    // do; the same holds for t above.
    const std::string body = (*r)[1];
    std::vector<std::string> cells;
    for (auto c = std::sregex_iterator(body.begin(), body.end(), cell); c != std::sregex_iterator(); ++c)
      cells.push_back((*c)[1]);
    rows.push_back(cells);
  }
  return rows;
}

// The lines from the last one that begins with from, up to the end.
std::vector<std::string> last_block(const std::string& text, const std::string& from, size_t count) {
  const std::vector<std::string> lines = lines_of(text);
  // Searching from the end finds the final standings even if the same heading was printed earlier.
  // The test i-- > 0 stops after index 0 without the unsigned counter wrapping. At most count
  // lines come back, and none if no line matches.
  for (size_t i = lines.size(); i-- > 0;)
    if (lines[i].rfind(from, 0) == 0)
      return std::vector<std::string>(lines.begin() + static_cast<long>(i),
                                      lines.begin() + static_cast<long>(std::min(lines.size(), i + count)));
  return {};
}

// Three pairings of 4 games make 12 games in 6 pairs. The same standings are then expected from
// the program's output, the page written by the run, the page made from the PGN, and a resumed
// run.
TEST(Tournament, RoundRobinOfThreeTeams) {
  Teams t;
  const RunResult r = run_program(t.argv({"Ann", "Bob", "Cy"}, {"--pgn", t.tmp / "rr.pgn", "--dir", t.tmp / "e",
                                                                 "--html", t.tmp / "rr.html"}),
                                  t.tmp.path());
  ASSERT_EQ(r.status, 0) << r.output;
  // The five pentanomial numbers count pairs by the points scored in them, from 0 to 2 in halves,
  // so two pairs won outright are 0 0 0 0 2. Bob's ranking line joins his pairings: 2 pairs lost
  // to Ann and 2 won against Cy give 2 0 0 0 2 and 4.0 points of 8.
  const std::vector<std::string> standings = {
      "Pairing 1 (Ann vs Bob): Pairs 2 of 2: Ann W-D-L 4-0-0, pentanomial 0 0 0 0 2, Elo +inf (no interval), LOS 100.0%",
      "Pairing 2 (Ann vs Cy): Pairs 2 of 2: Ann W-D-L 4-0-0, pentanomial 0 0 0 0 2, Elo +inf (no interval), LOS 100.0%",
      "Pairing 3 (Bob vs Cy): Pairs 2 of 2: Bob W-D-L 4-0-0, pentanomial 0 0 0 0 2, Elo +inf (no interval), LOS 100.0%",
      "Cross table (points of the row team against the column team):",
      "          Ann     Bob     Cy",
      "  Ann     -       4.0/4   4.0/4",
      "  Bob     0.0/4   -       4.0/4",
      "  Cy      0.0/4   0.0/4   -",
      "Ranking (Elo against the field):",
      // Bob: two pairs lost, two won: a mean of 1/2 with a wide interval.
      "   1. Ann     8.0/8, pentanomial 0 0 0 0 4, Elo +inf (no interval), LOS 100.0%",
      "   2. Bob     4.0/8, pentanomial 2 0 0 0 2, Elo 0.0 (-798.3 to +798.3), LOS 50.0%",
      "   3. Cy      0.0/8, pentanomial 4 0 0 0 0, Elo -inf (no interval), LOS 0.0%",
  };
  EXPECT_EQ(last_block(r.output, "Pairing 1 (Ann vs Bob): Pairs", standings.size()), standings) << r.output;
  // Every pairing plays pair for pair the same openings, numbered in one
  // sequence that goes round the pairings.
  std::vector<std::string> errors;
  const std::vector<PgnGame> games = read_pgn(read_file(t.tmp / "rr.pgn"), errors);
  ASSERT_EQ(games.size(), 12u);
  // Round is PAIR.GAME, and pairs take the pairings in turn: 1 to 3 go to pairings 1 to 3, 4
  // begins again at pairing 1, and so 6.2 belongs to pairing 3. As the map keeps one entry for a
  // repeated key, its size of 12 shows that no round occurs twice.
  std::map<std::string, std::string> pairing_of_round;
  for (const PgnGame& g : games) pairing_of_round[g.tags.at("Round")] = g.tags.at("Pairing");
  ASSERT_EQ(pairing_of_round.size(), 12u);
  EXPECT_EQ(pairing_of_round["1.1"], "1: Ann vs Bob");
  EXPECT_EQ(pairing_of_round["2.2"], "2: Ann vs Cy");
  EXPECT_EQ(pairing_of_round["3.1"], "3: Bob vs Cy");
  EXPECT_EQ(pairing_of_round["6.2"], "3: Bob vs Cy");
  for (const PgnGame& g : games) {
    const bool second = g.tags.at("Round").back() == '2';
    // In "1: Ann vs Bob" the name starts at index 3 and the next space is at index 6, so 3
    // characters are taken. This needs a pairing number of one digit and a team name without
    // spaces.
    const std::string first_team = g.tags.at("Pairing").substr(3, g.tags.at("Pairing").find(' ', 3) - 3);
    // The pairing's first team sits as team 1 (WhiteA) in game 1 of a pair.
    EXPECT_EQ(g.tags.at(second ? "BlackA" : "WhiteA"), first_team + "-a") << g.tags.at("Round");
  }
  // The report shows the standings as tables, and the same tables when it
  // is made again from the PGN alone.
  const RunResult again_html = run_program({MATCH_BINARY, "--html", t.tmp / "back.html", "--from-pgn", t.tmp / "rr.pgn"},
                                           t.tmp.path());
  ASSERT_EQ(again_html.status, 0) << again_html.output;
  const std::vector<std::vector<std::string>> cross = {
      {"team", "Ann", "Bob", "Cy"},
      {"Ann", "-", "4.0/4", "4.0/4"},
      {"Bob", "0.0/4", "-", "4.0/4"},
      {"Cy", "0.0/4", "0.0/4", "-"},
  };
  const std::vector<std::vector<std::string>> ranking = {
      {"place", "team", "points", "pentanomial", "Elo against the field", "LOS"},
      {"1", "Ann", "8.0/8", "0 0 0 0 4", "+inf (no interval)", "100.0%"},
      {"2", "Bob", "4.0/8", "2 0 0 0 2", "0.0 (-798.3 to +798.3)", "50.0%"},
      {"3", "Cy", "0.0/8", "4 0 0 0 0", "-inf (no interval)", "0.0%"},
  };
  for (const char* page : {"rr.html", "back.html"}) {
    const std::string dom = quarlo::report::testing::dump_dom(t.tmp / page, "");
    EXPECT_EQ(table_cells(dom, "cross"), cross) << page;
    EXPECT_EQ(table_cells(dom, "ranking"), ranking) << page;
    const std::vector<std::vector<std::string>> endings = table_cells(dom, "endings");
    ASSERT_EQ(endings.size(), 2u) << page;
    EXPECT_EQ(endings[0], (std::vector<std::string>{"ending", "Ann won", "Bob won", "Cy won", "drawn", "no result"}));
    EXPECT_EQ(endings[1], (std::vector<std::string>{"resignation", "8", "4", "0", "0", "0"}));
    // Each game says its pairing.
    const std::vector<std::vector<std::string>> list = table_cells(dom, "games");
    // One heading row and 12 games. Row 6 is then the sixth game, round 3.2, which belongs to
    // pairing 3.
    ASSERT_EQ(list.size(), 13u) << page;
    EXPECT_EQ(list[0][1], "pairing");
    EXPECT_EQ(list[6][1], "3: Bob vs Cy") << page;
    // Each team with its two players.
    for (const char* player : {"Ann-a", "Ann-b", "Bob-a", "Bob-b", "Cy-a", "Cy-b"})
      EXPECT_NE(dom.find(std::string("<strong>") + player + "</strong>"), std::string::npos) << page << " " << player;
  }
  // The state keeps each pairing's counts; resuming plays nothing more.
  MatchState st;
  std::string error;
  // No switch names the state file: it lies beside the PGN under the same name, ending in .state.
  // Counts are kept from the view of a pairing's first team, which wins both pairs in all three,
  // so the same five numbers fit them all.
  ASSERT_TRUE(read_state(t.tmp / "rr.state", st, error)) << error;
  ASSERT_EQ(st.counts.size(), 3u);
  for (const Counts& c : st.counts) EXPECT_EQ(c.penta, (std::array<long long, 5>{0, 0, 0, 0, 2}));
  const RunResult again = run_program(
      t.argv({"Ann", "Bob", "Cy"}, {"--pgn", t.tmp / "rr.pgn", "--dir", t.tmp / "e", "--resume"}), t.tmp.path());
  ASSERT_EQ(again.status, 0) << again.output;
  EXPECT_NE(again.output.find("Resuming: 6 pairs counted"), std::string::npos) << again.output;
  EXPECT_EQ(last_block(again.output, "Pairing 1 (Ann vs Bob): Pairs", standings.size()), standings);
  // Other teams are another tournament.
  const RunResult other = run_program(
      t.argv({"Ann", "Cy", "Bob"}, {"--pgn", t.tmp / "rr.pgn", "--dir", t.tmp / "e", "--resume"}), t.tmp.path());
  // Engines are numbered two to a team, so swapping Bob and Cy puts a Cy engine where engine 3 was
  // Bob's. The team names are the same, but the recorded settings differ and the run must refuse
  // to resume.
  EXPECT_EQ(other.status, 1);
  EXPECT_NE(other.output.find("the setting engine3 was"), std::string::npos) << other.output;
}

TEST(Tournament, GauntletOfTheFirstTeam) {
  Teams t;
  const RunResult r = run_program(t.argv({"Bob", "Ann", "Cy"}, {"--tournament", "gauntlet", "--pgn", t.tmp / "g.pgn",
                                                                 "--dir", t.tmp / "e"}),
                                  t.tmp.path());
  ASSERT_EQ(r.status, 0) << r.output;
  // Ann and Cy never meet: their cells are blank, and Ann's row ends at her dash with no spaces
  // after it. Ann has 4.0 points from 4 games and Bob 4.0 from 8, so the ranking cannot come from
  // points alone.
  const std::vector<std::string> standings = {
      "Pairing 1 (Bob vs Ann): Pairs 2 of 2: Bob W-D-L 0-0-4, pentanomial 2 0 0 0 0, Elo -inf (no interval), LOS 0.0%",
      "Pairing 2 (Bob vs Cy): Pairs 2 of 2: Bob W-D-L 4-0-0, pentanomial 0 0 0 0 2, Elo +inf (no interval), LOS 100.0%",
      "Cross table (points of the row team against the column team):",
      "          Bob     Ann     Cy",
      "  Bob     -       0.0/4   4.0/4",
      "  Ann     4.0/4   -",
      "  Cy      0.0/4           -",
      "Ranking (Elo against the field):",
      "   1. Ann     4.0/4, pentanomial 0 0 0 0 2, Elo +inf (no interval), LOS 100.0%",
      "   2. Bob     4.0/8, pentanomial 2 0 0 0 2, Elo 0.0 (-798.3 to +798.3), LOS 50.0%",
      "   3. Cy      0.0/4, pentanomial 2 0 0 0 0, Elo -inf (no interval), LOS 0.0%",
  };
  EXPECT_EQ(last_block(r.output, "Pairing 1 (Bob vs Ann): Pairs", standings.size()), standings) << r.output;
  EXPECT_EQ(lines_starting(t.tmp / "g.pgn", "[Round ").size(), 8u);
}

// The round robin in three shards under GNU parallel, merged: the counts of
// the whole tournament, every pair played once.
TEST(Tournament, ShardsMergeIntoTheWholeTournament) {
  RunResult version = run_program({"parallel", "--version"}, "/");
  ASSERT_NE(version.output.find("GNU parallel"), std::string::npos)
      << "GNU parallel (Debian package parallel) is needed: run scripts/bootstrap";
  Teams t;
  const RunResult whole = run_program(
      t.argv({"Ann", "Bob", "Cy"}, {"--games", "6", "--pgn", t.tmp / "whole.pgn", "--dir", t.tmp / "w"}), t.tmp.path());
  ASSERT_EQ(whole.status, 0) << whole.output;
  // -q keeps words that hold spaces quoted, which the engine commands need, as each is a program
  // and its script in one word.
  std::vector<std::string> argv = {"parallel", "--will-cite", "-q", "-j3"};
  // parallel puts 0, 1 or 2 in place of each {}, so each shard has its own PGN file, engine
  // directory and, from the PGN's name, state file. Sharing them would let processes running at
  // once write over each other.
  const std::vector<std::string> shard =
      t.argv({"Ann", "Bob", "Cy"}, {"--games", "6", "--shard", "{}/3", "--pgn", t.tmp / "shard-{}.pgn", "--dir",
                                    t.tmp / "shard-{}"});
  argv.insert(argv.end(), shard.begin(), shard.end());
  for (const char* k : {":::", "0", "1", "2"}) argv.push_back(k);
  const RunResult r = run_program(argv, t.tmp.path());
  ASSERT_EQ(r.status, 0) << r.output;
  std::map<std::string, int> rounds;
  for (int k = 0; k < 3; ++k)
    for (const std::string& l : lines_starting(t.tmp / ("shard-" + std::to_string(k) + ".pgn"), "[Round "))
      ++rounds[l];
  EXPECT_EQ(rounds.size(), 18u);
  // 18 is 3 pairings times 6 games. A count above 1 would mean that two shards had played the same
  // game.
  for (const auto& [round, n] : rounds) EXPECT_EQ(n, 1) << round;
  const RunResult merged = run_program({MATCH_BINARY, "--merge", t.tmp / "shard-0.state", t.tmp / "shard-1.state",
                                        t.tmp / "shard-2.state"},
                                       t.tmp.path());
  ASSERT_EQ(merged.status, 0) << merged.output;
  EXPECT_NE(merged.output.find("Merged 3 states: 9 pairs counted of 9"), std::string::npos) << merged.output;
  const std::vector<std::string> want = last_block(whole.output, "Pairing 1 (Ann vs Bob): Pairs", 12);
  // Without this check two empty blocks would compare as equal, and the test would pass on no
  // standings at all.
  ASSERT_EQ(want.size(), 12u) << whole.output;
  EXPECT_EQ(last_block(merged.output, "Pairing 1 (Ann vs Bob): Pairs", 12), want) << merged.output;
}

// The engines of every team are checked before the first game.
TEST(Tournament, ASettingOfTheLastTeamIsCheckedBeforeTheFirstGame) {
  Teams t;
  std::vector<std::string> argv = t.argv({"Ann", "Bob", "Cy"}, {"--pgn", t.tmp / "n.pgn", "--dir", t.tmp / "e"});
  // The last four words are --pgn, --dir and their values, so four before the end is just after
  // Cy's second engine and its name. The offset has to change with the number of extra words.
  argv.insert(argv.end() - 4, "nps=100");  // a setting of Cy's second engine
  const RunResult r = run_program(argv, t.tmp.path());
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("engine 6 (" + std::string(FAKE_ENGINE) + " " + (t.tmp / "cy") +
                          "): nps=100 needs an engine that announces feature nps=1"),
            std::string::npos)
      << r.output;
  EXPECT_TRUE(lines_starting(t.tmp / "n.pgn", "[Round ").empty());
}

// The words a to f only fill the engines' places, and the message has to come from reading the
// command line. Settings belong to the engine before them, which is why st=0 after b is reported
// as team Ann, engine 2.
TEST(Tournament, RefusesWhatIsNoTournament) {
  Teams t;
  const struct {
    std::vector<std::string> argv;
    const char* error;
  } cases[] = {
      {{MATCH_BINARY, "--team", "Ann", "a", "b"}, "a tournament needs two teams or more (--team)"},
      {{MATCH_BINARY, "--team", "Ann", "a"}, "--team Ann needs two engines"},
      {{MATCH_BINARY, "--team", "Ann", "a", "b", "--team", "Ann", "c", "d"}, "--team Ann: a second team of that name"},
      {{MATCH_BINARY, "--team", "Ann", "a", "b", "--team", "Bob", "c", "d", "--engine", "e"},
       "--team and --engine do not mix"},
      {{MATCH_BINARY, "--tournament", "gauntlet"}, "--tournament needs its teams"},
      {{MATCH_BINARY, "--team", "Ann", "a", "b", "st=0", "--team", "Bob", "c", "d"},
       "team Ann, engine 2 (b): engine setting st=0: needs whole seconds from 1"},
      {{MATCH_BINARY, "--each", "restart=maybe"}, "--each: engine setting restart=maybe: restart is on or off"},
      {{MATCH_BINARY, "--tournament", "swiss"}, "--tournament is round-robin or gauntlet"},
      {{MATCH_BINARY, "--team", "A", "a", "b", "--team", "B", "c", "d", "--team", "C", "e", "f", "--sprt", "elo0=0",
        "elo1=5"},
       "--sprt needs two teams"},
  };
  for (const auto& c : cases) {
    const RunResult r = run_program(c.argv, t.tmp.path());
    EXPECT_EQ(r.status, 2) << c.error;
    EXPECT_NE(r.output.find(c.error), std::string::npos) << c.error << "\n" << r.output;
  }
}

}  // namespace
