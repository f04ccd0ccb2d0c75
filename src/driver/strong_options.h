// The strong mode's weights and margins as engine options: announced with
// the features, set with "option NAME=VALUE" before or between games.
#pragma once

namespace quarlo {

// One "feature option=..." line per weight and margin (strong mode only).
void announce_strong_options();
// "option NAME=VALUE".
void cmd_option(const char* line);

}  // namespace quarlo
