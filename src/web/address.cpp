/*
 * Splits a listening address into host and port, working on copies so that the caller's two values
 * change only once the whole text has passed.
 */
#include "web/address.h"

#include "util/text.h"

namespace quarlo::web {

bool read_address(const std::string& text, const std::string& what, std::string& host, int& port, std::string& error) {
  std::string h = host, p = text;
  if (!text.empty() && text[0] == '[') {
    const size_t close = text.find(']');
    if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':') {
      error = what + " needs ADDR:PORT, [IPV6]:PORT or PORT: " + text;
      return false;
    }
    h = text.substr(1, close - 1);
    p = text.substr(close + 2);
  } else if (const size_t colon = text.rfind(':'); colon != std::string::npos) {
    // Two colons without brackets leave open where the port starts: "::1:8080" has its first at 0
    // and its last at 3 and is refused.
    if (text.find(':') != colon) {
      error = what + ": an IPv6 address goes in brackets: [" + text.substr(0, colon) + "]:PORT";
      return false;
    }
    // A colon at 0, as in ":8080", names no host, so the one passed in stays.
    if (colon) h = text.substr(0, colon);
    p = text.substr(colon + 1);
  }
  long long n = 0;
  if (!util::read_integer(p, 0, 65535, n)) {
    error = what + " needs a port from 0 to 65535: " + text;
    return false;
  }
  host = h;
  port = static_cast<int>(n);
  return true;
}

}  // namespace quarlo::web
