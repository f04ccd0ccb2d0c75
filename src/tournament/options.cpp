// The command line of bughouse-match: one table of switches, from which the
// parser, --help, the manual page and the Markdown list are all made.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "tournament/match.h"
#include "engines/engines_file.h"
#include "engines/process.h"
#include "platform/files.h"

#include "util/text.h"
#include "web/address.h"

namespace quarlo::match {

namespace {

// Where the parser stands, and what it gathers beyond Options.
struct Parser {
  Parser(int c, char** v) : argc(c), argv(v) {}
  int argc;
  char** argv;
  // Each reader leaves i on the last word it took, because the loop in parse_options then steps on
  // by one. Left one further, the next switch would be skipped.
  int i = 0;  // the switch being read
  std::string error;
  // Also marks where the given engines end: finish fills the seats from this index on with the
  // default engine.
  int engines = 0;  // --engine given so far
  // Gathered here and merged only in finish, so --each works for engines named before it as well
  // as after it.
  EngineSpec each;  // --each
  // Options::kind has a value from the start, so only this tells whether --tournament was on the
  // command line.
  bool kind_given = false;

  const char* name() const { return argv[i]; }
  bool more() const { return i + 1 < argc; }
  // Needs more() to be true first.
  const char* peek() const { return argv[i + 1]; }
  // The switch's value; nullptr (with the message) when there is none.
  const char* value() {
    // The next word is taken as it stands, even an empty one or one that starts with two dashes;
    // word() refuses the empty one.
    if (!more()) {
      error = std::string(name()) + " needs a value";
      return nullptr;
    }
    return argv[++i];
  }
  // A value that must not be empty.
  const char* word() {
    // The name is kept before value() moves i, or the message would name the empty value instead
    // of the switch.
    const std::string n = name();
    const char* v = value();
    if (v && !*v) {
      error = n + " needs a value";
      return nullptr;
    }
    return v;
  }
  // Returns false so that a reader can set the message and give up in one statement.
  bool fail(const std::string& what) {
    error = what;
    return false;
  }
  // The KEY=VALUE words that follow.
  std::vector<std::string> settings() {
    // Stops at the first word that is not a setting and leaves it for the next reader, so a list
    // of settings needs no end mark. The list may be empty; a caller that needs one checks for
    // itself.
    std::vector<std::string> out;
    while (more() && looks_like_setting(peek())) out.push_back(argv[++i]);
    return out;
  }
  // An engine's command (or conf=NAME) and the settings after it; a bad
  // setting is named with whose it is (who, when given).
  bool engine(const char* command, EngineSpec& spec, const std::string& who) {
    // Only the name is kept here. The engine is looked up in finish, since --engines may come
    // later on the command line.
    if (std::strncmp(command, "conf=", 5) == 0) {
      spec.conf = command + 5;
      if (spec.conf.empty()) return fail((who.empty() ? std::string() : who + ": ") + "conf= needs an engine's name");
      // Messages show the command, so until the lookup it holds the whole "conf=NAME" word.
      spec.command = command;
    } else {
      spec.command = command;
      if (!split_command(command, spec.argv, error)) return false;
    }
    // A bad setting ends the reading at once; the message then tells whose it was, for example
    // "engine 2 (./foo): ..." in front of the reason.
    for (const std::string& w : settings())
      if (!add_engine_setting(w, spec, error)) {
        if (!who.empty()) error = who + " (" + spec.command + "): " + error;
        return false;
      }
    return true;
  }
};

// A null text counts as unreadable, so callers can pass a missing value straight on.
bool read_int(const char* text, long long lo, long long hi, long long& out) {
  return text && util::read_integer(text, lo, hi, out);
}

// Reads any decimal number in the range, not just times: read_sprt uses it for Elo values, which
// may be negative.
bool read_seconds(const char* text, double lo, double hi, double& out) {
  return text && util::read_decimal(text, lo, hi, out);
}

// A whole number from lo to hi, or the message bad.
bool number(Parser& p, long long lo, long long hi, const char* bad, long long& out) {
  const char* v = p.value();
  // value() has already set its own message for a missing word; bad is for one that is there but
  // does not fit.
  if (!v) return false;
  if (!read_int(v, lo, hi, out)) return p.fail(bad);
  return true;
}

// Decimal seconds from lo to hi, as milliseconds, or the message bad.
bool seconds(Parser& p, double lo, double hi, const char* bad, int64_t& ms) {
  const char* v = p.value();
  if (!v) return false;
  double s = 0;
  if (!read_seconds(v, lo, hi, s)) return p.fail(bad);
  // The cast drops what is below a millisecond: 0.0015 seconds become 1 ms.
  ms = static_cast<int64_t>(s * 1000);
  return true;
}

// Takes the five counts in either form, brings them into one text split by blanks, and checks that
// text once. So both forms meet the same limits and the same message.
bool read_stats(Parser& p, Options& o) {
  const char* v = p.value();
  if (!v) return false;
  // One word "0 2 6 2 0" (or "0,2,6,2,0"), or five words.
  std::string text = v;
  long long n = 0;
  // Without a blank or comma the first word is one count, and up to four more are joined to it: 0
  // 2 6 2 0 becomes "0 2 6 2 0". A word is looked at before it is taken, so a switch after too few
  // counts stays in place and the count below finds the gap.
  if (text.find_first_of(" ,") == std::string::npos)
    for (int k = 0; k < 4 && p.more() && read_int(p.peek(), 0, 1LL << 50, n); ++k)
      text += std::string(" ") + p.argv[++p.i];
  for (char& c : text)
    if (c == ',') c = ' ';
  const char* bad = "--stats needs five counts from 0 (LL LD DD+WL WD WW)";
  std::vector<long long> counts;
  size_t at = 0;
  // Jumps over any run of blanks, so "0, 2" gives two words and no empty one between them.
  while ((at = text.find_first_not_of(" \t", at)) != std::string::npos) {
    const size_t end = text.find_first_of(" \t", at);
    const std::string w = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (!read_int(w.c_str(), 0, 1LL << 50, n)) return p.fail(bad);
    counts.push_back(n);
    // After the last word this is npos; the search from there finds nothing and ends the loop.
    at = end;
  }
  if (counts.size() != 5) return p.fail(bad);
  // Kept in the order given, from both games lost to both games won, which is the order of penta.
  for (size_t k = 0; k < 5; ++k) o.stats_counts.penta[k] = counts[k];
  o.stats_only = true;
  return true;
}

// Fills the test from KEY=VALUE words in any order. Both Elo bounds have to be given, while alpha
// and beta keep their defaults when left out.
bool read_sprt(Parser& p, Options& o) {
  bool have0 = false, have1 = false;
  for (const std::string& w : p.settings()) {
    const size_t eq = w.find('=');
    const std::string key = w.substr(0, eq);
    double x = 0;
    // The wide range is meant for the Elo bounds and applies to all four values; alpha and beta
    // are narrowed further below.
    if (!read_seconds(w.c_str() + eq + 1, -2000, 2000, x)) return p.fail("--sprt " + w + ": the value must be a number");
    if (key == "elo0") o.sprt.elo0 = x, have0 = true;
    else if (key == "elo1") o.sprt.elo1 = x, have1 = true;
    else if (key == "alpha" || key == "beta") {
      // The ends are excluded: 0.05 passes, 0 and 0.5 do not.
      if (!(x > 0 && x < 0.5)) return p.fail("--sprt " + w + ": " + key + " must lie between 0 and 0.5");
      (key == "alpha" ? o.sprt.alpha : o.sprt.beta) = x;
    } else {
      return p.fail("--sprt " + w + ": the settings are elo0=, elo1=, alpha= and beta=");
    }
  }
  if (!have0 || !have1) return p.fail("--sprt needs elo0=A and elo1=B");
  // Equal bounds are refused as well, since the test needs two different hypotheses to choose
  // between.
  if (!(o.sprt.elo0 < o.sprt.elo1)) return p.fail("--sprt needs elo0 below elo1");
  o.sprt.on = true;
  return true;
}

// Walks the words itself instead of calling settings(), because "twosided" may stand without a
// value and would end that list early. The words may come in any order, and the last of a repeated
// one counts.
bool read_resign(Parser& p, Options& o) {
  ResignRule& r = o.settings.resign;
  bool have_count = false, have_score = false;
  for (;;) {
    if (!p.more()) break;
    const std::string w = p.peek();
    if (w == "twosided") {
      r.twosided = true;
      ++p.i;
      continue;
    }
    // Any other word ends the rule and is not consumed, so parse_options reads it as the next
    // switch.
    if (!looks_like_setting(w)) break;
    ++p.i;
    const size_t eq = w.find('=');
    const std::string key = w.substr(0, eq), val = w.substr(eq + 1);
    long long n = 0;
    if (key == "movecount") {
      if (!util::read_integer(val, 1, 1000, n)) return p.fail("--resign " + w + ": movecount needs 1 to 1000 moves");
      r.movecount = static_cast<int>(n);
      have_count = true;
    } else if (key == "score") {
      if (!util::read_integer(val, 1, 100000, n)) return p.fail("--resign " + w + ": score needs centipawns from 1");
      r.score_cp = static_cast<int>(n);
      have_score = true;
    } else if (key == "twosided") {
      if (val != "true" && val != "false") return p.fail("--resign " + w + ": twosided is true or false");
      r.twosided = val == "true";
    } else {
      return p.fail("--resign " + w + ": the settings are movecount=N, score=S and twosided");
    }
  }
  // Neither number is optional: a score without a number of moves, or the reverse, would leave
  // half a rule.
  if (!have_count || !have_score) return p.fail("--resign needs movecount=N and score=S");
  r.on = true;
  return true;
}

// Reads a name and two engines, each followed by its own settings. The team is added only when
// both engines have been read, so opt.teams holds no half team.
bool read_team(Parser& p, Options& o) {
  // Makes sure of two more words only. When the second engine is missing, the loop below says so
  // and can name the team.
  if (p.i + 2 >= p.argc) return p.fail("--team needs a name and two engines: --team NAME ENGINE_A ENGINE_B");
  TeamSpec team;
  team.name = p.argv[++p.i];
  // A name starting with two dashes is most likely the next switch. Quotes, tabs and line breaks
  // are refused because the name is printed inside single lines, such as the runner's list of
  // engines.
  if (team.name.empty() || team.name.rfind("--", 0) == 0 || team.name.find_first_of("\"\n\r\t") != std::string::npos)
    return p.fail("--team needs a name (a text without quotes) and two engines");
  for (const TeamSpec& t : o.teams)
    if (t.name == team.name) return p.fail("--team " + team.name + ": a second team of that name");
  // The settings after a command are taken with it, which is how the second engine is found: in "A
  // ./x depth=5 ./y", depth=5 goes to ./x and ./y is the next command.
  for (size_t k = 0; k < team.engines.size(); ++k) {
    if (!p.more() || std::strncmp(p.peek(), "--", 2) == 0)
      return p.fail("--team " + team.name + " needs two engines: --team NAME ENGINE_A ENGINE_B");
    const char* command = p.argv[++p.i];
    if (!p.engine(command, team.engines[k], "team " + team.name + ", engine " + std::to_string(k + 1))) return false;
  }
  o.teams.push_back(std::move(team));
  return true;
}

// One choice of a few words.
template <typename T>
bool choice(Parser& p, const char* bad, std::initializer_list<std::pair<const char*, T>> words, T& out) {
  // The word must match exactly, capitals included. On a mismatch out keeps the value it had.
  const char* v = p.value();
  if (!v) return false;
  for (const auto& [w, x] : words)
    if (std::strcmp(v, w) == 0) {
      out = x;
      return true;
    }
  return p.fail(bad);
}

using Read = bool (*)(Parser&, Options&);

struct Switch {
  const char* name;
  const char* alias;  // a second name, or nullptr
  const char* args;   // what follows it, as --help shows it ("" for none)
  const char* help;   // one paragraph
  // A plain function pointer, so the lambdas in the table can capture nothing and work through the
  // two arguments alone. It is called with p.i on the switch's own name, and returns false with
  // p.error set to end the parsing.
  Read read;
};

// The order of the rows is the order of the help in each format. Most rows simply assign, so a
// switch given twice keeps its last value; --engine, --team, --each and --merge add to what is
// there.
const Switch SWITCHES[] = {
    {"--engine", nullptr, "CMD [SETTING ...]",
     "an engine's command line (up to four times, engines 1 to 4; 1 and 2 are partners, 3 and 4 are partners); "
     "default: the quarlo program beside bughouse-match. Settings after it: name=TEXT, option.NAME=VALUE (an "
     "option the engine announces; quote a NAME with blanks), file=PATH (copied into its working directory before "
     "every start), dir=DIR (its working directory, in place of one of --dir), tc=BASE[+INC], st=SECONDS, depth=N, "
     "nps=N, timemargin=MS, restart=on. In place of CMD, conf=NAME takes the engine of that name from --engines",
     [](Parser& p, Options& o) {
       const char* v = p.value();
       if (!v) return false;
       // This also keeps the index below inside opt.engines, which has SEATS places.
       if (p.engines >= SEATS) return p.fail("at most four engines");
       if (!p.engine(v, o.engines[p.engines], "engine " + std::to_string(p.engines + 1))) return false;
       // Counted only after the engine was read, so a message about it can use the old count plus
       // one.
       ++p.engines;
       return true;
     }},
    {"--each", nullptr, "SETTING ...", "settings for every engine (an engine's own value wins)",
     [](Parser& p, Options&) {
       const std::vector<std::string> words = p.settings();
       if (words.empty()) return p.fail("--each needs settings (KEY=VALUE)");
       for (const std::string& w : words)
         if (!add_engine_setting(w, p.each, p.error)) return p.fail("--each: " + p.error);
       return true;
     }},
    {"--engines", nullptr, "FILE",
     "a JSON file of engines for conf=NAME: an array of objects with \"name\", \"command\" and optionally "
     "\"workingDirectory\", \"protocol\" (xboard), \"options\" (an array of {\"name\", \"value\"} or an object) "
     "and \"settings\" (an object of the settings above)",
     [](Parser& p, Options& o) {
       const char* v = p.word();
       if (!v) return false;
       o.engines_file = v;
       return true;
     }},
    {"--team", nullptr, "NAME CMD [SETTING ...] CMD [SETTING ...]",
     "a team of two partners (any number of times, in place of --engine)", read_team},
    {"--tournament", nullptr, "KIND",
     "round-robin (every team against every other, default) or gauntlet (the first team against every other)",
     [](Parser& p, Options& o) {
       // Noted before the word is read; finish refuses a kind without any --team.
       p.kind_given = true;
       return choice<TournamentKind>(p, "--tournament is round-robin or gauntlet",
                                     {{"round-robin", TournamentKind::round_robin}, {"gauntlet", TournamentKind::gauntlet}},
                                     o.kind);
     }},
    {"--games", nullptr, "N",
     "games to play (default 2), per pairing of teams, rounded up to pairs: each opening is played twice with the "
     "seats swapped",
     [](Parser& p, Options& o) {
       long long n = 0;
       if (!number(p, 1, 1000000, "--games needs a number from 1", n)) return false;
       // An odd number gets one more game: 5 becomes 6 and 6 stays. games_rounded lets the opening
       // line of the match say so.
       o.games = static_cast<int>(n + (n % 2));
       o.games_rounded = n % 2 != 0;
       return true;
     }},
    {"--tc", nullptr, "BASE[+INC]", "base time in minutes or M:SS, increment in seconds (default 2+0)",
     [](Parser& p, Options& o) {
       const char* v = p.value();
       if (!v) return false;
       // Sets base and increment together, both in milliseconds.
       if (!read_time_control(v, o.settings.base_ms, o.settings.inc_ms))
         return p.fail(std::string("bad time control ") + v + " (minutes or M:SS, then +increment in seconds)");
       return true;
     }},
    {"--seed", nullptr, "N", "seed of the runner's random choices (default: the time)",
     [](Parser& p, Options& o) {
       long long n = 0;
       // The upper limit keeps the number inside a signed 64-bit integer, so the cast below cannot
       // change it.
       if (!number(p, 0, 1LL << 62, "--seed needs a number", n)) return false;
       o.settings.seed = static_cast<uint64_t>(n);
       o.seed_given = true;
       return true;
     }},
    {"--openings", nullptr, "FILE",
     "openings: a bughouse PGN (its first plies on each board) or one \"FEN_A | FEN_B\" per line (hands in "
     "brackets)",
     [](Parser& p, Options& o) {
       const char* v = p.value();
       if (!v) return false;
       if (!*v) return p.fail("--openings needs a file");
       o.openings = v;
       return true;
     }},
    {"--opening-plies", nullptr, "N", "plies per board taken from a PGN's games (default 8)",
     [](Parser& p, Options& o) {
       long long n = 0;
       if (!number(p, 0, 1000, "--opening-plies needs 0 to 1000", n)) return false;
       o.opening_plies = static_cast<int>(n);
       return true;
     }},
    {"--opening-order", nullptr, "ORDER", "sequential (default) or random",
     [](Parser& p, Options& o) {
       return choice<bool>(p, "--opening-order is sequential or random", {{"sequential", false}, {"random", true}},
                           o.opening_random);
     }},
    {"--opening-start", nullptr, "K", "first opening, from 1 (default 1)",
     [](Parser& p, Options& o) {
       long long n = 0;
       // Only a rough limit; run_match compares the number with the openings the file really
       // holds.
       if (!number(p, 1, 100000000, "--opening-start needs a number from 1", n)) return false;
       o.opening_start = static_cast<int>(n);
       return true;
     }},
    {"--random-plies", nullptr, "N",
     "quiet random plies on each board after the opening (default 0), the same for both games of a pair",
     [](Parser& p, Options& o) {
       long long n = 0;
       if (!number(p, 0, 40, "--random-plies needs 0 to 40", n)) return false;
       o.settings.random_plies = static_cast<int>(n);
       return true;
     }},
    {"--concurrency", nullptr, "N", "games played at the same time (default 1)",
     [](Parser& p, Options& o) {
       long long n = 0;
       // run_match lowers this again when there are fewer games to play than slots.
       if (!number(p, 1, 64, "--concurrency needs 1 to 64", n)) return false;
       o.concurrency = static_cast<int>(n);
       return true;
     }},
    {"--ponder", nullptr, "", "let the engines ponder (default: \"easy\" is sent)",
     [](Parser&, Options& o) {
       o.settings.ponder = true;
       return true;
     }},
    {"--mate-rule", nullptr, "RULE",
     "engine: mate when the side in check has no legal move with its hand (default); server: a check that a drop "
     "could block is no mate",
     [](Parser& p, Options& o) {
       return choice<MateRule>(p, "--mate-rule is engine or server",
                               {{"engine", MateRule::engine}, {"server", MateRule::server}}, o.settings.mate_rule);
     }},
    {"--max-moves", nullptr, "N", "moves per board before a draw is adjudicated (default 200)",
     [](Parser& p, Options& o) {
       long long n = 0;
       if (!number(p, 1, 100000, "--max-moves needs a number from 1", n)) return false;
       o.settings.max_moves = static_cast<int>(n);
       return true;
     }},
    {"--resign", nullptr, "movecount=N score=S [twosided]",
     "a board's game is adjudicated lost when its two engines agree for N moves in a row: the loser's [%eval] at "
     "-S centipawns or below and, with twosided, the winner's at S or above (without, the loser's alone)",
     read_resign},
    {"--timeout", nullptr, "S",
     "seconds an engine on move may stay silent (default 30 plus a tenth of the base time plus twice the "
     "increment)",
     [](Parser& p, Options& o) {
       // Tells finish to leave the timeout alone instead of working one out from the time
       // controls.
       o.timeout_given = true;
       return seconds(p, 0.1, 86400, "--timeout needs seconds", o.settings.timeout_ms);
     }},
    {"--feature-timeout", nullptr, "S", "seconds to wait for an engine's features (default 5)",
     [](Parser& p, Options& o) { return seconds(p, 0, 3600, "--feature-timeout needs seconds", o.settings.feature_timeout_ms); }},
    {"--dir", nullptr, "DIR", "engines' working directories: DIR/slotK/engineN (default bughouse-match.d)",
     [](Parser& p, Options& o) {
       // When word() gives nullptr its message is set and the default directory stays; the
       // switches below that take a file or a text work in the same way.
       const char* v = p.word();
       if (v) o.dir = v;
       return v != nullptr;
     }},
    {"--pgn", nullptr, "FILE", "bughouse PGN of the games, appended (default match.pgn)",
     [](Parser& p, Options& o) {
       const char* v = p.word();
       if (v) o.pgn = v;
       return v != nullptr;
     }},
    {"--epdout", nullptr, "FILE",
     "the final positions, appended: a line per game with both boards' FENs (hands in brackets), \"FEN_A | FEN_B\"",
     [](Parser& p, Options& o) {
       const char* v = p.word();
       if (v) o.epdout = v;
       return v != nullptr;
     }},
    {"--log", nullptr, "FILE", "every line to and from the engines",
     [](Parser& p, Options& o) {
       const char* v = p.word();
       if (v) o.log = v;
       return v != nullptr;
     }},
    {"--ptells", nullptr, "MODE",
     "partner messages the PGN keeps: all, talk (default: all but clock reports such as \"time 1874\") or none; "
     "every message is relayed all the same",
     [](Parser& p, Options& o) {
       const char* v = p.value();
       if (!v) return false;
       if (!read_ptell_mode(v, o.settings.ptells)) return p.fail("--ptells is all, talk or none");
       return true;
     }},
    {"--event", nullptr, "TEXT", "Event tag of the PGN",
     [](Parser& p, Options& o) {
       const char* v = p.word();
       if (v) o.event = v;
       return v != nullptr;
     }},
    {"--site", nullptr, "TEXT", "Site tag of the PGN (default bughouse-match)",
     [](Parser& p, Options& o) {
       const char* v = p.word();
       if (v) o.site = v;
       return v != nullptr;
     }},
    {"--sprt", nullptr, "elo0=A elo1=B [alpha=0.05] [beta=0.05]",
     "sequential test on the pairs; stops the match when a bound is crossed (--games is then the maximum)",
     read_sprt},
    {"--resume", nullptr, "", "go on with the match whose state lies beside the PGN",
     [](Parser&, Options& o) {
       o.resume = true;
       return true;
     }},
    {"--shard", nullptr, "K/N",
     "play only the pairs whose number (from 0) is K modulo N; auto/N takes K from SLURM_ARRAY_TASK_ID minus "
     "SLURM_ARRAY_TASK_MIN, or from JOB_COMPLETION_INDEX",
     [](Parser& p, Options& o) {
       const char* v = p.value();
       // The environment is passed in as a function, from which the "auto" form gets its shard
       // number. A missing value stops at v, with the message from value().
       return v && parse_shard(v, o.shard, p.error, [](const char* name) { return std::getenv(name); });
     }},
    {"--merge", nullptr, "STATE ...", "add up the states of shards and print the statistics",
     [](Parser& p, Options& o) {
       while (p.more() && std::strncmp(p.peek(), "--", 2) != 0) o.merge.push_back(p.argv[++p.i]);
       // The names run up to the next word with two dashes, so further switches may follow them.
       if (o.merge.empty()) return p.fail("--merge needs state files");
       return true;
     }},
    {"--stats", nullptr, "\"N0 N1 N2 N3 N4\"",
     "print the statistics (and with --sprt the test) of pair counts LL, LD, DD+WL, WD, WW as the runner prints them",
     read_stats},
    {"--check-pgn", nullptr, "FILE",
     "read a bughouse PGN file back, replay its games and compare each result with how the boards end",
     [](Parser& p, Options& o) {
       const char* v = p.word();
       if (v) o.check_pgn = v;
       return v != nullptr;
     }},
    {"--results", nullptr, "FILE", "a JSON object per line for every game and every pair",
     [](Parser& p, Options& o) {
       const char* v = p.word();
       if (v) o.results = v;
       return v != nullptr;
     }},
    {"--html", nullptr, "FILE", "a match report to open in a browser, rewritten after every game",
     [](Parser& p, Options& o) {
       const char* v = p.word();
       if (v) o.html = v;
       return v != nullptr;
     }},
    {"--serve", nullptr, "[ADDR:]PORT",
     "show the games being played live on a page in the browser, read only, with the engines' scores and the "
     "score of the match, at http://ADDR:PORT/ (ADDR 127.0.0.1 unless given, [ADDR] for IPv6; port 0: a free "
     "one); the runner prints the address when it starts",
     [](Parser& p, Options& o) {
       const char* v = p.word();
       return v && web::read_address(v, "--serve", o.serve_host, o.serve_port, p.error);
     }},
    {"--from-pgn", nullptr, "PGN", "with --html: make the report from a bughouse PGN file instead",
     [](Parser& p, Options& o) {
       const char* v = p.word();
       if (v) o.from_pgn = v;
       return v != nullptr;
     }},
    {"--replay", nullptr, "PGN G P", "print game G of a PGN at ply P: both boards' FEN and the clocks",
     [](Parser& p, Options& o) {
       // The last of the three words is at i + 3, which must still be below argc. They are stored
       // as text here, so a bad game number or ply is not noticed yet.
       if (p.i + 3 >= p.argc) return p.fail("--replay needs a PGN file, a game number and a ply");
       o.replay = {p.argv[p.i + 1], p.argv[p.i + 2], p.argv[p.i + 3]};
       p.i += 3;
       return true;
     }},
    {"--check-engine", nullptr, "CMD [SETTING ...]", "run one engine through the bughouse side of the protocol",
     [](Parser& p, Options& o) {
       const char* v = p.value();
       if (!v) return false;
       // The empty name leaves a message about a bad setting without a prefix, as there is only
       // one engine to speak of.
       if (!p.engine(v, o.check_engine_spec, "")) return false;
       o.check_engine = true;
       return true;
     }},
    {"--help", "-h", "", "this text",
     [](Parser&, Options& o) {
       // Only noted: the rest of the line is still read and checked, and a later help switch
       // replaces this format.
       o.help = HelpFormat::text;
       return true;
     }},
    {"--help-markdown", nullptr, "", "this list in Markdown",
     [](Parser&, Options& o) {
       o.help = HelpFormat::markdown;
       return true;
     }},
    {"--help-man", nullptr, "", "this list as the manual page's options",
     [](Parser&, Options& o) {
       o.help = HelpFormat::man;
       return true;
     }},
    {"--version", nullptr, "", "print the version",
     [](Parser&, Options& o) {
       o.version = true;
       return true;
     }},
};

// The checks that need the whole command line.
bool finish(Parser& p, Options& opt) {
  if (!opt.from_pgn.empty() && opt.html.empty()) return p.fail("--from-pgn needs --html FILE");
  // Without --seed the seed is the clock's time, which would differ between shards started at
  // different moments.
  if (opt.shard.on && !opt.seed_given) return p.fail("--shard needs --seed: every shard must make the same random choices");
  // Up to here opt.teams holds nothing but --team entries. The two default teams are added further
  // down, so this test has to come before that.
  if (!opt.teams.empty()) {
    if (p.engines > 0) return p.fail("--team and --engine do not mix: give every engine inside its --team");
    if (opt.teams.size() < 2) return p.fail("a tournament needs two teams or more (--team)");
    opt.tournament = true;
    // Replaces the default kind, which stands for a plain match.
    if (!p.kind_given) opt.kind = TournamentKind::round_robin;
  } else if (p.kind_given) {
    return p.fail("--tournament needs its teams (--team NAME ENGINE_A ENGINE_B)");
  }
  // Without --team the match counts as two teams, which make one pairing. Three teams in a round
  // robin make three pairings and are refused.
  if (opt.sprt.on && make_pairings(static_cast<int>(std::max<size_t>(2, opt.teams.size())), opt.kind).size() > 1)
    return p.fail("--sprt needs two teams: a tournament of more has no one test to run");
  // Checked alone first, so that a clash within --each is blamed on it and not on the first engine
  // that receives it.
  if (!check_setting_pairs(p.each, p.error)) return p.fail("--each: " + p.error);
  // conf=NAME: the engine of that name in the engines file, under the
  // settings given after it.
  EnginesFile file;
  // The file is read at the first conf= that needs it and then kept, however many engines refer to
  // it. Without any conf= it is not opened.
  bool file_read = false;
  // Replaces a conf=NAME spec by the file's engine under the settings given on the command line. A
  // spec without conf passes unchanged, so it can be called on every engine and more than once.
  auto resolve = [&](EngineSpec& spec, const std::string& who) {
    if (spec.conf.empty()) return true;
    if (opt.engines_file.empty()) return p.fail(who + ": conf=" + spec.conf + " needs --engines FILE");
    if (!file_read && !read_engines_file(opt.engines_file, file, p.error)) return false;
    file_read = true;
    const EngineSpec* found = file.find(spec.conf);
    if (!found) return p.fail(who + ": " + opt.engines_file + " has no engine named " + spec.conf);
    // The given settings are set aside and the file's fill the gaps: depth=8 in the file and
    // depth=5 after conf=NAME give 5. The command must come from the file, because the given one
    // is just the word "conf=NAME".
    EngineSpec given = spec;
    spec = *found;
    apply_each(given, spec);  // the command line's settings win over the file's
    given.argv = spec.argv;
    given.command = spec.command;
    // Clearing the name marks the spec as done. The default teams copy engines that were already
    // looked up, and the loop over the teams calls resolve on them again.
    given.conf.clear();
    spec = given;
    return true;
  };
  // Engines not given are Quarlo, from beside this program.
  const std::string here = program_directory();
  // If the program's own directory is not known, the current one is tried.
  const std::string quarlo = (here.empty() ? "." : here) + "/quarlo";
  for (int i = 0; i < SEATS; ++i) {
    // With --team no --engine was given, so all four seats get the default here; they are
    // overwritten from the teams further down.
    if (i >= p.engines) {
      opt.engines[i] = EngineSpec{};
      opt.engines[i].argv = {quarlo};
      opt.engines[i].command = quarlo;
    } else if (!resolve(opt.engines[i], "engine " + std::to_string(i + 1))) {
      return false;
    }
  }
  if (!resolve(opt.check_engine_spec, "--check-engine")) return false;
  if (opt.check_engine) {
    EngineSpec& spec = opt.check_engine_spec;
    if (!check_setting_pairs(spec, p.error)) return p.fail("--check-engine (" + spec.command + "): " + p.error);
    // Engines run in working directories of their own, where a relative path would lead elsewhere.
    // A bare name has no directory to fix and stays as it is.
    if (spec.argv[0].find('/') != std::string::npos) spec.argv[0] = absolute_path(spec.argv[0]);
  }
  if (opt.teams.empty()) {
    // From here on a plain match is a match of two teams too, so the code that follows needs no
    // second case.
    opt.teams = {TeamSpec{"engines 1+2", {opt.engines[0], opt.engines[1]}},
                 TeamSpec{"engines 3+4", {opt.engines[2], opt.engines[3]}}};
  }
  // The order of steps sets which value wins: the engine's own, then the engines file's, then
  // --each. With depth=5, 8 and 10 in these places the engine gets 5, and without its own setting
  // 8.
  for (size_t t = 0; t < opt.teams.size(); ++t)
    for (size_t k = 0; k < 2; ++k) {
      EngineSpec& e = opt.teams[t].engines[k];
      // Numbers engines through the teams, from 1: the first engine of the second team, t = 1 and
      // k = 0, is engine 3.
      const std::string who = opt.tournament ? "team " + opt.teams[t].name + ", engine " + std::to_string(k + 1)
                                             : "engine " + std::to_string(2 * t + k + 1);
      if (!resolve(e, who)) return false;
      apply_each(e, p.each);
      // Checked again after the merge, since two settings that cannot stand together may come one
      // from the engine and one from --each.
      if (!check_setting_pairs(e, p.error)) return p.fail(who + " (" + e.command + "): " + p.error);
      if (e.argv[0].find('/') != std::string::npos) e.argv[0] = absolute_path(e.argv[0]);
    }
  // Copies the finished specs back, so that opt.engines agrees with the teams: seat 3 is
  // teams[1].engines[1]. In a larger tournament these are the first two teams only.
  for (int i = 0; i < SEATS; ++i) opt.engines[i] = opt.teams[static_cast<size_t>(i / 2)].engines[static_cast<size_t>(i % 2)];
  // One timeout serves all engines, so it has to suit the slowest: 30 seconds, a tenth of the base
  // time and twice the increment. For 2+0 that is 30000 + 12000 = 42000 ms.
  if (!opt.timeout_given) {
    // Well above the time per move of the slowest control: an engine with
    // its own longer control or a fixed time per move is not dropped.
    int64_t wait = 30000 + opt.settings.base_ms / 10 + 2 * opt.settings.inc_ms, margin = 0;
    for (const EngineSpec& e : all_engines(opt)) {
      if (e.tc) wait = std::max(wait, 30000 + e.tc->base_ms / 10 + 2 * e.tc->inc_ms);
      // A fixed time per move counts twice: st=20 gives 30000 + 40000 = 70000 ms.
      if (e.st) wait = std::max<int64_t>(wait, 30000 + 2000LL * *e.st);
      margin = std::max(margin, e.timemargin_ms.value_or(0));
    }
    // The largest time margin of any engine is added on top, even if another engine set the
    // longest wait.
    opt.settings.timeout_ms = wait + margin;
  }
  return true;
}

// Text wrapped to width, every line after the first indented by indent.
std::string wrap(const std::string& text, size_t first, size_t indent, size_t width) {
  std::string out, line;
  // The first line begins at column first, so it has less room. Both first and indent must be
  // below width, as these are unsigned and would wrap round.
  size_t room = width - first;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    const std::string w = text.substr(at, end - at);
    at = end + 1;
    // The extra 1 is the blank before the word. A word longer than the room is not split: it gets
    // a line of its own and sticks out.
    if (!line.empty() && line.size() + 1 + w.size() > room) {
      out += line + "\n" + std::string(indent, ' ');
      line.clear();
      room = width - indent;
    }
    line += (line.empty() ? "" : " ") + w;
  }
  // The last line has not been added to out yet; an empty text gives just the line break.
  return out + line + "\n";
}

// In roff a backslash starts an escape and a bare dash may be set as a hyphen, so a switch copied
// from the manual page would not work. Each character is replaced once, in a single pass, so the
// backslashes added here are not escaped again.
std::string roff(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') out += "\\e";
    else if (c == '-') out += "\\-";
    else out += c;
  }
  return out;
}

}  // namespace

// Reads the switches one by one, then runs the checks that need them all. On false, opt may be
// partly filled and should not be used.
bool parse_options(int argc, char** argv, Options& opt, std::string& error) {
  Parser p(argc, argv);
  // Set before the loop so that --seed replaces it; seed_given remembers which of the two it was.
  opt.settings.seed = static_cast<uint64_t>(std::time(nullptr));
  for (p.i = 1; p.i < argc; ++p.i) {
    const Switch* sw = nullptr;
    // Runs through the whole table without a break; no name or alias occurs twice, so at most one
    // row matches.
    for (const Switch& s : SWITCHES)
      if (std::strcmp(argv[p.i], s.name) == 0 || (s.alias && std::strcmp(argv[p.i], s.alias) == 0)) sw = &s;
    if (!sw) p.error = std::string("unknown option ") + argv[p.i];
    // An unknown switch stops here with the message from the line above, before sw is followed.
    if (!sw || !sw->read(p, opt)) {
      error = p.error;
      return false;
    }
  }
  if (!finish(p, opt)) {
    error = p.error;
    return false;
  }
  return true;
}

// Makes the chosen format from the same table the parser reads, so a switch added there shows up
// in the help without further work.
std::string usage_text(HelpFormat format) {
  constexpr size_t COLUMN = 23, WIDTH = 79;
  std::string out;
  if (format == HelpFormat::text) out = "usage: bughouse-match [options]\n";
  for (const Switch& s : SWITCHES) {
    const std::string head = std::string(s.name) + (*s.args ? std::string(" ") + s.args : "");
    switch (format) {
      case HelpFormat::text:
        // Two blanks go before the switch and at least one after it, so up to 20 characters fit
        // beside the help text. "--tc BASE[+INC]" has 15 and is padded with 6 blanks to column 23;
        // one with 21 gets its own line.
        if (head.size() + 3 > COLUMN) out += "  " + head + "\n" + std::string(COLUMN, ' ');
        else out += "  " + head + std::string(COLUMN - 2 - head.size(), ' ');
        out += wrap(s.help, COLUMN, COLUMN, WIDTH);
        break;
      case HelpFormat::markdown:
        out += "- `" + head + "`" + (s.alias ? std::string(" (`") + s.alias + "`)" : "") + ": " + s.help + "\n";
        break;
      case HelpFormat::man:
        // .TP takes the next line as the tag and the text after it as the indented paragraph, so
        // the line break between the two is needed.
        out += ".TP\n\\fB" + roff(s.name) + "\\fR" + (*s.args ? " \\fI" + roff(s.args) + "\\fR" : "") +
               (s.alias ? std::string(", \\fB") + roff(s.alias) + "\\fR" : "") + "\n" + roff(s.help) + "\n";
        break;
      // Adds nothing, so the result is an empty text.
      case HelpFormat::none:
        break;
    }
  }
  return out;
}

// Two engines per team, in the order of the teams: engine i, from 0, belongs to team i / 2, and
// others rely on that. The teams must be filled in, which parse_options does even for a plain
// match.
std::vector<EngineSpec> all_engines(const Options& opt) {
  std::vector<EngineSpec> out;
  for (const TeamSpec& t : opt.teams) out.insert(out.end(), t.engines.begin(), t.engines.end());
  return out;
}

std::vector<std::string> team_names(const Options& opt) {
  std::vector<std::string> out;
  for (const TeamSpec& t : opt.teams) out.push_back(t.name);
  return out;
}

// Writes the settings as texts that a resume and a merge compare with saved ones. The wording is
// therefore part of the saved format: if the text for an unchanged setting changes, older states
// no longer match. Settings left out, such as concurrency, the log or the timeout, may differ
// between a match and its resume.
MatchState settings_state(const Options& opt, const std::string& openings_hash) {
  MatchState st;
  auto set = [&](const std::string& k, const std::string& v) { st.settings.emplace_back(k, v); };
  const std::vector<EngineSpec> engines = all_engines(opt);
  // Numbered through all teams from 1, as in the runner's own messages.
  for (size_t i = 0; i < engines.size(); ++i) set("engine" + std::to_string(i + 1), engines[i].text());
  // A match of four --engines keeps the keys it always had.
  if (opt.tournament) {
    set("tournament", opt.kind == TournamentKind::gauntlet ? "gauntlet" : "round-robin");
    for (size_t t = 0; t < opt.teams.size(); ++t) set("team" + std::to_string(t + 1), opt.teams[t].name);
  }
  // Among the settings below, the openings file is kept as its absolute path and hash. A resume
  // from another directory still matches, while a file with another hash under the same path does
  // not.
  const GameSettings& g = opt.settings;
  set("tc", time_control_text(g.base_ms, g.inc_ms));
  set("ponder", g.ponder ? "on" : "off");
  set("openings", opt.openings.empty() ? "" : absolute_path(opt.openings) + " " + openings_hash);
  set("opening-order", opt.opening_random ? "random" : "sequential");
  set("opening-start", std::to_string(opt.opening_start));
  set("opening-plies", std::to_string(opt.opening_plies));
  set("random-plies", std::to_string(g.random_plies));
  set("seed", std::to_string(g.seed));
  set("mate-rule", g.mate_rule == MateRule::server ? "server" : "engine");
  set("max-moves", std::to_string(g.max_moves));
  // Only when on, so that a match from before the switch still resumes.
  if (g.resign.on) set("resign", resign_text(g.resign));
  set("games", std::to_string(opt.games));
  // Stays empty without a test, which merge_states takes as no test. With one, the names and
  // blanks must fit the pattern merge_states reads them back with; four numbers in %g form fit
  // easily into the buffer.
  char sprt[160] = "";
  if (opt.sprt.on)
    std::snprintf(sprt, sizeof sprt, "elo0=%g elo1=%g alpha=%g beta=%g", opt.sprt.elo0, opt.sprt.elo1, opt.sprt.alpha,
                  opt.sprt.beta);
  set("sprt", sprt);
  set("shard", opt.shard.on ? std::to_string(opt.shard.index) + "/" + std::to_string(opt.shard.count) : "");
  return st;
}

}  // namespace quarlo::match
