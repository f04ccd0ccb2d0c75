// Game records as lines of text, for the workers' reports to the main
// process, and the escaping of fields that the saved state uses too.
#pragma once
#include <string>
#include <vector>

#include "game/game_record.h"

namespace quarlo::match {

std::string serialize_record(const GameRecord& rec);
bool deserialize_record(const std::string& text, GameRecord& rec);

// Fields separated by tabs: backslash, tab and line breaks escaped.
void escape_into(std::string& out, const std::string& s);
std::string unescape(const std::string& s);
std::vector<std::string> split_tabs(const std::string& line);

}  // namespace quarlo::match
