// The engine check: one engine taken through a script of the bughouse side
// of the xboard protocol, each item printed with its pass condition, what
// was sent and what came back.
#pragma once
#include <cstdint>
#include <string>

#include "engines/engine_settings.h"

namespace quarlo::match {

struct CheckSettings {
  int64_t feature_timeout_ms = 5000;
  int64_t answer_timeout_ms = 10000;  // for a pong or a move
};

// Runs the check in a fresh working directory; the exit status (0 when
// every item passed).
int check_engine(const EngineSpec& spec, const CheckSettings& settings);

}  // namespace quarlo::match
