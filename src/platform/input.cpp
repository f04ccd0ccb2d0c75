/*
 * Reads standard input, or a text set for tests, through one 4096-byte buffer shared by the
 * readers. read_line, input_peek and input_get take their bytes by way of fill(), which blocks for
 * more only once the buffer is used up, so a byte left by one is the next seen by another.
 * input_waiting looks without reading.
 */
#include "platform/input.h"
#include "platform/output.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace quarlo {

namespace {
char buffer[4096];
int buf_pos = 0;
int buf_len = 0;
bool at_eof = false;
bool from_text = false;
std::string text_source;
size_t text_pos = 0;

// Refill the buffer; blocks until something arrives or input ends.
bool fill() {
  if (buf_pos < buf_len) return true;
  if (at_eof) return false;
  buf_pos = buf_len = 0;
  if (from_text) {
    size_t n = text_source.size() - text_pos;
    if (n == 0) {
      at_eof = true;
      return false;
    }
    if (n > sizeof buffer) n = sizeof buffer;
    text_source.copy(buffer, n, text_pos);
    text_pos += n;
    buf_len = static_cast<int>(n);
    return true;
  }
  for (;;) {
    ssize_t r = ::read(0, buffer, sizeof buffer);
    if (r > 0) {
      buf_len = static_cast<int>(r);
      return true;
    }
    if (r < 0 && errno == EINTR) continue;
    // A read of 0 and an error other than EINTR both count as the end, which holds until the input
    // is set again.
    at_eof = true;
    return false;
  }
}
}  // namespace

bool read_line(char* buf) {
  output_flush();  // nothing written waits while the program waits for input
  int kept = 0;
  bool got_any = false;
  for (;;) {
    if (!fill()) break;
    char c = buffer[buf_pos++];
    got_any = true;
    if (c == '\n') break;
    if (kept < LINE_KEEP) buf[kept++] = c;
  }
  if (kept > 0 && buf[kept - 1] == '\r') --kept;  // interfaces on other systems
  buf[kept] = '\0';
  // An empty line still gives true, and so does a last line without a newline.
  return got_any;
}

bool input_waiting() {
  if (buf_pos < buf_len) return true;
  if (at_eof) return true;  // end of input counts as something to act on
  if (from_text) return text_pos < text_source.size();
  pollfd p{0, POLLIN, 0};
  int r = ::poll(&p, 1, 0);
  return r > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

int input_peek() {
  if (!fill()) return -1;
  // The cast keeps byte 255 apart from the -1 that means end.
  return static_cast<unsigned char>(buffer[buf_pos]);
}

int input_get() {
  if (!fill()) return -1;
  return static_cast<unsigned char>(buffer[buf_pos++]);
}

bool input_eof() { return at_eof && buf_pos >= buf_len; }

void input_use_text(const char* text) {
  from_text = true;
  text_source = text;
  text_pos = 0;
  buf_pos = buf_len = 0;
  at_eof = false;
}

void input_use_fd() {
  from_text = false;
  buf_pos = buf_len = 0;
  at_eof = false;
}

}  // namespace quarlo
