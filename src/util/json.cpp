/*
 * Writes texts as JSON strings and reads JSON into a tree of JsonValue. read_json() runs a
 * JsonReader over the text by recursive descent: value() calls itself for the items of arrays and
 * objects, and each helper moves the shared position at_ forward. The first failure stores its
 * message with the line number, and the false it returns ends the reading at every level.
 */
#include "util/json.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace quarlo::util {

// The first byte tells the length and each later byte carries six bits: 0x20ac becomes e2 82 ac.
void append_utf8(std::string& out, unsigned cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xc0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xe0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  }
}


std::string json_string(const std::string& s) {
  std::string out = "\"";
  // Read as unsigned, so the bytes of UTF-8 characters, 0x80 and above, do not fall under the
  // control characters below and pass unchanged.
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      // These three are legal in JSON as they are; as escapes they cannot be taken for markup when
      // the JSON stands inside a page, and a reader gets the same characters back.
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

const JsonValue* JsonValue::field(const std::string& name) const {
  // With a repeated name the first one wins. The pointer is into this object's own fields and
  // lasts only as long as they do.
  for (const auto& [k, v] : fields)
    if (k == name) return &v;
  return nullptr;
}

bool JsonValue::scalar_text(std::string& out) const {
  // A number comes back as it was written, so 1.50 stays "1.50". For null, arrays and objects the
  // result is false and out is untouched.
  if (type == Type::string || type == Type::number) out = text;
  else if (type == Type::boolean) out = boolean ? "true" : "false";
  else return false;
  return true;
}

namespace {

// Bounds the recursion of value(). The outermost value has depth 0, so 65 arrays inside one
// another are read and the 66th is refused.
constexpr int MAX_DEPTH = 64;

class JsonReader {
 public:
  explicit JsonReader(const std::string& t) : t_(t) {}
  bool value(JsonValue& v, int depth) {
    blanks();
    v = JsonValue{};
    // Taken after the blanks, so it is the line on which the value itself begins.
    v.line = line_;
    if (depth > MAX_DEPTH) return fail("nested too deeply");
    if (at_ >= t_.size()) return fail("a value is missing");
    const char c = t_[at_];
    if (c == '{') {
      v.type = JsonValue::Type::object;
      ++at_;
      blanks();
      // The empty object is settled before the loop, so a name must follow every comma: {"a":1,}
      // fails.
      if (take('}')) return true;
      for (;;) {
        blanks();
        std::string key;
        if (at_ >= t_.size() || t_[at_] != '"') return fail("a field's name in quotes is expected");
        if (!string(key)) return false;
        blanks();
        if (!take(':')) return fail("':' is expected after \"" + key + "\"");
        JsonValue item;
        if (!value(item, depth + 1)) return false;
        // Fields keep the order of the text, and repeated names are all kept.
        v.fields.emplace_back(key, std::move(item));
        blanks();
        if (take('}')) return true;
        if (!take(',')) return fail("',' or '}' is expected");
      }
    }
    if (c == '[') {
      v.type = JsonValue::Type::array;
      ++at_;
      blanks();
      if (take(']')) return true;
      for (;;) {
        JsonValue item;
        if (!value(item, depth + 1)) return false;
        v.items.push_back(std::move(item));
        blanks();
        if (take(']')) return true;
        if (!take(',')) return fail("',' or ']' is expected");
      }
    }
    if (c == '"') {
      v.type = JsonValue::Type::string;
      return string(v.text);
    }
    // Only the word's own letters are compared. What follows is left to the caller: in "truex" the
    // x fails in end() as text after the value.
    for (const char* word : {"true", "false", "null"})
      if (t_.compare(at_, std::strlen(word), word) == 0) {
        at_ += std::strlen(word);
        v.type = word[0] == 'n' ? JsonValue::Type::null : JsonValue::Type::boolean;
        v.boolean = word[0] == 't';
        return true;
      }
    if (c == '-' || (c >= '0' && c <= '9')) {
      const size_t start = at_;
      while (at_ < t_.size() && std::strchr("+-0123456789.eE", t_[at_])) ++at_;
      v.type = JsonValue::Type::number;
      v.text = t_.substr(start, at_ - start);
      char* end = nullptr;
      v.number = std::strtod(v.text.c_str(), &end);
      // strtod() stops where the number ends, so 1.2.3 leaves end at the second dot and is
      // refused, as is a lone minus sign.
      if (*end) return fail("a bad number " + v.text);
      return true;
    }
    return fail(std::string("unexpected '") + c + "'");
  }
  bool end() {
    blanks();
    return at_ >= t_.size() || fail("text after the value");
  }
  std::string error;

 private:
  // A reference, not a copy: the text must outlive the reader.
  const std::string& t_;
  size_t at_ = 0;
  // Counted in blanks() alone, which is enough because string() refuses a raw line break.
  int line_ = 1;

  bool fail(const std::string& what) {
    error = "line " + std::to_string(line_) + ": " + what;
    return false;
  }
  void blanks() {
    // strchr() also finds the zero that ends its list, so the last test keeps a zero byte in the
    // text from passing as a blank.
    while (at_ < t_.size() && std::strchr(" \t\r\n", t_[at_]) && t_[at_]) {
      if (t_[at_] == '\n') ++line_;
      ++at_;
    }
  }
  bool take(char c) {
    if (at_ < t_.size() && t_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  bool hex4(unsigned& cp) {
    // Checked once for all four digits, so the loop can read without looking at the end again.
    if (at_ + 4 > t_.size()) return fail("a short \\u escape");
    cp = 0;
    for (int k = 0; k < 4; ++k) {
      const char h = t_[at_++];
      cp <<= 4;
      if (h >= '0' && h <= '9') cp |= static_cast<unsigned>(h - '0');
      else if (h >= 'a' && h <= 'f') cp |= static_cast<unsigned>(h - 'a' + 10);
      else if (h >= 'A' && h <= 'F') cp |= static_cast<unsigned>(h - 'A' + 10);
      else return fail("a bad \\u escape");
    }
    return true;
  }
  // Expects at_ on the opening quote and adds to out, which both callers pass in empty.
  bool string(std::string& out) {
    ++at_;  // the opening quote
    for (;;) {
      if (at_ >= t_.size()) return fail("a text without its closing quote");
      const char c = t_[at_++];
      if (c == '"') return true;
      if (static_cast<unsigned char>(c) < 0x20) return fail("a line break or control character inside a text");
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at_ >= t_.size()) return fail("a text without its closing quote");
      const char e = t_[at_++];
      switch (e) {
        case '"': case '\\': case '/': out += e; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          unsigned cp = 0;
          if (!hex4(cp)) return false;
          if (cp >= 0xd800 && cp < 0xdc00 && t_.compare(at_, 2, "\\u") == 0) {
            at_ += 2;
            unsigned low = 0;
            if (!hex4(low)) return false;
            if (low < 0xdc00 || low >= 0xe000) return fail("a bad \\u surrogate pair");
            cp = 0x10000 + ((cp - 0xd800) << 10) + (low - 0xdc00);
          }
          append_utf8(out, cp);
          break;
        }
        default:
          return fail(std::string("an unknown escape \\") + e);
      }
    }
  }
};

}  // namespace

bool read_json(const std::string& text, JsonValue& out, std::string& error) {
  JsonReader r(text);
  // end() runs only after a whole value was read. On failure out may hold the part read so far; on
  // success error is left alone.
  if (r.value(out, 0) && r.end()) return true;
  error = r.error;
  return false;
}

}  // namespace quarlo::util
