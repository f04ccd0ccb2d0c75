#include "driver/epd.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "book/book_state.h"
#include "driver/display.h"
#include "driver/game_record.h"
#include "driver/statistics.h"
#include "driver/think.h"
#include "driver/xboard.h"
#include "eval/eval.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/output.h"
#include "position/fen.h"
#include "position/material.h"
#include "position/notation.h"
#include "position/position.h"
#include "search/poll.h"
#include "search/tt.h"

namespace quarlo {

namespace {
constexpr int EPD_LINE_SIZE = 2000;  // characters of a file line, its end included
// Longest time per move taken, in seconds (its centiseconds fit the setting).
constexpr double MAX_MOVE_SECONDS = 1e6;
constexpr int WHITE_VIEW = 1;

// One line of the file without its line end; the rest of a longer line is
// read and dropped, so that it never passes for a position of its own.
bool read_epd_line(std::FILE* f, char* buf) {
  if (!std::fgets(buf, EPD_LINE_SIZE, f)) return false;
  size_t n = std::strlen(buf);
  if (n > 0 && buf[n - 1] == '\n') {
    buf[--n] = '\0';
  } else if (!std::feof(f)) {
    int c;
    while ((c = std::fgetc(f)) != EOF && c != '\n') {
    }
  }
  if (n > 0 && buf[n - 1] == '\r') buf[--n] = '\0';
  return true;
}

bool blank_line(const char* s) {
  for (; *s; ++s)
    if (*s != ' ' && *s != '\t') return false;
  return true;
}

int32_t seconds_to_centis(const char* text) {
  double seconds = std::atof(text);
  if (!(seconds > 0)) return 0;
  if (seconds > MAX_MOVE_SECONDS) seconds = MAX_MOVE_SECONDS;
  return static_cast<int32_t>(seconds * 100);
}

// Is the engine's move a solution of the line? Plain substring tests on the
// whole line, as the suites are written.
bool judge(const char* line, const Move& move) {
  const bool best = std::strstr(line, "bm") != nullptr;
  if (!best && !std::strstr(line, "am")) {
    out("No best-move or avoid-move found!");
    return false;
  }
  // No move at all solves nothing (and has no SAN text to look for).
  if (is_null_move(move)) return false;
  char san[MOVE_TEXT_SIZE];
  move_to_san(san, move);
  const bool named = std::strstr(line, san) != nullptr;
  return best ? named : !named;
}

// Set up the line's position and let the engine choose; true when solved.
bool run_position(const char* line, int32_t centis) {
  root_to_move = pos.white_to_move ? 0 : 1;
  clear_tt();
  pos.hash = compute_hash();
  pos.hold_hash = HOLD_HASH_START;
  // A record of its own, so that "undo" afterwards stays on this position.
  start_game_record();
  print_board(WHITE_VIEW);
  // The poll answers under the driver's modes as they are now.
  if (poll_input(driver_search_input())) {
    char rest[LINE_KEEP + 1];
    read_line(rest);
  }
  settings.fixed_move_time = centis;
  const int64_t before = cpu_millis();
  const Move move = think();
  const int64_t after = cpu_millis();
  ply = 0;
  print_search_counters(after - before);
  out("Material score: %d   Eval : %d\n", pos.Material, eval());
  out("\n");
  return judge(line, move);
}
}  // namespace

void run_test_suite() {
  char name[LINE_KEEP + 1];
  char answer[LINE_KEEP + 1];
  out("\nName of EPD testsuite: ");
  if (!read_line(name)) name[0] = '\0';
  out("\nTime per move (s): ");
  if (!read_line(answer)) answer[0] = '\0';
  const int32_t centis = seconds_to_centis(answer);
  out("\n");

  std::FILE* f = std::fopen(name, "r");
  if (f) {
    static char line[EPD_LINE_SIZE];
    const int32_t saved_move_time = settings.fixed_move_time;
    int solved = 0, tried = 0;
    while (read_epd_line(f, line)) {
      if (blank_line(line)) continue;
      if (!set_board(line)) {
        out("Illegal position: %s\n", line);
        continue;
      }
      book_line_moves = OUT_OF_BOOK;
      ++tried;
      if (run_position(line, centis)) {
        out("Solution found.\n");
        ++solved;
      } else {
        out("Solution not found.\n");
      }
      out("Solved: %d/%d\n", solved, tried);
    }
    std::fclose(f);
    settings.fixed_move_time = saved_move_time;
  }
  out("\n");
}

void cmd_test(const char*) { run_test_suite(); }

}  // namespace quarlo
