// An engines file (--engines FILE), in the form of cutechess-cli's
// engines.json: an array of engines, each an object with "name" and
// "command", and optionally "workingDirectory", "protocol" (xboard),
// "options" (an array of {"name", "value"}, or an object of NAME: VALUE)
// and "settings" (an object of the runner's own engine settings: tc, st,
// depth, nps, timemargin, restart, file).
#pragma once
#include <string>
#include <vector>

#include "engines/engine_settings.h"

namespace quarlo::match {

struct EnginesFile {
  std::vector<EngineSpec> engines;  // each named (name=) after its entry
  const EngineSpec* find(const std::string& name) const;
};

// False with a message naming the file and the entry at fault.
bool read_engines_file(const std::string& path, EnginesFile& out, std::string& error);

}  // namespace quarlo::match
