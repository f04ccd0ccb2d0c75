// The command line of bughouse-match.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "tournament/match.h"
#include "engines/process.h"
#include "platform/files.h"

#include "util/text.h"

namespace quarlo::match {

namespace {

// A null text is refused here, before it reaches the parser.
bool read_int(const char* text, long long lo, long long hi, long long& out) {
  return text && util::read_integer(text, lo, hi, out);
}

// Reads any decimal number, not just seconds: --sprt uses it for its bounds and error rates too.
bool read_seconds(const char* text, double lo, double hi, double& out) {
  return text && util::read_decimal(text, lo, hi, out);
}

// The switches that take one number and only store it: the range, the
// message when the value is out of it, and where it goes.
struct NumberSwitch {
  const char* name;
  bool seconds;  // a decimal number of seconds, stored as milliseconds; else a whole number
  // One type serves both kinds of switch. For whole numbers parse_options casts the limits back to
  // long long, which is exact for those in the table, 2 to the power 62 included.
  double lo, hi;
  const char* bad;
  // A plain function pointer, so the lambdas in the table cannot capture anything. The value is in
  // milliseconds when seconds is set.
  void (*store)(Options& opt, long long value);
};

// parse_options looks here before its own chain of names, so a row is all that a new switch of
// this kind needs there.
const NumberSwitch NUMBER_SWITCHES[] = {
    {"--opening-plies", false, 0, 1000, "--opening-plies needs 0 to 1000",
     [](Options& o, long long n) { o.opening_plies = static_cast<int>(n); }},
    {"--opening-start", false, 1, 100000000, "--opening-start needs a number from 1",
     [](Options& o, long long n) { o.opening_start = static_cast<int>(n); }},
    {"--games", false, 1, 1000000, "--games needs a number from 1",
     [](Options& o, long long n) {
       // An odd number is rounded up to whole pairs: 7 becomes 8 and sets the flag, 8 stays as it
       // is.
       o.games = static_cast<int>(n + (n % 2));
       o.games_rounded = n % 2 != 0;
     }},
    {"--seed", false, 0, static_cast<double>(1LL << 62), "--seed needs a number",
     [](Options& o, long long n) {
       // The flag tells a given seed from the one taken from the clock, which --shard cannot
       // accept.
       o.settings.seed = static_cast<uint64_t>(n);
       o.seed_given = true;
     }},
    {"--random-plies", false, 0, 40, "--random-plies needs 0 to 40",
     [](Options& o, long long n) { o.settings.random_plies = static_cast<int>(n); }},
    {"--concurrency", false, 1, 64, "--concurrency needs 1 to 64",
     [](Options& o, long long n) { o.concurrency = static_cast<int>(n); }},
    {"--max-moves", false, 1, 100000, "--max-moves needs a number from 1",
     [](Options& o, long long n) { o.settings.max_moves = static_cast<int>(n); }},
    {"--timeout", true, 0.1, 86400, "--timeout needs seconds",
     [](Options& o, long long ms) {
       // A given timeout turns off the one worked out at the end of parse_options.
       o.settings.timeout_ms = ms;
       o.timeout_given = true;
     }},
    {"--feature-timeout", true, 0, 3600, "--feature-timeout needs seconds",
     [](Options& o, long long ms) { o.settings.feature_timeout_ms = ms; }},
};

// Null for a name not in the table, which sends parse_options on to the other switches.
const NumberSwitch* number_switch(const std::string& name) {
  for (const NumberSwitch& s : NUMBER_SWITCHES)
    if (name == s.name) return &s;
  return nullptr;
}

}  // namespace
// Works in two steps: the loop stores the switches as it meets them, then the checks and defaults
// that depend on several switches follow, since these may come in any order. On false, error holds
// the message and opt may be partly filled.
bool parse_options(int argc, char** argv, Options& opt, std::string& error) {
  int engines = 0;
  EngineSpec each;  // --each
  bool kind_given = false;
  // The clock gives the seed unless --seed replaces it below; settings_state records the one in
  // use.
  opt.settings.seed = static_cast<uint64_t>(std::time(nullptr));
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Moves i on to the value so that the loop does not read it as a switch. The next word is
    // taken whatever it looks like; at the end of the line the result is null and error is set.
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) {
        error = a + " needs a value";
        return nullptr;
      }
      return argv[++i];
    };
    // An engine's command and the KEY=VALUE settings after it; a bad setting
    // is named with whose it is (who, when given).
    auto read_engine = [&](const char* command, EngineSpec& spec, const std::string& who) {
      spec.command = command;
      if (!split_command(command, spec.argv, error)) return false;
      // Settings are taken up to the first word that does not look like one. i stays on the last
      // word used, so the loop's own step lands on the next.
      while (i + 1 < argc && looks_like_setting(argv[i + 1]))
        if (!add_engine_setting(argv[++i], spec, error)) {
          if (!who.empty()) error = who + " (" + spec.command + "): " + error;
          return false;
        }
      return true;
    };
    long long n = 0;
    double secs = 0;
    auto bad = [&](const char* what) {
      error = what;
      return false;
    };
    if (const NumberSwitch* sw = number_switch(a)) {
      const char* v = value();
      if (!v) return false;
      if (sw->seconds ? !read_seconds(v, sw->lo, sw->hi, secs)
                      : !read_int(v, static_cast<long long>(sw->lo), static_cast<long long>(sw->hi), n))
        return bad(sw->bad);
      // 2.5 seconds are stored as 2500; a fraction of a millisecond is cut off.
      sw->store(opt, sw->seconds ? static_cast<long long>(secs * 1000) : n);
    } else if (a == "--help" || a == "-h") {
      opt.help = true;
    } else if (a == "--version") {
      opt.version = true;
    } else if (a == "--resume") {
      opt.resume = true;
    } else if (a == "--check-engine") {
      const char* v = value();
      if (!v) return false;
      EngineSpec& spec = opt.check_engine_spec;
      if (!read_engine(v, spec, "")) return false;
      // A command with a slash is a path and is made absolute, so that it no longer depends on the
      // current directory. A bare name is left as it is.
      if (spec.argv[0].find('/') != std::string::npos) spec.argv[0] = absolute_path(spec.argv[0]);
      opt.check_engine = true;
    } else if (a == "--merge") {
      while (i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0) opt.merge.push_back(argv[++i]);
      if (opt.merge.empty()) return bad("--merge needs state files");
    } else if (a == "--stats") {
      const char* v = value();
      if (!v) return false;
      // One word "0 2 6 2 0" (or "0,2,6,2,0"), or five words.
      std::string text = v;
      // A first word without a blank or comma is a single count, so up to four more words that
      // read as counts are joined to it. Both forms then go through the same split. A word that is
      // not a count ends the joining and is left to the main loop.
      if (text.find_first_of(" ,") == std::string::npos)
        for (int k = 0; k < 4 && i + 1 < argc && read_int(argv[i + 1], 0, 1LL << 50, n); ++k)
          text += std::string(" ") + argv[++i];
      for (char& c : text)
        if (c == ',') c = ' ';
      std::vector<long long> counts;
      size_t at = 0;
      // When the last word reaches the end of the text, at becomes npos and the next search from
      // there finds nothing, which ends the loop.
      while ((at = text.find_first_not_of(" \t", at)) != std::string::npos) {
        const size_t end = text.find_first_of(" \t", at);
        const std::string w = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!read_int(w.c_str(), 0, 1LL << 50, n)) return bad("--stats needs five counts from 0 (LL LD DD+WL WD WW)");
        counts.push_back(n);
        at = end;
      }
      // Catches too many counts as well as too few.
      if (counts.size() != 5) return bad("--stats needs five counts from 0 (LL LD DD+WL WD WW)");
      for (int k = 0; k < 5; ++k) opt.stats_counts.penta[static_cast<size_t>(k)] = counts[static_cast<size_t>(k)];
      opt.stats_only = true;
    } else if (a == "--sprt") {
      // elo0 and elo1 are required, so their being given is noted apart from their values. alpha
      // and beta may be left out and then keep what opt.sprt holds.
      bool have0 = false, have1 = false;
      while (i + 1 < argc && looks_like_setting(argv[i + 1])) {
        const std::string w = argv[++i];
        const size_t eq = w.find('=');
        const std::string key = w.substr(0, eq);
        double x = 0;
        const bool number = read_seconds(w.c_str() + eq + 1, -2000, 2000, x);
        if (!number) {
          error = "--sprt " + w + ": the value must be a number";
          return false;
        }
        if (key == "elo0") opt.sprt.elo0 = x, have0 = true;
        else if (key == "elo1") opt.sprt.elo1 = x, have1 = true;
        else if (key == "alpha" || key == "beta") {
          // Both ends are refused: 0.05 passes, 0 and 0.5 do not.
          if (!(x > 0 && x < 0.5)) {
            error = "--sprt " + w + ": " + key + " must lie between 0 and 0.5";
            return false;
          }
          (key == "alpha" ? opt.sprt.alpha : opt.sprt.beta) = x;
        } else {
          error = "--sprt " + w + ": the settings are elo0=, elo1=, alpha= and beta=";
          return false;
        }
      }
      if (!have0 || !have1) return bad("--sprt needs elo0=A and elo1=B");
      // Equal values are refused too, as the test needs two different hypotheses to choose
      // between.
      if (!(opt.sprt.elo0 < opt.sprt.elo1)) return bad("--sprt needs elo0 below elo1");
      opt.sprt.on = true;
    } else if (a == "--shard") {
      const char* v = value();
      if (!v) return false;
      // The environment is passed in as a function, so parse_shard can look up variables by name.
      if (!parse_shard(v, opt.shard, error, [](const char* name) { return std::getenv(name); })) return false;
    } else if (a == "--openings") {
      const char* v = value();
      if (!v) return false;
      // An empty name would pass for no file at all, since an empty opt.openings means the
      // standard start.
      if (!*v) return bad("--openings needs a file");
      opt.openings = v;
    } else if (a == "--opening-order") {
      const char* v = value();
      if (!v) return false;
      if (std::strcmp(v, "sequential") == 0) opt.opening_random = false;
      else if (std::strcmp(v, "random") == 0) opt.opening_random = true;
      else return bad("--opening-order is sequential or random");
    } else if (a == "--ptells") {
      const char* v = value();
      if (!v) return false;
      if (!read_ptell_mode(v, opt.settings.ptells)) return bad("--ptells is all, talk or none");
    } else if (a == "--ponder") {
      opt.settings.ponder = true;
    } else if (a == "--engine") {
      const char* v = value();
      if (!v) return false;
      // Checked before the engine is read, because engines is the index of the slot it goes into.
      if (engines >= SEATS) {
        error = "at most four engines";
        return false;
      }
      if (!read_engine(v, opt.engines[engines], "engine " + std::to_string(engines + 1))) return false;
      ++engines;
    } else if (a == "--each") {
      if (!(i + 1 < argc && looks_like_setting(argv[i + 1]))) return bad("--each needs settings (KEY=VALUE)");
      // Collected in a spec of its own and applied after the loop, so --each also reaches engines
      // that come later on the command line.
      while (i + 1 < argc && looks_like_setting(argv[i + 1]))
        if (!add_engine_setting(argv[++i], each, error)) {
          error = "--each: " + error;
          return false;
        }
    } else if (a == "--team") {
      // This makes sure of the name and one more word. A missing second engine is found in the
      // loop over the engines below.
      if (i + 2 >= argc) return bad("--team needs a name and two engines: --team NAME ENGINE_A ENGINE_B");
      TeamSpec team;
      team.name = argv[++i];
      // A name starting with two dashes most likely means that the name was forgotten, so it is
      // refused instead of swallowing the next switch.
      if (team.name.empty() || team.name.rfind("--", 0) == 0 || team.name.find_first_of("\"\n\r\t") != std::string::npos)
        return bad("--team needs a name (a text without quotes) and two engines");
      // Two teams of one name could not be told apart in the standings.
      for (const TeamSpec& t : opt.teams)
        if (t.name == team.name) {
          error = "--team " + team.name + ": a second team of that name";
          return false;
        }
      for (EngineSpec& spec : team.engines) {
        // Settings may stand between the two engines. read_engine has used up those of the first
        // by the time this looks for the second.
        if (i + 1 >= argc || std::strncmp(argv[i + 1], "--", 2) == 0) {
          error = "--team " + team.name + " needs two engines: --team NAME ENGINE_A ENGINE_B";
          return false;
        }
        const char* command = argv[++i];
        // The distance of spec from the start of the array, plus one, gives engine 1 or 2 for the
        // message.
        if (!read_engine(command, spec, "team " + team.name + ", engine " + std::to_string(&spec - team.engines.data() + 1)))
          return false;
      }
      opt.teams.push_back(std::move(team));
    } else if (a == "--tournament") {
      const char* v = value();
      if (!v) return false;
      if (std::strcmp(v, "round-robin") == 0) opt.kind = TournamentKind::round_robin;
      else if (std::strcmp(v, "gauntlet") == 0) opt.kind = TournamentKind::gauntlet;
      else return bad("--tournament is round-robin or gauntlet");
      // Tells a given kind from the default, both to choose round-robin for teams and to refuse
      // --tournament without them.
      kind_given = true;
    } else if (a == "--tc") {
      const char* v = value();
      if (!v) return false;
      if (!read_time_control(v, opt.settings.base_ms, opt.settings.inc_ms)) {
        error = std::string("bad time control ") + v + " (minutes or M:SS, then +increment in seconds)";
        return false;
      }
    } else if (a == "--mate-rule") {
      const char* v = value();
      if (!v) return false;
      if (std::strcmp(v, "engine") == 0) opt.settings.mate_rule = MateRule::engine;
      else if (std::strcmp(v, "server") == 0) opt.settings.mate_rule = MateRule::server;
      else {
        error = "--mate-rule is engine or server";
        return false;
      }
    } else if (a == "--replay") {
      if (i + 3 >= argc) return bad("--replay needs a PGN file, a game number and a ply");
      // The three words are kept as text; the game number and ply are not checked here.
      opt.replay = {argv[i + 1], argv[i + 2], argv[i + 3]};
      i += 3;
    } else if (a == "--dir" || a == "--pgn" || a == "--log" || a == "--check-pgn" || a == "--event" || a == "--html" ||
               a == "--from-pgn" || a == "--results") {
      const char* v = value();
      if (!v) return false;
      // For several of these an empty text means that the switch was not given, so an empty value
      // is refused.
      if (!*v) {
        error = a + " needs a value";
        return false;
      }
      if (a == "--dir") opt.dir = v;
      else if (a == "--pgn") opt.pgn = v;
      else if (a == "--log") opt.log = v;
      else if (a == "--check-pgn") opt.check_pgn = v;
      else if (a == "--html") opt.html = v;
      else if (a == "--from-pgn") opt.from_pgn = v;
      else if (a == "--results") opt.results = v;
      else opt.event = v;
    } else {
      error = "unknown option " + a;
      return false;
    }
  }
  if (!opt.from_pgn.empty() && opt.html.empty()) {
    error = "--from-pgn needs --html FILE";
    return false;
  }
  // Without --seed the shards would take their seeds from the clock, and those started at
  // different seconds would differ.
  if (opt.shard.on && !opt.seed_given) {
    error = "--shard needs --seed: every shard must make the same random choices";
    return false;
  }
  auto bad = [&](const char* what) {
    error = what;
    return false;
  };
  if (!opt.teams.empty()) {
    if (engines > 0) return bad("--team and --engine do not mix: give every engine inside its --team");
    if (opt.teams.size() < 2) return bad("a tournament needs two teams or more (--team)");
    opt.tournament = true;
    if (!kind_given) opt.kind = TournamentKind::round_robin;
  } else if (kind_given) {
    return bad("--tournament needs its teams (--team NAME ENGINE_A ENGINE_B)");
  }
  // opt.teams is still empty in a match of --engine switches, so two teams are assumed then. More
  // than one pairing is refused, as with a round-robin of three teams, which has three.
  if (opt.sprt.on && make_pairings(static_cast<int>(std::max<size_t>(2, opt.teams.size())), opt.kind).size() > 1)
    return bad("--sprt needs two teams: a tournament of more has no one test to run");
  // Engines not given are Quarlo, from beside this program.
  const std::string here = program_directory();
  const std::string quarlo = (here.empty() ? "." : here) + "/quarlo";
  // With --team no --engine was counted, so this fills the four slots with the default, and the
  // copy from the teams further down replaces them.
  for (int i = engines; i < SEATS; ++i) {
    opt.engines[i] = EngineSpec{};
    opt.engines[i].argv = {quarlo};
    opt.engines[i].command = quarlo;
  }
  // Has to come after the defaults above, because the engines are copied into the teams. From here
  // on the teams are what is worked on, however the engines were given.
  if (opt.teams.empty()) {
    opt.teams = {TeamSpec{"engines 1+2", {opt.engines[0], opt.engines[1]}},
                 TeamSpec{"engines 3+4", {opt.engines[2], opt.engines[3]}}};
  }
  for (TeamSpec& t : opt.teams)
    for (EngineSpec& e : t.engines) {
      apply_each(e, each);
      if (e.argv[0].find('/') != std::string::npos) e.argv[0] = absolute_path(e.argv[0]);
    }
  // Brings the finished specs back from the first two teams, which exist by now in either case: i
  // = 2 is engine 3, the first engine of the second team.
  for (int i = 0; i < SEATS; ++i) opt.engines[i] = opt.teams[static_cast<size_t>(i / 2)].engines[static_cast<size_t>(i % 2)];
  // With three minutes and two seconds of increment, base_ms 180000 and inc_ms 2000, the wait is
  // 30000 + 18000 + 4000 = 52000 ms.
  if (!opt.timeout_given) {
    // Well above the time per move of the slowest control: an engine with
    // its own longer control or a fixed time per move is not dropped.
    int64_t wait = 30000 + opt.settings.base_ms / 10 + 2 * opt.settings.inc_ms, margin = 0;
    for (const EngineSpec& e : all_engines(opt)) {
      // An engine's own control can raise the wait but not lower it, since one timeout serves all
      // the engines.
      if (e.tc) wait = std::max(wait, 30000 + e.tc->base_ms / 10 + 2 * e.tc->inc_ms);
      // st is in seconds and counts double: 10 gives 30000 + 20000 = 50000 ms.
      if (e.st) wait = std::max<int64_t>(wait, 30000 + 2000LL * *e.st);
      // The largest margin is added once at the end. An engine without one counts as 0, which is
      // also the least the margin can be.
      margin = std::max(margin, e.timemargin_ms.value_or(0));
    }
    opt.settings.timeout_ms = wait + margin;
  }
  return true;
}

// The order matters: settings_state numbers its engine keys by it, so engine3 is the first engine
// of the second team.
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

// Writes the settings as text under fixed keys. merge_states compares states by these texts, so a
// setting that must agree between shards has to be set here, while one left out, such as
// --concurrency, may differ. It also reads games, sprt and shard back by their keys.
MatchState settings_state(const Options& opt, const std::string& openings_hash) {
  MatchState st;
  auto set = [&](const std::string& k, const std::string& v) { st.settings.emplace_back(k, v); };
  const std::vector<EngineSpec> engines = all_engines(opt);
  for (size_t i = 0; i < engines.size(); ++i) set("engine" + std::to_string(i + 1), engines[i].text());
  // A match of four --engines keeps the keys it always had.
  if (opt.tournament) {
    set("tournament", opt.kind == TournamentKind::gauntlet ? "gauntlet" : "round-robin");
    for (size_t t = 0; t < opt.teams.size(); ++t) set("team" + std::to_string(t + 1), opt.teams[t].name);
  }
  const GameSettings& g = opt.settings;
  // The text is taken from the command that sets an engine's clock. If 3 2 is left after the first
  // eight characters, the blank becomes a plus and 3+2 is stored. Both steps rely on the form that
  // level_command returns.
  std::string tc = level_command(g.base_ms, g.inc_ms).substr(8);
  tc[tc.find(' ')] = '+';
  set("tc", tc);
  set("ponder", g.ponder ? "on" : "off");
  set("openings", opt.openings.empty() ? "" : absolute_path(opt.openings) + " " + openings_hash);
  set("opening-order", opt.opening_random ? "random" : "sequential");
  set("opening-start", std::to_string(opt.opening_start));
  set("opening-plies", std::to_string(opt.opening_plies));
  set("random-plies", std::to_string(g.random_plies));
  set("seed", std::to_string(g.seed));
  set("mate-rule", g.mate_rule == MateRule::server ? "server" : "engine");
  set("max-moves", std::to_string(g.max_moves));
  set("games", std::to_string(opt.games));
  // Stays empty without --sprt, which merge_states takes to mean that no test was run. %g keeps
  // six significant digits, so the stored bounds are rounded to that.
  char sprt[160] = "";
  if (opt.sprt.on)
    std::snprintf(sprt, sizeof sprt, "elo0=%g elo1=%g alpha=%g beta=%g", opt.sprt.elo0, opt.sprt.elo1, opt.sprt.alpha,
                  opt.sprt.beta);
  set("sprt", sprt);
  set("shard", opt.shard.on ? std::to_string(opt.shard.index) + "/" + std::to_string(opt.shard.count) : "");
  // The counts, pairs and PGN length are left as they start out; MatchRun::save fills them in.
  return st;
}

}  // namespace quarlo::match
