/*
 * Reads flat JSON objects of strings and makes and compares tokens. A cursor walks the message
 * once from left to right, and the first fault ends the reading with its reason. Pairs read before
 * the fault stay in the map, so a caller may look at them but must go by the result. The token
 * functions stand apart and share nothing with the reader.
 */
#include "web/messages.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "util/json.h"

namespace quarlo::web {

namespace {

// A cursor over a text it only refers to, so the text must outlive it. Each method starts at i and
// leaves i behind what it took; after a failure i may stand in the middle of something.
struct Reader {
  const std::string& s;
  size_t i = 0;
  void blanks() {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
  }
  // Four hex digits, the first the highest: "00e9" gives 0xE9. The length is checked up front, so
  // the loop needs no test of its own.
  bool hex4(unsigned& v) {
    if (i + 4 > s.size()) return false;
    v = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = s[i++];
      v <<= 4;
      if (c >= '0' && c <= '9') v |= static_cast<unsigned>(c - '0');
      else if (c >= 'a' && c <= 'f') v |= static_cast<unsigned>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') v |= static_cast<unsigned>(c - 'A' + 10);
      else return false;
    }
    return true;
  }
  bool string(std::string& out, std::string& why) {
    if (i >= s.size() || s[i] != '"') {
      why = "a string was expected";
      return false;
    }
    ++i;
    out.clear();
    while (i < s.size()) {
      const unsigned char c = static_cast<unsigned char>(s[i++]);
      if (c == '"') return true;
      if (c < 0x20) {
        why = "a control character in a string";
        return false;
      }
      if (c != '\\') {
        out += static_cast<char>(c);
        continue;
      }
      // A backslash as the last character leaves the loop, not the switch below, and is reported
      // as a missing closing quote.
      if (i >= s.size()) break;
      const char e = s[i++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          unsigned cp = 0;
          if (!hex4(cp)) {
            why = "a bad \\u escape";
            return false;
          }
          if (cp >= 0xD800 && cp < 0xDC00) {
            unsigned low = 0;
            if (i + 2 > s.size() || s[i] != '\\' || s[i + 1] != 'u' || (i += 2, !hex4(low)) || low < 0xDC00 ||
                low >= 0xE000) {
              why = "a lone surrogate in a \\u escape";
              return false;
            }
            // Each half carries 10 bits: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          } else if (cp >= 0xDC00 && cp < 0xE000) {
            why = "a lone surrogate in a \\u escape";
            return false;
          }
          util::append_utf8(out, cp);
          break;
        }
        default:
          why = "a bad escape in a string";
          return false;
      }
    }
    why = "a string without its closing quote";
    return false;
  }
};

}  // namespace

bool read_message(const std::string& text, Fields& fields, std::string& why) {
  fields.clear();
  if (text.size() > MAX_MESSAGE) {
    why = "the message is longer than " + std::to_string(MAX_MESSAGE) + " bytes";
    return false;
  }
  Reader r{text};
  r.blanks();
  if (r.i >= text.size() || text[r.i] != '{') {
    why = "the message is no JSON object";
    return false;
  }
  ++r.i;
  r.blanks();
  if (r.i < text.size() && text[r.i] == '}') {
    ++r.i;
  } else {
    for (;;) {
      r.blanks();
      std::string key, value;
      if (!r.string(key, why)) return false;
      r.blanks();
      if (r.i >= text.size() || text[r.i] != ':') {
        why = "a \":\" was expected after \"" + key + "\"";
        return false;
      }
      ++r.i;
      r.blanks();
      if (r.i >= text.size() || text[r.i] != '"') {
        why = "\"" + key + "\" needs a string value";
        return false;
      }
      if (!r.string(value, why)) return false;
      if (!fields.emplace(key, value).second) {
        why = "\"" + key + "\" is given twice";
        return false;
      }
      r.blanks();
      if (r.i < text.size() && text[r.i] == ',') {
        // Back at the top a key must follow, so a comma before the closing brace is refused.
        ++r.i;
        continue;
      }
      if (r.i < text.size() && text[r.i] == '}') {
        ++r.i;
        break;
      }
      why = "a \",\" or \"}\" was expected";
      return false;
    }
  }
  r.blanks();
  if (r.i != text.size()) {
    why = "text after the JSON object";
    return false;
  }
  return true;
}

// The loop runs over the whole of token whatever given holds, gathering differences in diff
// instead of stopping at the first. A shorter given is filled up with zeros, and the length test
// has already marked it as different. An empty token matches nothing.
bool same_token(const std::string& given, const std::string& token) {
  unsigned diff = given.size() == token.size() ? 0 : 1;
  for (size_t k = 0; k < token.size(); ++k) diff |= static_cast<unsigned char>(token[k]) ^
                                                 static_cast<unsigned char>(k < given.size() ? given[k] : 0);
  return diff == 0 && !token.empty();
}

bool random_token(std::string& token) {
  unsigned char bytes[16];
  const int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  size_t got = 0;
  while (got < sizeof bytes) {
    // A read may bring fewer bytes than asked or be interrupted by a signal, so the loop goes on
    // from got until all 16 are there.
    const ssize_t r = read(fd, bytes + got, sizeof bytes - got);
    if (r > 0) got += static_cast<size_t>(r);
    else if (r < 0 && errno == EINTR) continue;
    else break;
  }
  close(fd);
  if (got < sizeof bytes) return false;
  static const char HEX[] = "0123456789abcdef";
  // Reached only with all the bytes in hand, so a failure leaves the caller's token as it was.
  // Each byte gives two digits: 0xA7 becomes "a7".
  token.clear();
  for (unsigned char b : bytes) {
    token += HEX[b >> 4];
    token += HEX[b & 15];
  }
  return true;
}

}  // namespace quarlo::web
