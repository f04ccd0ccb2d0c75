// What the user says about one engine on the command line: its command and
// the key=value settings after it (name=, option.NAME=VALUE, file=PATH), and
// the options an engine announces with "feature option=" against which the
// option settings are checked.
#pragma once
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

  // The command and the settings as one line, for the output and the state.
  std::string text() const;
};

// Reads one key=value setting word into spec. False with a message naming
// the word when it is no setting or its value is unusable (a file that
// cannot be read).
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
