/*
 * Builds a quoted JSON string in one pass over the bytes.
 */
#include "util/json.h"

#include <cstdio>

namespace quarlo::util {

std::string json_string(const std::string& s) {
  std::string out = "\"";
  // Unsigned, so that the bytes of UTF-8 text, 0x80 and up, are not taken for negative values
  // below 0x20 and escaped, but pass through unchanged.
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '<': out += "\\u003c"; break;
      case '>': out += "\\u003e"; break;
      case '&': out += "\\u0026"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

}  // namespace quarlo::util
