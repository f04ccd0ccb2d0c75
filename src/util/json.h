// The runner's small tools for JSON: text for its output, and a reader of
// small files such as an engines file.
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace quarlo::util {

// Text in JSON: quotes, backslashes and control characters escaped, and
// "<", ">" and "&" as \u escapes so that no text can end a script element.
std::string json_string(const std::string& s);

// A code point (below 0x110000) as UTF-8, for the readers of \u escapes.
void append_utf8(std::string& out, unsigned cp);

struct JsonValue {
  enum class Type { null, boolean, number, string, array, object };
  Type type = Type::null;
  bool boolean = false;
  double number = 0;
  std::string text;  // a string, or a number as it was written
  std::vector<JsonValue> items;                           // an array
  std::vector<std::pair<std::string, JsonValue>> fields;  // an object, in order
  int line = 1;                                           // where it starts

  const JsonValue* field(const std::string& name) const;
  // A number or a string as the text of a setting ("64", "on").
  bool scalar_text(std::string& out) const;
};

// Reads one JSON value that fills the whole text. False with a message
// naming the line of the fault.
bool read_json(const std::string& text, JsonValue& out, std::string& error);

}  // namespace quarlo::util
