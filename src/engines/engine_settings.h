// What the user says about one engine on the command line: its command and
// the key=value settings after it (name=, option.NAME=VALUE, file=PATH), and
// the options an engine announces with "feature option=" against which the
// option settings are checked.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quarlo::match {

struct EngineSpec {
  std::vector<std::string> argv;  // the command, split into words
  std::string command;            // as the user wrote it
  std::string name;               // name=: the name in the PGN and the tables ("" = its own)
  std::vector<std::pair<std::string, std::string>> options;  // option.NAME=VALUE, in order
  std::vector<std::string> files;  // file=PATH, absolute
  std::string dir;                 // dir=DIR, absolute: its working directory ("" = one of the runner's)
  std::string conf;                // conf=NAME in place of the command: the engines file's engine
  // Limits of its own; unset ones follow --each, then the match.
  struct Control {
    int64_t base_ms = 0, inc_ms = 0;
    bool operator==(const Control&) const = default;
  };
  std::optional<Control> tc;               // tc=BASE[+INC]: its own clock (time odds)
  std::optional<int> st;                   // st=SECONDS: a fixed time per move, sent as "st"
  std::optional<int> depth;                // depth=N, sent as "sd"
  std::optional<long long> nps;            // nps=N, sent as "nps"; needs feature nps=1
  std::optional<int64_t> timemargin_ms;    // timemargin=MS: its flag falls below -MS
  std::optional<bool> restart;             // restart=on: a fresh process for every game

  // The command and the settings as one line, for the output and the state.
  std::string text() const;
};

// "2" (minutes), "2+12", "0:30+0", "1:30+2": base in minutes or M:SS,
// increment in seconds.
bool read_time_control(const std::string& text, int64_t& base_ms, int64_t& inc_ms);
// The control in the form read_time_control reads: "2+0", "0:05+0".
std::string time_control_text(int64_t base_ms, int64_t inc_ms);

// Settings of one engine that cannot both hold (tc= and st=, depth= and
// st=): false with a message naming them.
bool check_setting_pairs(const EngineSpec& spec, std::string& error);

// The settings of --each that the engine does not set itself (nor
// displaces: its own st= leaves out a tc= and depth= of --each, its own tc=
// or depth= an st=).
void apply_each(EngineSpec& spec, const EngineSpec& each);

// Reads one key=value setting word into spec. False with a message naming
// the word when it is no setting or its value is unusable (a file that
// cannot be read, a number out of range).
bool add_engine_setting(const std::string& word, EngineSpec& spec, std::string& error);

// Does the word have the form of a setting (key=value, key of letters,
// digits, dots, quotes)? Used to tell settings from the next option.
bool looks_like_setting(const std::string& word);

// An option announced as feature option="NAME -TYPE ...".
struct OptionDecl {
  std::string name;
  std::string type;                  // spin, slider, check, combo, string, file, path, button, save, reset
  long long min = 0, max = 0;        // spin and slider
  std::vector<std::string> choices;  // combo
};

// Reads the value of an option feature; false when it has no known type.
bool parse_option_decl(const std::string& value, OptionDecl& decl);

// The line to send for a setting of an announced option, or false with a
// message when the value does not fit the option's type.
bool option_command(const OptionDecl& decl, const std::string& value, std::string& line, std::string& error);

}  // namespace quarlo::match
