/*
 * Plays a match from start to end, or reads a finished PGN back, or prints statistics of counts
 * given by hand; each of these returns the program's exit status, 0 or 1 unless the playing itself
 * returns another. A match first checks its options against the files on disk, then opens its
 * outputs, and only then builds the MatchRun that keeps score. That object is given the PGN's
 * length, the saved counts and its outputs in this order, before the games are handed to the loop
 * in this process or to the workers. The state beside the PGN ties two runs together: a resume
 * compares it, cuts the PGN to its length and goes on counting.
 */
#include "tournament/match.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>
#include <sys/stat.h>

#include "pgn/openings.h"
#include "pgn/pgn.h"
#include "engines/process.h"
#include "game/record_text.h"
#include "tournament/console.h"
#include "tournament/match_run.h"
#include "tournament/results.h"
#include "tournament/workers.h"
#include "util/files.h"
#include "util/text.h"

namespace quarlo::match {


int run_match(const Options& opt_in, GameWatcher* html) {
  install_signals();
  position_code_init();
  // A copy, because the opening file and a resumed seed change settings below. MatchRun keeps a
  // reference to it, so it has to be declared before match and live as long.
  Options opt = opt_in;
  std::string error;
  auto fail = [](const std::string& what) {
    std::fprintf(stderr, "bughouse-match: %s\n", what.c_str());
    return 1;
  };
  OpeningFile openings;
  if (!opt.openings.empty()) {
    if (!load_openings(opt.openings, opt.opening_plies, openings, error)) return fail(error);
    // Openings count from 1, so the last one is still a valid start: of 10 openings, 10 is
    // accepted and 11 refused.
    if (opt.opening_start > static_cast<int>(openings.openings.size()))
      return fail("--opening-start " + std::to_string(opt.opening_start) + ": " + opt.openings + " holds " +
                  std::to_string(openings.openings.size()) + " openings");
    opt.settings.needs_setboard = openings.setup;
  } else if (opt.opening_start != 1) {
    return fail("--opening-start needs --openings");
  }
  const std::vector<EngineSpec> engines = all_engines(opt);
  for (const auto& e : engines) {
    // Only a command with a slash is tested. For a bare name, access would look in the current
    // directory and not along PATH.
    if (e.argv[0].find('/') != std::string::npos && access(e.argv[0].c_str(), X_OK) != 0)
      return fail("cannot run " + e.argv[0] + ": " + std::strerror(errno));
  }
  // Every file the match writes, before any game: the PGN is cut back on a
  // resume and the report replaced as a whole, so both must be plain files.
  const struct {
    // A reference into opt, not a copy; an empty path means that this output was not asked for.
    const std::string& path;
    bool regular_only;
  } outputs[] = {{opt.pgn, true}, {opt.html, true}, {opt.results, false}, {opt.epdout, false}, {opt.log, false}};
  for (const auto& o : outputs)
    if (!o.path.empty() && !util::check_output_file(o.path, error, o.regular_only)) return fail(error);
  const std::string state_path = state_path_for(opt.pgn);
  if (!opt.resume) {
    // A second run of the same command must not append a new match to the
    // old one's games and lose its state.
    struct stat st;
    // An empty PGN does not count as a match, but a state file of any size does.
    const bool has_pgn = stat(opt.pgn.c_str(), &st) == 0 && st.st_size > 0;
    const bool has_state = stat(state_path.c_str(), &st) == 0;
    if (has_pgn || has_state)
      return fail((has_pgn ? opt.pgn : state_path) + " already holds a match: add --resume to go on with it (with a "
                  "larger --games to extend it), or give --pgn a new file for a new match");
    if (!opt.results.empty() && stat(opt.results.c_str(), &st) == 0 && st.st_size > 0)
      return fail(opt.results + " already holds results: add --resume to go on with its match, or give --results a "
                  "new file");
  }
  MatchState saved;
  if (opt.resume) {
    if (!read_state(state_path, saved, error)) return fail("--resume: " + error);
    // A seed that was not given is the saved one.
    if (!opt.seed_given)
      if (const std::string* s = saved.setting("seed")) opt.settings.seed = std::strtoull(s->c_str(), nullptr, 10);
    // --games may grow: the pairs played keep their numbers and counts.
    const std::string differs = compare_settings(saved, settings_state(opt, openings.hash), {"games"});
    // The saved seed had to be taken over before this comparison: without --seed, opt holds the
    // clock's time, which would differ from the saved seed.
    if (!differs.empty()) return fail("--resume: " + state_path + ": " + differs);
    const std::string* saved_games = saved.setting("games");
    // The comparison above leaves games out, so the one forbidden change is caught here: from 100
    // saved games, 100 or 200 pass and 60 is refused.
    if (saved_games && std::atoll(saved_games->c_str()) > opt.games)
      return fail("--resume: " + state_path + ": the match has --games " + *saved_games +
                  "; it can be extended, not cut short");
    struct stat st;
    // game_done writes a game to the PGN before it saves the state, so a run that was broken off
    // may leave a longer file. With 5000 bytes recorded, a file of 5600 loses its last 600 below,
    // while one of 4800 has lost counted games and is refused.
    if (stat(opt.pgn.c_str(), &st) != 0 || st.st_size < saved.pgn_length)
      return fail("--resume: " + opt.pgn + " is shorter than its state says (" + std::to_string(saved.pgn_length) +
                  " bytes)");
    // Whatever was written after the last recorded game is cut away.
    if (truncate(opt.pgn.c_str(), saved.pgn_length) != 0)
      return fail("--resume: cannot cut " + opt.pgn + ": " + std::strerror(errno));
  }
  // The page's address is taken before any file is written: a port in use
  // leaves nothing behind.
  std::unique_ptr<Watch> watch;
  // Port 0 asks for a free port and is served too; -1 means no page.
  if (opt.serve_port >= 0) {
    watch = std::make_unique<Watch>(opt.event);
    if (!watch->listen(opt.serve_host, opt.serve_port, error)) return fail("--serve: " + error);
  }
  // Built after a resumed seed has been taken over, or a random order would deal other openings
  // than the first run did.
  OpeningPlan plan(static_cast<int>(openings.openings.size()), opt.opening_random, opt.opening_start,
                   opt.settings.seed);
  if (!make_directories(opt.dir, error)) return fail(error);
  FILE* pgn = std::fopen(opt.pgn.c_str(), "a");
  if (!pgn) return fail("cannot write " + opt.pgn + ": " + std::strerror(errno));
  // Where a stream opened for appending starts is up to the C library until the first write, so it
  // is moved to the end before ftell reads the length.
  std::fseek(pgn, 0, SEEK_END);
  LogFile log;
  if (!log.open(opt.log, error)) {
    // pgn is a plain FILE pointer that nothing closes by itself: every early return from here on
    // has to close it.
    std::fclose(pgn);
    return fail(error);
  }
  ResultsFile results;
  if (!opt.results.empty() && !results.open(opt.results, error)) {
    std::fclose(pgn);
    return fail(error);
  }
  EpdFile epd;
  if (!opt.epdout.empty() && !epd.open(opt.epdout, error)) {
    std::fclose(pgn);
    return fail(error);
  }
  MatchRun match(opt, openings, plan, pgn);
  // Must come before save, which writes this length into the state. Left at 0, the next resume
  // would cut the whole PGN away.
  match.set_pgn_length(std::ftell(pgn));
  // Restoring comes before the first save, which would otherwise replace the saved counts with
  // zeros. If a test had already been decided, restore also stops the schedule.
  if (opt.resume && !match.restore(saved)) {
    std::fclose(pgn);
    return fail("--resume: " + state_path + ": its counts are not those of this match's pairings");
  }
  // Saved before any game, so that a match broken off during its first game can be resumed, and an
  // extended --games is on record at once.
  if (!match.save(error)) {
    std::fclose(pgn);
    return fail(error);
  }
  if (results.on()) match.set_results(&results);
  if (epd.on()) match.set_epd(&epd);
  if (html) {
    // report_standings does nothing until the report is set, and it hands over the counts before
    // start is called.
    match.set_report(html);
    match.report_standings();
    // A resumed match's report begins with the games played before.
    if (!html->start(opt.resume ? opt.pgn : std::string(), error)) {
      std::fclose(pgn);
      return fail(error);
    }
  }

  const long long planned = match.schedule().planned();
  // A pair is two games, so more slots than twice the pairs would stand idle: 3 pairs at
  // concurrency 8 get 6. A shard without any pair still gets one.
  const int workers = static_cast<int>(std::min<long long>(opt.concurrency, std::max<long long>(1, 2 * planned)));
  say("bughouse-match: " + util::count_text(opt.games, "game") + " (" + util::count_text(opt.games / 2, "pair") +
      (opt.games_rounded ? ", rounded up to whole pairs" : "") + ")" +
      (opt.tournament ? " per pairing, " + std::string(opt.kind == TournamentKind::gauntlet ? "gauntlet" : "round robin") +
                            " of " + std::to_string(opt.teams.size()) + " teams in " +
                            std::to_string(match.teams().count()) + " pairings,"
                      : std::string()) +
      " at " +
      time_control_text(opt.settings.base_ms, opt.settings.inc_ms) + ", seed " +
      std::to_string(opt.settings.seed) + ", concurrency " + std::to_string(workers));
  if (opt.shard.on)
    say("Shard " + std::to_string(opt.shard.index) + "/" + std::to_string(opt.shard.count) + ": " +
        util::count_text(planned, "pair") + " (numbers " + std::to_string(opt.shard.index) + ", " +
        std::to_string(opt.shard.index + opt.shard.count) + ", ...)");
  if (!opt.openings.empty())
    say("Openings: " + opt.openings + ", " + std::to_string(openings.openings.size()) +
        (openings.setup ? " positions" : " games, " + std::to_string(opt.opening_plies) + " plies per board") +
        ", " + (opt.opening_random ? "random" : "sequential") + " order from " + std::to_string(opt.opening_start));
  // all_engines lists two engines per team in team order, so index 4, shown as engine 5, belongs
  // to teams[2].
  for (size_t i = 0; i < engines.size(); ++i)
    say("Engine " + std::to_string(i + 1) + (opt.tournament ? " (" + opt.teams[i / 2].name + ")" : std::string()) +
        ": " + engines[i].text());
  if (opt.resume)
    say("Resuming: " + util::count_text(match.schedule().completed(), "pair") + " counted, " +
        std::to_string(match.schedule().halves().size()) + " half played" +
        (match.decision().empty() ? std::string() : ", the test had accepted " + match.decision()));

  if (watch) {
    watch->set_slots(workers);
    // This sends the current score to the page at once, so a resumed match shows it before its
    // next game ends.
    match.set_watch(watch.get());
    say("Watch the games at " + watch->address());
  }
  const int64_t start = now_ms();
  int status = workers <= 1 ? run_in_process(opt, match, log) : run_workers(opt, match, workers, log);
  if (watch) watch->stop();
  std::fclose(pgn);
  // The report is finished even when the match failed; its own failure changes the status only if
  // that was still 0.
  if (html && !html->finish(error)) {
    std::fprintf(stderr, "bughouse-match: %s\n", error.c_str());
    if (status == 0) status = 1;
  }
  // Milliseconds over 60000.0 give minutes with their fraction: 90000 ms is 1.5. Only this run's
  // time is counted, also after a resume.
  print_summary(opt, match.teams(), match.tallies(), match.counts(), match.planned(), (now_ms() - start) / 60000.0,
                match.relay_us());
  return status;
}

// Reads the file with the strict rules and replays each game that could be read. The status is 1
// if the file cannot be read or a game has a fault.
int check_pgn_file(const std::string& path) {
  position_code_init();
  std::string text, error;
  if (!util::read_file(path, text, error)) {
    std::fprintf(stderr, "bughouse-match: %s\n", error.c_str());
    return 1;
  }
  std::vector<std::string> read_errors, errors;  // errors: each game's first fault, in the order of the games
  long long moves = 0;
  size_t g = 0;
  const size_t count = read_pgn_each(text, read_errors, PgnStrictness::strict, [&](const PgnGame& game) {
    // Counted before the game is looked at, so the first game is number 1 in the messages.
    ++g;
    moves += static_cast<long long>(game.moves.size());
    TextPlace at;
    // A game that was not read properly is not replayed: its moves may be incomplete, and a replay
    // would only add a second fault to the first.
    const std::string e = game.error.empty() ? replay_game(game, &at) : std::string();
    if (!game.error.empty()) errors.push_back(game.error);
    else if (!e.empty()) errors.push_back("game " + std::to_string(g) + ", " + place_text(at) + ": " + e);
    return true;
  });
  for (const std::string& e : errors) std::fprintf(stderr, "%s: %s\n", path.c_str(), e.c_str());
  say(path + ": " + util::count_text(static_cast<long long>(count), "game") + ", " +
      util::count_text(moves, "move") + ", " +
      (errors.empty() ? std::string("all legal") : util::count_text(static_cast<long long>(errors.size()), "error")));
  return errors.empty() ? 0 : 1;
}

int print_stats(const Options& opt) {
  // The games behind the counts are not known: no W-D-L.
  say(pairs_line("engines 1+2", opt.stats_counts, 0, false));
  // The test is shown only if --sprt was given too; the counts alone are enough for the line
  // above.
  if (opt.sprt.on) say(sprt_line(opt.sprt, opt.stats_counts));
  return 0;
}

}  // namespace quarlo::match
