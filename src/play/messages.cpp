/*
 * Checks the spelling of a move and the bytes of a partner message, without looking at any
 * position.
 */
#include "play/messages.h"

namespace quarlo::play {

bool move_shape(const std::string& t) {
  auto file = [](char c) { return c >= 'a' && c <= 'h'; };
  auto rank = [](char c) { return c >= '1' && c <= '8'; };
  // A drop takes a capital piece letter: N@f3 passes, n@f3 and K@f3 do not.
  if (t.size() == 4 && t[1] == '@')
    return std::string("PNBRQ").find(t[0]) != std::string::npos && file(t[2]) && rank(t[3]);
  if (t.size() != 4 && t.size() != 5) return false;
  if (!file(t[0]) || !rank(t[1]) || !file(t[2]) || !rank(t[3])) return false;
  return t.size() == 4 || std::string("nbrq").find(t[4]) != std::string::npos;
}

bool tell_text(const std::string& text, std::string& why) {
  if (text.empty()) {
    why = "the message is empty";
    return false;
  }
  if (text.size() > MAX_TELL) {
    why = "the message is longer than " + std::to_string(MAX_TELL) + " bytes";
    return false;
  }
  // Read as signed char, UTF-8 bytes from 0x80 up would be negative and fail as control
  // characters.
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7F) {
      why = "the message holds a control character";
      return false;
    }
  return true;
}

}  // namespace quarlo::play
