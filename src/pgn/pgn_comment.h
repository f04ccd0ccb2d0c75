// The comment after a move in bughouse PGN: the mover's clock in seconds,
// then comment commands in the lichess style:
//   {119.562 [%eval 0.35,12]}   {[%clk 0:01:59.5] [%eval #-3]}
// The PGN reader reads a move's comment here.
#pragma once
#include <cstdint>
#include <string>

#include "game/thinking.h"

namespace quarlo::match {

struct MoveComment {
  // The plain seconds when the rest of the comment is only a clock, else a
  // "[%clk H:MM:SS]" command's, else -1.
  int64_t clock_ms = -1;
  Eval eval;         // a "[%eval ...]" command
  std::string text;  // what is left once the commands and the clock are taken out, trimmed
};

// Every "[%...]" command is taken out of the text; those other than clk
// and eval are ignored, as is a command whose value cannot be read.
MoveComment read_move_comment(const std::string& comment);

// Seconds written as "119.562", "0:02:59.9" or "2:59": milliseconds, or -1.
int64_t read_clock_text(const std::string& text);

// "0.35,12", "-1.20", "#3,20", "#-2"; the value of an "[%eval]" command.
std::string eval_text(const Eval& e);
bool read_eval_text(const std::string& text, Eval& e);

}  // namespace quarlo::match
