// The strong mode's weights and margins as engine options: announced with
// the features, set with "option NAME=VALUE" before or between games.
#pragma once

namespace quarlo {

// One "feature option=..." line per weight and margin (strong mode only).
void announce_strong_options();
// Loads the strong mode's network from a weights file ("" or "built-in":
// the program's own); a file that cannot be used is refused with a message
// and the built-in network is used.
void strong_load_network(const char* path);
// "option NAME=VALUE".
void cmd_option(const char* line);

}  // namespace quarlo
