// The runner's small text tools for JSON output.
#pragma once
#include <string>

namespace quarlo::util {

// Text in JSON: quotes, backslashes and control characters escaped, and
// "<", ">" and "&" as \u escapes so that no text can end a script element.
std::string json_string(const std::string& s);

}  // namespace quarlo::util
