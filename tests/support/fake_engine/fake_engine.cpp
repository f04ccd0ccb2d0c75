// A scripted xboard engine for the match runner's tests. It logs every line
// it receives to received.log in its working directory, writes its process
// id to "pid", answers "protover 2" with the script's feature lines and
// "ping N" with "pong N", and otherwise does what its script says:
//
//   feature TEXT         a line "feature TEXT" in answer to protover 2
//   no-features          do not answer protover 2 at all
//   resign-on-go K MS    (anywhere) answer every K-th "go" with "resign"
//                        after MS
//   first-game-only      (anywhere) from its second "new" on, log to
//                        later.log and answer every "go" with "resign", so
//                        that a scripted game's partner game ends at once
//   wait PREFIX          read lines until one begins with PREFIX
//   send TEXT            print TEXT
//   sleep MS             pause
//   noping               stop answering pings
//   pong                 answer pings again
//   exit CODE            leave
//   consume FILE         log the first line of FILE (in the working
//                        directory) as "<FILE: LINE>", or "<FILE missing>",
//                        and delete it
//   crash                abort()
//   hang                 stop reading input and sleep (SIGTERM ends it)
//   hang-hard            the same, but SIGTERM and SIGINT are ignored
//   random SEED [MS] [san]
//                        from now on play random legal moves (after MS of
//                        thought each, in SAN when asked) on the game it is
//                        told about, until "quit"
//   think-option NAME BEST MS
//                        (anywhere) "option NAME=V" sets the thought per
//                        random move to |V - BEST| * MS: an engine whose
//                        strength is a known function of one option (the
//                        slower one loses on time); announce NAME with a
//                        feature line
//
// A SIGINT is noted in the log as the line "<SIGINT>".
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "eval/ecache.h"
#include "game/bughouse.h"
#include "game/san.h"
#include "platform/output.h"
#include "position/fen.h"
#include "position/hand.h"
#include "position/makemove.h"
#include "position/position.h"

using namespace quarlo;
using namespace quarlo::match;

namespace {

volatile sig_atomic_t sigints = 0;
void on_sigint(int) { sigints = sigints + 1; }

FILE* log_file = nullptr;
bool answer_pings = true;
bool answer_protover = true;
bool first_game_only = false;
int resign_every = 0, resign_delay_ms = 0, gos_seen = 0;
int games_seen = 0;
std::string think_option;
int think_best = 0, think_unit_ms = 0;
FILE* later_log = nullptr;
std::vector<std::string> features;

// Random play.
bool random_mode = false;
std::mt19937 rng;
int think_ms = 0;
bool san_out = false;
int my_side = BLACK;
bool forced = false;
bool game_over = false;
Move legal[LEGAL_LIST_SIZE];

void say(const std::string& s) {
  std::fputs(s.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void sleep_ms(int ms) {
  timespec ts{ms / 1000, (ms % 1000) * 1000000L};
  nanosleep(&ts, nullptr);
}

bool starts_with(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

int side_to_move() { return pos.white_to_move ? WHITE : BLACK; }

void play(const Move& m) {
  Move one[1] = {m};
  make(one, 0);
  ply = 0;
  rebuild_piece_list();
}

void try_move() {
  if (!random_mode || forced || game_over || side_to_move() != my_side) return;
  const int n = legal_moves(legal);
  if (n == 0) return;  // mated, stalemated or waiting for pieces
  const Move m = legal[rng() % static_cast<unsigned>(n)];
  if (think_ms) sleep_ms(think_ms);
  say("move " + (san_out ? san_text(m, legal, n) : coord_text(m)));
  play(m);
}

void new_game() {
  init_game();
  empty_hands();
  ply = 0;
  my_side = BLACK;
  forced = false;
  game_over = false;
}

// What a random player does with a line of the interface.
void game_line(const std::string& line) {
  static const char* const IGNORED[] = {"xboard", "protover", "accepted", "rejected", "variant", "level", "easy",
                                        "hard", "time", "otim", "partner", "ptell", "name", "ics", "post", "nopost",
                                        "random", "computer", "ping", "option"};
  if (line == "new") {
    new_game();
    return;
  }
  if (line == "force") {
    forced = true;
    return;
  }
  if (line == "go") {
    forced = false;
    my_side = side_to_move();
    try_move();
    return;
  }
  if (starts_with(line, "setboard ")) {
    set_board(line.c_str() + 9);
    ply = 0;
    try_move();
    return;
  }
  if (starts_with(line, "result")) {
    game_over = true;
    return;
  }
  if (starts_with(line, "holding")) {
    parse_holding(line.c_str());
    try_move();
    return;
  }
  for (const char* w : IGNORED)
    if (starts_with(line, w)) return;
  std::string text = starts_with(line, "usermove ") ? line.substr(9) : line;
  const int n = legal_moves(legal);
  int index = -1;
  if (parse_move(text, legal, n, &index) != ParseResult::ok) {
    say("Illegal move: " + text);
    return;
  }
  play(legal[index]);
  try_move();
}

// Reads one line, with the automatic answers. False at end of input.
bool read_line(std::string& line) {
  char buf[4096];
  for (;;) {
    if (!std::fgets(buf, sizeof buf, stdin)) {
      if (errno == EINTR && !std::feof(stdin)) {
        std::clearerr(stdin);
        continue;
      }
      return false;
    }
    break;
  }
  while (sigints > 0) {
    sigints = sigints - 1;
    std::fputs("<SIGINT>\n", log_file);
  }
  line = buf;
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  if (line == "new") ++games_seen;
  const bool later = first_game_only && games_seen >= 2;
  if (later && !later_log) later_log = std::fopen("later.log", "a");
  FILE* to = later && later_log ? later_log : log_file;
  std::fprintf(to, "%s\n", line.c_str());
  std::fflush(to);
  if (later && line == "go") say("resign");
  if (line == "go" && resign_every && ++gos_seen % resign_every == 0) {
    sleep_ms(resign_delay_ms);
    say("resign");
  }
  if (line == "quit") std::exit(0);
  if (line == "protover 2" && answer_protover)
    for (const std::string& f : features) say("feature " + f);
  if (starts_with(line, "ping ") && answer_pings) say("pong " + line.substr(5));
  if (!think_option.empty() && starts_with(line, ("option " + think_option + "=").c_str()))
    think_ms = std::abs(std::atoi(line.c_str() + 8 + think_option.size()) - think_best) * think_unit_ms;
  if (random_mode) game_line(line);
  return true;
}

[[noreturn]] void hang(bool hard) {
  if (hard) {
    signal(SIGTERM, SIG_IGN);
    signal(SIGINT, SIG_IGN);
  }
  for (;;) pause();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: fake_engine SCRIPT\n");
    return 2;
  }
  struct sigaction sa {};
  sa.sa_handler = on_sigint;
  sa.sa_flags = SA_RESTART;  // a signal must not cut a line being read
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  log_file = std::fopen("received.log", "a");
  FILE* pid = std::fopen("pid", "w");
  if (!log_file || !pid) return 3;
  std::fprintf(pid, "%d\n", static_cast<int>(getpid()));
  std::fclose(pid);

  std::vector<std::string> script;
  FILE* f = std::fopen(argv[1], "r");
  if (!f) return 4;
  char buf[4096];
  while (std::fgets(buf, sizeof buf, f)) {
    std::string l = buf;
    while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
    if (l.empty() || l[0] == '#') continue;
    if (starts_with(l, "feature ")) features.push_back(l.substr(8));
    else if (l == "no-features") answer_protover = false;
    else if (l == "first-game-only") first_game_only = true;
    else if (starts_with(l, "resign-on-go ")) std::sscanf(l.c_str() + 13, "%d %d", &resign_every, &resign_delay_ms);
    else if (starts_with(l, "think-option ")) {
      char name[64] = "";
      std::sscanf(l.c_str() + 13, "%63s %d %d", name, &think_best, &think_unit_ms);
      think_option = name;
    } else script.push_back(l);
  }
  std::fclose(f);
  if (features.empty()) features.push_back("ping=1 sigint=0 variants=\"bughouse\" myname=\"Fake\" done=1");

  position_code_init();
  output_capture_begin();
  ecache_allocate(1024);
  output_capture_end();
  new_game();

  std::string line;
  for (const std::string& cmd : script) {
    const size_t sp = cmd.find(' ');
    const std::string word = cmd.substr(0, sp);
    const std::string arg = sp == std::string::npos ? "" : cmd.substr(sp + 1);
    if (word == "wait") {
      do {
        if (!read_line(line)) return 0;
      } while (!starts_with(line, arg.c_str()));
    } else if (word == "send") {
      say(arg);
    } else if (word == "sleep") {
      sleep_ms(std::atoi(arg.c_str()));
    } else if (word == "noping") {
      answer_pings = false;
    } else if (word == "pong") {
      answer_pings = true;
    } else if (word == "consume") {
      FILE* in = std::fopen(arg.c_str(), "r");
      char first[256] = "";
      if (in) {
        if (!std::fgets(first, sizeof first, in)) first[0] = '\0';
        std::fclose(in);
        first[std::strcspn(first, "\r\n")] = '\0';
        std::fprintf(log_file, "<%s: %s>\n", arg.c_str(), first);
        std::remove(arg.c_str());
      } else {
        std::fprintf(log_file, "<%s missing>\n", arg.c_str());
      }
      std::fflush(log_file);
    } else if (word == "exit") {
      return std::atoi(arg.c_str());
    } else if (word == "crash") {
      std::abort();
    } else if (word == "hang") {
      hang(false);
    } else if (word == "hang-hard") {
      hang(true);
    } else if (word == "random") {
      unsigned seed = 1;
      char mode[16] = "";
      std::sscanf(arg.c_str(), "%u %d %15s", &seed, &think_ms, mode);
      rng.seed(seed);
      san_out = std::strcmp(mode, "san") == 0;
      random_mode = true;
    }
  }
  while (read_line(line)) {
  }
  return 0;
}
