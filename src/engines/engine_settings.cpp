/*
 * Turns the words of an engine's settings into an EngineSpec and back, and checks option values
 * against what the engine announces. add_engine_setting reads one word at a time into the spec,
 * apply_each fills what is still unset from a shared spec, and text writes a spec out again.
 * Separately, parse_option_decl turns an announced option into an OptionDecl, by which
 * option_command checks a value and builds the line to send. Functions with an error parameter
 * return false on failure and leave the message there.
 */
#include "engines/engine_settings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "engines/process.h"
#include "game/record_text.h"
#include "util/text.h"

namespace quarlo::match {

namespace {

using util::trim;

// A word that needs quotes to stand as one word of a command line.
std::string quoted_word(const std::string& w) {
  // Empty text and text with blanks, quotes or backslashes are wrapped in double quotes; inside
  // them a double quote or backslash gets a backslash, which split_command takes off again. name=A
  // B becomes "name=A B".
  if (!w.empty() && w.find_first_of(" \t'\"\\") == std::string::npos) return w;
  std::string out = "\"";
  for (char c : w) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

const char* const OPTION_TYPES[] = {"spin", "slider", "check", "combo", "string",
                                    "file", "path", "button", "save", "reset"};

}  // namespace

std::string EngineSpec::text() const {
  std::string s = command;
  if (!name.empty()) s += " " + quoted_word("name=" + name);
  for (const auto& [key, value] : options) s += " " + quoted_word("option." + key + "=" + value);
  for (const std::string& f : files) s += " " + quoted_word("file=" + f);
  if (!dir.empty()) s += " " + quoted_word("dir=" + dir);
  if (tc) s += " tc=" + time_control_text(tc->base_ms, tc->inc_ms);
  if (st) s += " st=" + std::to_string(*st);
  if (depth) s += " depth=" + std::to_string(*depth);
  if (nps) s += " nps=" + std::to_string(*nps);
  if (timemargin_ms) s += " timemargin=" + std::to_string(*timemargin_ms);
  if (restart) s += std::string(" restart=") + (*restart ? "on" : "off");
  return s;
}

// 5:30+2 gives 330000 and 2000 ms, 0:30 gives 30000 and 0. Seconds need two digits, so 5:3 is
// refused. A zero base is refused whatever the increment, but only after both results are written,
// so they mean nothing when this returns false.
bool read_time_control(const std::string& text, int64_t& base_ms, int64_t& inc_ms) {
  std::string base = text, inc = "0";
  const size_t plus = text.find('+');
  if (plus != std::string::npos) {
    base = text.substr(0, plus);
    inc = text.substr(plus + 1);
  }
  long long minutes = 0, seconds = 0, increment = 0;
  const size_t colon = base.find(':');
  auto in = [](const std::string& t, long long lo, long long hi, long long& v) { return util::read_integer(t, lo, hi, v); };
  if (colon != std::string::npos) {
    if (!in(base.substr(0, colon), 0, 600, minutes)) return false;
    const std::string sec = base.substr(colon + 1);
    if (sec.size() != 2 || !in(sec, 0, 59, seconds)) return false;
  } else if (!in(base, 0, 600, minutes)) {
    return false;
  }
  if (!in(inc, 0, 600, increment)) return false;
  base_ms = (minutes * 60 + seconds) * 1000;
  inc_ms = increment * 1000;
  return base_ms > 0;
}

// Writes a form that read_time_control takes: 305000 and 2000 give 5:05+2, 300000 and 0 give 5+0.
// Parts of a second are dropped by the divisions.
std::string time_control_text(int64_t base_ms, int64_t inc_ms) {
  const int64_t b = base_ms / 1000;
  return std::to_string(b / 60) + (b % 60 ? ":" + std::string(b % 60 < 10 ? "0" : "") + std::to_string(b % 60) : "") +
         "+" + std::to_string(inc_ms / 1000);
}

bool check_setting_pairs(const EngineSpec& spec, std::string& error) {
  // A fixed time per move is sent in place of the clock, and a depth limit
  // would cut it short: the engine could not be held to both.
  if (spec.st && spec.tc) {
    error = "tc=" + time_control_text(spec.tc->base_ms, spec.tc->inc_ms) + " and st=" + std::to_string(*spec.st) +
            " cannot both hold: st= is a fixed time per move in place of a clock";
    return false;
  }
  if (spec.st && spec.depth) {
    error = "depth=" + std::to_string(*spec.depth) + " and st=" + std::to_string(*spec.st) +
            " cannot both hold: give a fixed time per move or a depth";
    return false;
  }
  return true;
}

// What the engine has of its own wins. If spec holds no conflicting limits at the start, none
// arise here, whatever each holds.
void apply_each(EngineSpec& spec, const EngineSpec& each) {
  if (spec.name.empty()) spec.name = each.name;
  for (const auto& [key, value] : each.options) {
    bool own = false;
    // Compared by name alone: an own Hash=64 stays against a shared Hash=128, while a shared
    // Threads=2 is added behind it.
    for (const auto& o : spec.options) own = own || o.first == key;
    if (!own) spec.options.emplace_back(key, value);
  }
  // Files are copied under their bare names, so paths with the same last part would collide.
  // Without a slash, npos + 1 wraps to 0 and the whole text is kept.
  auto base = [](const std::string& f) { return f.substr(f.find_last_of('/') + 1); };
  for (const std::string& f : each.files) {
    bool own = false;
    for (const std::string& g : spec.files) own = own || base(g) == base(f);
    if (!own) spec.files.push_back(f);
  }
  if (spec.dir.empty()) spec.dir = each.dir;
  // A limit of its own displaces one of --each that it cannot go with.
  if (!spec.tc && !spec.st) spec.tc = each.tc;
  // The order of these three decides: a shared tc is taken first and then keeps out a shared st,
  // and a shared st keeps out a shared depth. An engine with its own depth=8 takes a shared tc but
  // not a shared st.
  if (!spec.st && !spec.tc && !spec.depth) spec.st = each.st;
  if (!spec.depth && !spec.st) spec.depth = each.depth;
  // From here on the test is whether a value is present, not what it is, so the engine's own
  // timemargin=0 or restart=off holds against a shared one.
  if (!spec.nps) spec.nps = each.nps;
  if (!spec.timemargin_ms) spec.timemargin_ms = each.timemargin_ms;
  if (!spec.restart) spec.restart = each.restart;
}

// tc=5 and option.Hash=64 pass; =5 has no key, and a word starting with -- does not count as a
// setting even with an = in it.
bool looks_like_setting(const std::string& word) {
  const size_t eq = word.find('=');
  if (eq == std::string::npos || eq == 0) return false;
  return word.rfind("--", 0) != 0;
}

bool add_engine_setting(const std::string& word, EngineSpec& spec, std::string& error) {
  const size_t eq = word.find('=');
  if (word.rfind("name=", 0) == 0) {
    spec.name = word.substr(5);
    if (spec.name.empty() || spec.name.find_first_of("\"\n\r\t") != std::string::npos) {
      error = "engine setting " + word + ": the name must be a non-empty text without quotes";
      return false;
    }
    return true;
  }
  if (word.rfind("option.", 0) == 0) {
    // option.NAME=VALUE, or option."NAME WITH BLANKS"=VALUE
    std::string key;
    size_t value_at;
    if (word.size() > 7 && (word[7] == '"' || word[7] == '\'')) {
      // In option."Hash Size"=64 the closing quote is at 17, so the name is the 9 characters from
      // 8 and the value starts at 19.
      const size_t close = word.find(word[7], 8);
      if (close == std::string::npos || close + 1 >= word.size() || word[close + 1] != '=') {
        error = "engine setting " + word + ": a quoted option name must be followed by =VALUE";
        return false;
      }
      key = word.substr(8, close - 8);
      value_at = close + 2;
    } else {
      // Without quotes the name ends at the first =, so the value may hold more of them. Blanks in
      // the name work here too, as when split_command has already removed the quotes.
      key = word.substr(7, eq - 7);
      value_at = eq + 1;
    }
    if (key.empty() || key.find_first_of("=\n\r") != std::string::npos) {
      error = "engine setting " + word + ": no option name";
      return false;
    }
    spec.options.emplace_back(key, word.substr(value_at));
    return true;
  }
  if (word.rfind("file=", 0) == 0) {
    const std::string path = word.substr(5);
    struct stat st;
    std::string why;
    // errno belongs to whichever call failed, as access is not reached when stat fails. Checking
    // now reports a bad path before Engine::start tries to copy the file.
    if (path.empty()) why = "no path given";
    else if (stat(path.c_str(), &st) != 0 || access(path.c_str(), R_OK) != 0) why = std::strerror(errno);
    else if (!S_ISREG(st.st_mode)) why = "not a plain file";
    if (!why.empty()) {
      error = "engine setting " + word + ": cannot copy " + path + " (" + why + ")";
      return false;
    }
    const size_t slash = path.find_last_of('/');
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    for (const std::string& f : spec.files) {
      const size_t s = f.find_last_of('/');
      if (f.substr(s + 1) == base) {
        // Both copies would get the same name in the engine's directory, and the later would
        // overwrite the earlier.
        error = "engine setting " + word + ": a second file named " + base;
        return false;
      }
    }
    spec.files.push_back(absolute_path(path));
    return true;
  }
  if (word.rfind("dir=", 0) == 0) {
    const std::string path = word.substr(4);
    struct stat st;
    std::string why;
    if (path.empty()) why = "no path given";
    else if (stat(path.c_str(), &st) != 0) why = std::strerror(errno);
    else if (!S_ISDIR(st.st_mode)) why = "not a directory";
    else if (access(path.c_str(), W_OK | X_OK) != 0) why = std::strerror(errno);
    if (!why.empty()) {
      error = "engine setting " + word + ": cannot work in " + path + " (" + why + ")";
      return false;
    }
    spec.dir = absolute_path(path);
    return true;
  }
  const std::string key = eq == std::string::npos ? word : word.substr(0, eq);
  const std::string value = eq == std::string::npos ? std::string() : word.substr(eq + 1);
  long long n = 0;
  // Leaves the number in n for the branch that asked. The upper bounds for st and depth fit an
  // int, so their casts lose nothing; nps may reach 2 to the 40th and is stored without one.
  auto number = [&](long long lo, long long hi, const char* what) {
    if (util::read_integer(value, lo, hi, n)) return true;
    error = "engine setting " + word + ": " + what;
    return false;
  };
  if (key == "tc") {
    EngineSpec::Control c;
    if (!read_time_control(value, c.base_ms, c.inc_ms)) {
      error = "engine setting " + word + ": a time control is BASE[+INC], base in minutes or M:SS, increment in seconds";
      return false;
    }
    spec.tc = c;
    return true;
  }
  if (key == "st") {
    if (!number(1, 86400, "needs whole seconds from 1")) return false;
    spec.st = static_cast<int>(n);
    return true;
  }
  if (key == "depth") {
    if (!number(1, 1000, "needs a depth from 1 to 1000")) return false;
    spec.depth = static_cast<int>(n);
    return true;
  }
  if (key == "nps") {
    if (!number(1, 1LL << 40, "needs a node rate from 1")) return false;
    spec.nps = n;
    return true;
  }
  if (key == "timemargin") {
    if (!number(0, 3600000, "needs milliseconds from 0")) return false;
    spec.timemargin_ms = n;
    return true;
  }
  if (key == "restart") {
    if (value != "on" && value != "off") {
      error = "engine setting " + word + ": restart is on or off";
      return false;
    }
    spec.restart = value == "on";
    return true;
  }
  error = "unknown engine setting " + word +
          " (name=TEXT, option.NAME=VALUE, file=PATH, dir=DIR, tc=BASE[+INC], st=SECONDS, depth=N, nps=N, "
          "timemargin=MS or restart=on)";
  return false;
}

bool parse_option_decl(const std::string& value, OptionDecl& decl) {
  // The name may hold blanks; the type is the first " -WORD" that names one.
  size_t pos = 0;
  for (;;) {
    const size_t dash = value.find(" -", pos);
    if (dash == std::string::npos) return false;
    size_t end = value.find(' ', dash + 2);
    const std::string type = value.substr(dash + 2, end == std::string::npos ? std::string::npos : end - dash - 2);
    bool known = false;
    for (const char* t : OPTION_TYPES) known = known || type == t;
    if (!known) {
      // Not a type, so this dash belongs to the name; the search goes on one character later. Anti
      // -X -check 1 declares an option named Anti -X.
      pos = dash + 1;
      continue;
    }
    decl = OptionDecl{};
    decl.name = trim(value.substr(0, dash));
    decl.type = type;
    const std::string rest = end == std::string::npos ? std::string() : trim(value.substr(end + 1));
    if (decl.name.empty()) return false;
    if (type == "spin" || type == "slider") {
      // DEFAULT MIN MAX
      const size_t a = rest.find(' ');
      // b is npos if either blank is missing, so one test covers both. For 64 1 1024, a is 2 and b
      // is 4, giving min 1 and max 1024; the default 64 is not read.
      const size_t b = a == std::string::npos ? a : rest.find(' ', a + 1);
      long long lo, hi;
      if (b == std::string::npos || !util::read_integer(trim(rest.substr(a + 1, b - a - 1)), LLONG_MIN, LLONG_MAX, lo) ||
          !util::read_integer(trim(rest.substr(b + 1)), LLONG_MIN, LLONG_MAX, hi))
        return false;
      decl.min = lo;
      decl.max = hi;
    } else if (type == "combo") {
      size_t at = 0;
      for (;;) {
        const size_t sep = rest.find("///", at);
        std::string choice = trim(rest.substr(at, sep == std::string::npos ? std::string::npos : sep - at));
        // The leading * marks the default choice and must go, since option_command compares the
        // user's value with the bare text. *Solid /// Risky gives Solid and Risky.
        if (!choice.empty() && choice[0] == '*') choice.erase(0, 1);
        if (!choice.empty()) decl.choices.push_back(choice);
        if (sep == std::string::npos) break;
        at = sep + 3;
      }
    }
    return true;
  }
}

bool option_command(const OptionDecl& decl, const std::string& value, std::string& line, std::string& error) {
  const std::string what = "option " + decl.name + "=" + value;
  if (decl.type == "button" || decl.type == "save" || decl.type == "reset") {
    if (!value.empty()) {
      error = what + ": a " + decl.type + " option takes no value (write option." + decl.name + "=)";
      return false;
    }
    line = "option " + decl.name;
    return true;
  }
  // A line break would end the command early and make the engine read the rest as a line of its
  // own.
  if (value.find_first_of("\n\r") != std::string::npos) {
    error = what + ": the value holds a line break";
    return false;
  }
  if (decl.type == "spin" || decl.type == "slider") {
    long long v;
    if (!util::read_integer(value, decl.min, decl.max, v)) {
      error = what + ": needs a whole number from " + std::to_string(decl.min) + " to " + std::to_string(decl.max);
      return false;
    }
  } else if (decl.type == "check") {
    if (value != "0" && value != "1") {
      error = what + ": needs 0 or 1";
      return false;
    }
  } else if (decl.type == "combo") {
    bool found = false;
    for (const std::string& c : decl.choices) found = found || c == value;
    if (!found) {
      std::string list;
      for (const std::string& c : decl.choices) list += (list.empty() ? "" : ", ") + c;
      error = what + ": needs one of " + list;
      return false;
    }
  }
  line = "option " + decl.name + "=" + value;
  return true;
}

}  // namespace quarlo::match
