/*
 * Runs one engine as a child process and exchanges text lines with it over pipes. Going out, queue
 * appends a line to outbuf_ and flush writes as much as the pipe takes; coming in, read_input
 * fills in_, cut_lines records where each line lies, and next_line hands the lines out as views.
 * start clears this state before it spawns the process. take_features then records what the engine
 * announces, and apply_settings must come after it, since it checks the user's options against
 * that list.
 */
#include "engines/engine.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace quarlo::match {

// Walks the text once, with i at the next unread character and k at the end of the key. ping=1
// myname="A B" done=1 gives three pairs, the second with the value A B. A quoted value without its
// closing quote runs to the end of the text, and a pair with nothing before the = is dropped.
std::vector<std::pair<std::string, std::string>> parse_feature_line(const std::string& rest) {
  std::vector<std::pair<std::string, std::string>> out;
  size_t i = 0;
  const size_t n = rest.size();
  while (i < n) {
    while (i < n && (rest[i] == ' ' || rest[i] == '\t')) ++i;
    size_t k = i;
    while (k < n && rest[k] != '=' && rest[k] != ' ' && rest[k] != '\t') ++k;
    if (k >= n || rest[k] != '=') {
      // A word without a value: nothing to record; go on after it.
      i = k;
      continue;
    }
    std::string key = rest.substr(i, k - i);
    ++k;
    std::string value;
    if (k < n && rest[k] == '"') {
      size_t end = rest.find('"', k + 1);
      if (end == std::string::npos) end = n;
      value = rest.substr(k + 1, end - k - 1);
      i = end < n ? end + 1 : n;
    } else {
      size_t end = k;
      while (end < n && rest[end] != ' ' && rest[end] != '\t') ++end;
      value = rest.substr(k, end - k);
      i = end;
    }
    if (!key.empty()) out.emplace_back(key, value);
  }
  return out;
}

// in_word is kept apart from word so that an empty quoted word still counts: a "" b gives three
// words, the middle one empty. Quotes may also open inside a word, so name="A B" stays one word.
bool split_command(const std::string& text, std::vector<std::string>& words, std::string& error) {
  words.clear();
  std::string word;
  bool in_word = false;
  char quote = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quote) {
      if (c == quote) {
        quote = 0;
      } else if (c == '\\' && quote == '"' && i + 1 < text.size()) {
        word += text[++i];
      } else {
        word += c;
      }
    } else if (c == '\'' || c == '"') {
      quote = c;
      in_word = true;
    } else if (c == '\\' && i + 1 < text.size()) {
      word += text[++i];
      in_word = true;
    } else if (c == ' ' || c == '\t') {
      if (in_word) words.push_back(word);
      word.clear();
      in_word = false;
    } else {
      word += c;
      in_word = true;
    }
  }
  if (quote) {
    error = "unmatched quote in: " + text;
    return false;
  }
  if (in_word) words.push_back(word);
  if (words.empty()) {
    error = "empty engine command";
    return false;
  }
  return true;
}

bool Engine::start(std::string& error) {
  features = Features{};
  clear_input();
  outbuf_.clear();
  closed = false;
  // The files go in before the process exists, so it finds them from the start. Each lands under
  // its bare file name, and overwriting lets the engine be started again in the same directory.
  for (const std::string& f : spec.files) {
    if (dir.empty()) break;
    std::error_code ec;
    const std::filesystem::path from(f);
    std::filesystem::copy_file(from, std::filesystem::path(dir) / from.filename(),
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) {
      error = "cannot copy " + f + " into " + dir + ": " + ec.message();
      return false;
    }
  }
  if (!spawn_child(argv, dir, dir.empty() ? std::string() : dir + "/stderr.log", child, error)) return false;
  running = true;
  last_output_ms = now_ms();
  std::string base = argv[0];
  size_t slash = base.rfind('/');
  if (slash != std::string::npos) base = base.substr(slash + 1);
  name = base;
  return true;
}

// Options go out one by one as they are checked, so when a later one fails the engine has already
// been sent the earlier ones. The user's name is taken last and replaces the program name that
// start set.
bool Engine::apply_settings(std::string& error) {
  for (const auto& [key, value] : spec.options) {
    const OptionDecl* decl = nullptr;
    for (const OptionDecl& d : features.options)
      if (d.name == key) decl = &d;
    if (!decl) {
      std::string list;
      for (const OptionDecl& d : features.options) list += (list.empty() ? "" : ", ") + d.name;
      error = "engine " + std::to_string(number) + " (" + spec.command + ") announced no option \"" + key + "\"" +
              (list.empty() ? std::string(" (it announced none)") : " (it announced: " + list + ")");
      return false;
    }
    std::string line;
    if (!option_command(*decl, value, line, error)) {
      error = "engine " + std::to_string(number) + " (" + spec.command + "): " + error;
      return false;
    }
    send(line);
  }
  if (spec.nps && !features.nps) {
    error = "engine " + std::to_string(number) + " (" + spec.command + "): nps=" + std::to_string(*spec.nps) +
            " needs an engine that announces feature nps=1";
    return false;
  }
  if (!spec.name.empty()) name = spec.name;
  return true;
}

// The line is logged here and not when it is written, so the log shows queue order even while the
// pipe is full. With no process or a closed pipe the line is dropped without a log entry.
void Engine::queue(const std::string& line) {
  if (!running || child.to_child < 0) return;
  if (log) log(number, '>', line);
  outbuf_ += line;
  outbuf_ += '\n';
}

void Engine::send(const std::string& line) {
  queue(line);
  if (running) flush();
}

// True does not mean that all is written: when the pipe is full the remainder stays in outbuf_ and
// a later flush goes on from there. Other failures, apart from an interrupted write, drop the
// queue and set to_child to -1, after which queue takes nothing more.
bool Engine::flush() {
  while (!outbuf_.empty() && child.to_child >= 0) {
    ssize_t w = write(child.to_child, outbuf_.data(), outbuf_.size());
    if (w > 0) {
      outbuf_.erase(0, static_cast<size_t>(w));
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    // The engine closed its input (it has gone or is going).
    outbuf_.clear();
    close(child.to_child);
    child.to_child = -1;
    return false;
  }
  return child.to_child >= 0;
}

void Engine::clear_input() {
  cut_ = end_ = 0;
  ready_.clear();
  ready_next_ = 0;
  skipping_ = false;
}

// Gives the next read READ_ROOM bytes at least: what is still needed (the
// lines not taken, the line begun) moves to the front, and the buffer grows
// only when that does not free enough.
void Engine::make_room() {
  if (ready_next_ == ready_.size()) {
    ready_.clear();
    ready_next_ = 0;
  }
  const size_t keep = ready_next_ < ready_.size() ? ready_[ready_next_].at : cut_;
  if (keep == end_) {
    cut_ = end_ = 0;  // the common case: everything read is taken
    ready_.clear();
    ready_next_ = 0;
  }
  // An empty in_ first grows to 32768 bytes. With 20000 bytes in it and the first needed one at
  // 19000, the move leaves end_ at 1000 and 31768 bytes free, so it does not grow; if all 20000
  // are needed, it doubles to 65536.
  if (in_.size() - end_ >= READ_ROOM) return;
  if (keep > 0 && keep < end_) {
    std::memmove(in_.data(), in_.data() + keep, end_ - keep);
    // Spans are offsets from the start of in_, so each waiting one shifts by the same amount as
    // the text. cut_ and end_ must follow, or lines would be read from the wrong place.
    for (size_t k = ready_next_; k < ready_.size(); ++k) ready_[k].at -= keep;
    ready_.erase(ready_.begin(), ready_.begin() + static_cast<std::ptrdiff_t>(ready_next_));
    ready_next_ = 0;
    cut_ -= keep;
    end_ -= keep;
  }
  if (in_.size() - end_ < READ_ROOM) in_.resize(std::max(2 * in_.size(), end_ + 2 * READ_ROOM));
}

void Engine::read_input() {
  if (child.from_child < 0) {
    closed = true;
    return;
  }
  for (;;) {
    make_room();
    const size_t room = in_.size() - end_;
    const ssize_t r = read(child.from_child, in_.data() + end_, room);
    if (r > 0) {
      end_ += static_cast<size_t>(r);
      last_read_us = now_us();
      last_output_ms = last_read_us / 1000;
      cut_lines();
      // A short read took all there was: the next wait says when more comes.
      if (static_cast<size_t>(r) < room) break;
      continue;
    }
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    closed = true;  // end of output, or an error that ends it
    break;
  }
  // What lies behind the last newline is a line begun. While skipping it is discarded; at the end
  // of output it counts as a line even without its newline.
  const size_t rest = end_ - cut_;
  if (skipping_) {
    end_ = cut_;
  } else if (rest > MAX_LINE) {
    // A line without end is cut rather than kept growing; what follows of it
    // up to its line end is dropped, never taken for a line of its own.
    take_line(cut_, cut_size());
    end_ = cut_ = cut_ + rest;
    skipping_ = !closed;
  } else if (closed && rest > 0) {
    take_line(cut_, rest);
    cut_ = end_;
  }
}

void Engine::cut_lines() {
  for (;;) {
    const char* from = in_.data() + cut_;
    const void* nl = std::memchr(from, '\n', end_ - cut_);
    if (!nl) return;
    size_t size = static_cast<size_t>(static_cast<const char*>(nl) - from);
    const size_t next = cut_ + size + 1;
    if (skipping_) {
      // The rest of a line that was cut: it ends here and is not a line.
      skipping_ = false;
      cut_ = next;
      continue;
    }
    // next was computed before the size is trimmed, so cut_ still passes the whole line: move e2e4
    // with \r\n has size 10, is taken as 9, and cut_ moves by 11.
    if (size > 0 && from[size - 1] == '\r') --size;
    if (size > MAX_LINE) size = cut_size();
    take_line(cut_, size);
    cut_ = next;
  }
}

// Stores an offset and not a pointer, because make_room may move the text or reallocate the buffer
// while the line waits.
void Engine::take_line(size_t at, size_t size) {
  if (log) log(number, '<', std::string(in_.data() + at, size));
  ready_.push_back({at, size});
}

size_t Engine::cut_size() {
  if (log) log(number, '!', "a line longer than " + std::to_string(MAX_LINE) + " bytes; cut there");
  return MAX_LINE;
}

bool Engine::next_line(std::string_view& line) {
  if (ready_next_ >= ready_.size()) return false;
  const Span& s = ready_[ready_next_++];
  line = std::string_view(in_.data() + s.at, s.size);
  return true;
}

void Engine::read_lines(std::vector<std::string>& lines) {
  read_input();
  std::string_view line;
  while (next_line(line)) lines.emplace_back(line);
}

void Engine::take_features(const std::string& rest) {
  for (const auto& [key, value] : parse_feature_line(rest)) {
    const bool on = value == "1";
    bool accept = true;
    if (key == "ping") features.ping = on;
    else if (key == "san") features.san = on;
    else if (key == "usermove") features.usermove = on;
    else if (key == "time") features.time = on;
    else if (key == "sigint") features.sigint = on;
    else if (key == "sigterm") features.sigterm = on;
    else if (key == "reuse") features.reuse = on;
    else if (key == "name") features.name = on;
    else if (key == "ics") features.ics = on;
    else if (key == "myname") features.myname = value;
    else if (key == "setboard") features.setboard = on;
    else if (key == "nps") features.nps = on;
    else if (key == "option") {
      OptionDecl d;
      // A declaration that cannot be parsed is still answered with accepted but not kept, so
      // apply_settings would report its name as not announced.
      if (parse_option_decl(value, d)) features.options.push_back(d);
    }
    else if (key == "variants") {
      features.variants_given = true;
      features.variants = value;
    } else if (key == "done") {
      if (on) features.done = true;
      else features.waiting = true;
    }
    // Permissions to send commands that the runner never sends cost
    // nothing to accept.
    else if (key == "playother" || key == "analyze" || key == "draw" || key == "colors" ||
             key == "debug" || key == "exclude" || key == "setscore" || key == "highlight") {
    } else {
      accept = false;  // memory, smp, egt, pause, ...: not provided
    }
    send((accept ? "accepted " : "rejected ") + key);
  }
}

void Engine::stop(int64_t grace_ms) {
  if (!running) return;
  finish_children({start_stop()}, grace_ms);
}

Finishing Engine::start_stop() {
  // quit is sent while running is still set, since queue drops lines once it is clear. The result
  // points at this object's child, so the engine must stay in place until finish_children is done
  // with it.
  if (child.to_child >= 0 && !closed) {
    send("quit");
    flush();
  }
  running = false;
  return {&child, features.sigterm};
}

void Engine::kill_now() {
  if (!running) return;
  signal_child(child, SIGKILL);
  finish_child(child, 1000);
  running = false;
}

}  // namespace quarlo::match
