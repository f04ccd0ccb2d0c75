// What the page and scripts send to the table, checked before anything of
// it is used: a small JSON object of strings, a move's shape, a partner
// message that cannot carry a second protocol line, the seat's token.
#pragma once
#include <cstddef>
#include <map>
#include <string>

namespace quarlo::play {

// The longest message taken from a page or a script.
constexpr size_t MAX_MESSAGE = 4096;
// The longest partner message (a server's ptell is about this long).
constexpr size_t MAX_TELL = 200;

// Reads a JSON object whose values are all strings ({"move":"e2e4"}),
// with blanks anywhere JSON allows them and nothing after it. False with
// the reason for anything else (a number, a nested value, a repeated key,
// bad escapes, text beyond MAX_MESSAGE bytes).
bool read_message(const std::string& text, std::map<std::string, std::string>& fields, std::string& why);

// A move as the page writes it in coordinates: e2e4, e7e8q, N@f3.
bool move_shape(const std::string& text);

// A partner message: 1 to MAX_TELL printable characters (UTF-8 welcome),
// none of them a line end or another control character.
bool tell_text(const std::string& text, std::string& why);

// Compares a token given with the seat's in time that does not depend on
// where they differ.
bool same_token(const std::string& given, const std::string& token);

// A token of 128 random bits from /dev/urandom, as 32 hexadecimal digits;
// false when the system's random source cannot be read.
bool random_token(std::string& token);

}  // namespace quarlo::play
