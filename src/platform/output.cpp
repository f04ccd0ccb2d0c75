/*
 * Formats text and sends it down one path: write_all gathers it while a hold is open, otherwise
 * write_out appends it to the capture buffer or writes it to descriptor 1. The hold is asked
 * first, so held text reaches a capture only if the outermost release comes before the capture
 * ends.
 */
#include "platform/output.h"

#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace quarlo {

namespace {
bool capturing = false;
std::string capture_buffer;
int holding = 0;  // holds may nest: the outermost release writes
std::string held;
void write_out(const char* data, size_t n) {
  if (capturing) {
    capture_buffer.append(data, n);
    return;
  }
  while (n > 0) {
    ssize_t w = ::write(1, data, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return;  // the interface has gone; nothing sensible to do
    }
    // A pipe may take only part of the data; go on from the first unwritten byte.
    data += w;
    n -= static_cast<size_t>(w);
  }
}

void write_all(const char* data, size_t n) {
  if (holding)
    held.append(data, n);
  else
    write_out(data, n);
}
}  // namespace

void output_hold() { ++holding; }

void output_release() {
  if (holding > 0 && --holding > 0) return;
  write_out(held.data(), held.size());
  held.clear();
}

void out(const char* fmt, ...) {
  char small[1024];
  va_list ap;
  va_start(ap, fmt);
  // The first vsnprintf uses up ap, so the second pass needs its own copy.
  va_list ap2;
  va_copy(ap2, ap);
  int n = std::vsnprintf(small, sizeof small, fmt, ap);
  va_end(ap);
  if (n < 0) {
    va_end(ap2);
    return;
  }
  // n leaves out the closing NUL: 1023 characters fit in small, 1024 go to big.
  if (static_cast<size_t>(n) < sizeof small) {
    write_all(small, static_cast<size_t>(n));
  } else {
    std::string big(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(big.data(), big.size(), fmt, ap2);
    write_all(big.data(), static_cast<size_t>(n));
  }
  va_end(ap2);
}

void out_text(const char* text) { write_all(text, std::strlen(text)); }

void output_capture_begin() {
  capturing = true;
  capture_buffer.clear();
}

std::string output_capture_end() {
  capturing = false;
  std::string s;
  s.swap(capture_buffer);
  return s;
}

}  // namespace quarlo
