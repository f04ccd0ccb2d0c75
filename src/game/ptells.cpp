/*
 * Converts the recording mode to and from text and decides which partner messages the record
 * keeps.
 */
#include "game/ptells.h"

#include <cctype>
#include <sstream>

namespace quarlo::match {

// On unknown text the mode is left untouched.
bool read_ptell_mode(const std::string& text, PtellMode& mode) {
  if (text == "all") mode = PtellMode::all;
  else if (text == "talk") mode = PtellMode::talk;
  else if (text == "none") mode = PtellMode::none;
  else return false;
  return true;
}

const char* ptell_mode_name(PtellMode mode) {
  switch (mode) {
    case PtellMode::all: return "all";
    case PtellMode::talk: return "talk";
    case PtellMode::none: return "none";
  }
  return "?";
}

// Reads the text as key and value pairs and fails at the first token that does not fit. "time 5990
// otim 6000" passes, while "time" alone, "time -" and an empty text do not. Values are limited to
// 12 characters, sign included.
bool is_clock_report(const std::string& text) {
  std::istringstream in(text);
  std::string key, value;
  int reports = 0;
  while (in >> key) {
    if ((key != "time" && key != "otim") || !(in >> value)) return false;
    size_t i = value[0] == '-' ? 1 : 0;
    if (i == value.size() || value.size() > 12) return false;
    for (; i < value.size(); ++i)
      if (!std::isdigit(static_cast<unsigned char>(value[i]))) return false;
    ++reports;
  }
  return reports > 0;
}

bool record_ptell(PtellMode mode, const std::string& text) {
  switch (mode) {
    case PtellMode::all: return true;
    case PtellMode::talk: return !is_clock_report(text);
    case PtellMode::none: return false;
  }
  return true;
}

}  // namespace quarlo::match
