// What a page or a script sends a server, checked before anything of it is
// used: a small JSON object of strings; and the tokens that open a seat.
#pragma once
#include <cstddef>
#include <map>
#include <string>

namespace quarlo::web {

// The longest message taken from a page or a script.
constexpr size_t MAX_MESSAGE = 4096;

using Fields = std::map<std::string, std::string>;

// Reads a JSON object whose values are all strings ({"move":"e2e4"}),
// with blanks anywhere JSON allows them and nothing after it. False with
// the reason for anything else (a number, a nested value, a repeated key,
// bad escapes, text beyond MAX_MESSAGE bytes).
bool read_message(const std::string& text, Fields& fields, std::string& why);

// Compares a token given with the seat's in time that does not depend on
// where they differ.
bool same_token(const std::string& given, const std::string& token);

// A token of 128 random bits from /dev/urandom, as 32 hexadecimal digits;
// false when the system's random source cannot be read.
bool random_token(std::string& token);

}  // namespace quarlo::web
