// What the page and scripts send the table beyond the shape every server
// checks (web/messages.h): a move's shape, a partner message that cannot
// carry a second protocol line.
#pragma once
#include <cstddef>
#include <string>

namespace quarlo::play {

// The longest partner message (a server's ptell is about this long).
constexpr size_t MAX_TELL = 200;

// A move as the page writes it in coordinates: e2e4, e7e8q, N@f3.
bool move_shape(const std::string& text);

// A partner message: 1 to MAX_TELL printable characters (UTF-8 welcome),
// none of them a line end or another control character.
bool tell_text(const std::string& text, std::string& why);

}  // namespace quarlo::play
