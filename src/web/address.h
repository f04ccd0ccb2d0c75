// Where a server listens, as a switch gives it.
#pragma once
#include <string>

namespace quarlo::web {

// "127.0.0.1:8080", "8080", "[::1]:8080", ":8080": host is left as it is
// (the default address) when the text names none. False with a message
// that names the switch (what) for anything else.
bool read_address(const std::string& text, const std::string& what, std::string& host, int& port, std::string& error);

}  // namespace quarlo::web
