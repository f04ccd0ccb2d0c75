/*
 * Turns the command line into a PlayOptions in one pass from left to right, then fills up the
 * engine list. The first argument that cannot be used ends the pass with a message, and opt keeps
 * what was read before it. An option given twice takes its later value, except --engine, which
 * adds to the list. --help and --version only set a flag, so a bad argument after them still
 * fails.
 */
#include "play/options.h"

#include "engines/engine.h"
#include "platform/files.h"
#include "util/text.h"
#include "web/address.h"

namespace quarlo::play {

// One for each seat but the person's. Table::start_game takes this many by index, so the list has
// to be full when parsing succeeds.
constexpr int MAX_ENGINES = 3;

// The match is exact, capitals included. Table::act reads the seat of a new game with it too.
int seat_number(const std::string& name) {
  for (int s = 0; s < match::SEATS; ++s)
    if (name == match::SEAT_NAME[s]) return s;
  return -1;
}

bool parse_play_options(int argc, char** argv, PlayOptions& opt, std::string& error) {
  // Set before the loop so that options can overwrite them; 180000 ms is the 3 of 3+0.
  opt.settings.base_ms = 180000;
  opt.settings.inc_ms = 0;
  opt.settings.ptells = match::PtellMode::talk;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Moves i onto the value, so the loop's own ++i then reaches the next option. Whatever follows
    // is taken, even another option: "--name --fen" gives the name "--fen".
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) {
        error = a + " needs a value";
        return nullptr;
      }
      return argv[++i];
    };
    if (a == "--help" || a == "-h") {
      opt.help = true;
    } else if (a == "--version") {
      opt.version = true;
    } else if (a == "--seat") {
      const char* v = value();
      if (!v) return false;
      opt.seat = seat_number(v);
      if (opt.seat < 0) {
        error = std::string("--seat needs WhiteA, BlackA, WhiteB or BlackB, not ") + v;
        return false;
      }
    } else if (a == "--engine") {
      const char* v = value();
      if (!v) return false;
      if (opt.engines.size() >= MAX_ENGINES) {
        error = "three engines at most: the fourth seat is yours";
        return false;
      }
      match::EngineSpec spec;
      spec.command = v;
      if (!match::split_command(v, spec.argv, error)) return false;
      // Settings belong to the engine just before them: the first argument that does not look like
      // one ends the run and is read as an option again.
      while (i + 1 < argc && match::looks_like_setting(argv[i + 1]))
        if (!match::add_engine_setting(argv[++i], spec, error)) {
          // The spec is not in the list yet, hence the + 1: a bad setting of the first engine is
          // reported for engine 1.
          error = "engine " + std::to_string(opt.engines.size() + 1) + " (" + spec.command + "): " + error;
          return false;
        }
      opt.engines.push_back(spec);
    } else if (a == "--tc") {
      const char* v = value();
      if (!v) return false;
      if (!match::read_time_control(v, opt.settings.base_ms, opt.settings.inc_ms) || opt.settings.base_ms <= 0) {
        error = std::string("--tc needs BASE[+INC] (minutes or M:SS, seconds), not ") + v;
        return false;
      }
    } else if (a == "--listen") {
      const char* v = value();
      if (!v || !web::read_address(v, "--listen", opt.host, opt.port, error)) return false;
    } else if (a == "--name") {
      const char* v = value();
      if (!v) return false;
      opt.name = util::trim(v);
      bool control = false;
      for (unsigned char c : opt.name) control = control || c < 0x20 || c == 0x7F;
      if (opt.name.empty() || opt.name.size() > 40 || control) {
        error = "--name needs 1 to 40 characters on one line";
        return false;
      }
    } else if (a == "--fen") {
      const char* v = value();
      if (!v) return false;
      opt.fen = v;
    } else if (a == "--dir") {
      const char* v = value();
      if (!v) return false;
      opt.dir = v;
    } else if (a == "--timeout") {
      const char* v = value();
      double secs = 0;
      if (!v || !util::read_decimal(v, 0.1, 86400, secs)) {
        // When the value is missing, value() has already written the message; only an unreadable
        // number needs one here.
        if (v) error = "--timeout needs seconds";
        return false;
      }
      // Seconds to whole milliseconds: 2.5 becomes 2500.
      opt.settings.timeout_ms = static_cast<int64_t>(secs * 1000);
    } else if (a == "--max-moves") {
      const char* v = value();
      long long n = 0;
      if (!v || !util::read_integer(v, 1, 100000, n)) {
        if (v) error = "--max-moves needs a number from 1";
        return false;
      }
      opt.settings.max_moves = static_cast<int>(n);
    } else {
      error = "unknown option " + a;
      return false;
    }
  }
  // Engines not given are Quarlo's strong mode, from beside this program.
  const std::string here = program_directory();
  // With no directory known this is "./quarlo", looked up from the current directory.
  const std::string quarlo = (here.empty() ? "." : here) + "/quarlo";
  // The fill-ins go behind the engines given, which therefore get the first free seats: with the
  // person at WhiteA and one --engine, that engine plays BlackA and the other two seats get these.
  while (opt.engines.size() < MAX_ENGINES) {
    match::EngineSpec spec;
    // argv is set directly instead of being split from command, so a directory with a space in its
    // name stays one argument.
    spec.argv = {quarlo, "--strong"};
    spec.command = quarlo + " --strong";
    opt.engines.push_back(spec);
  }
  return true;
}

const char* play_usage_text() {
  return "usage: bughouse-play [--seat SEAT] [--engine CMD [SETTING...]]... [--tc BASE[+INC]]\n"
         "                     [--listen [ADDR:]PORT] [options]\n"
         "Plays bughouse in the browser: you in one seat, engines in the other three.\n"
         "  --seat SEAT            WhiteA (the default), BlackA, WhiteB or BlackB\n"
         "  --engine CMD           an engine for the next free seat, in the order WhiteA,\n"
         "                         BlackA, WhiteB, BlackB (up to three; the rest are\n"
         "                         \"quarlo --strong\" from beside this program).\n"
         "                         Settings after it as bughouse-match takes them: name=,\n"
         "                         option.N=V, file=, tc=, st=, depth=, nps=, timemargin=\n"
         "  --tc BASE[+INC]        the time control, base in minutes or M:SS (3+0)\n"
         "  --listen [ADDR:]PORT   where the page is served (127.0.0.1 and a free port)\n"
         "  --name NAME            your name in the game record (Player)\n"
         "  --fen 'FEN_A | FEN_B'  start the first game from these positions\n"
         "  --dir DIR              the engines' working directories (a fresh temporary one)\n"
         "  --timeout SECONDS      an engine on move that says nothing this long loses (60)\n"
         "  --max-moves N          a draw after N moves on one board (200)\n"
         "  --help                 this text\n"
         "  --version              the version\n"
         "It prints the page's address with your seat's token; anyone with the address\n"
         "but without the token only watches.\n";
}

}  // namespace quarlo::play
