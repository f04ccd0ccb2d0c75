// Which partner messages go into the record. Every message is relayed to
// the partner as it was sent; the record may leave out the machine chatter.
#pragma once
#include <string>

namespace quarlo::match {

// all: every message; talk: all but clock reports; none: no message.
enum class PtellMode { all, talk, none };

// "all", "talk", "none"; false for anything else.
bool read_ptell_mode(const std::string& text, PtellMode& mode);
const char* ptell_mode_name(PtellMode mode);

// A message that is only clock reports, "time N" and "otim N" (centiseconds,
// one or more of them and nothing else), as some engines send their
// partner several times a move.
bool is_clock_report(const std::string& text);

// Whether the record keeps this message under the mode.
bool record_ptell(PtellMode mode, const std::string& text);

}  // namespace quarlo::match
