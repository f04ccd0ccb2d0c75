// Feeding lines to the command loop in-process and collecting what it says.
#pragma once
#include <cstring>
#include <string>

#include "driver/loop.h"
#include "platform/input.h"
#include "platform/output.h"
#include "support/engine.h"

namespace quarlo {

// One input line through the loop's handling (lower-casing and dispatch).
inline std::string say(const char* text) {
  char line[LINE_KEEP + 1];
  std::strncpy(line, text, LINE_KEEP);
  line[LINE_KEEP] = '\0';
  output_capture_begin();
  handle_line(line);
  return output_capture_end();
}

// Several lines, their output joined.
inline std::string say_all(std::initializer_list<const char*> lines) {
  std::string all;
  for (const char* l : lines) all += say(l);
  return all;
}

}  // namespace quarlo
