#include "engines/engine.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace quarlo::match {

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
  inbuf_.clear();
  outbuf_.clear();
  closed = false;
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

void Engine::read_lines(std::vector<std::string>& lines) {
  if (child.from_child < 0) {
    closed = true;
    return;
  }
  char buf[8192];
  for (;;) {
    ssize_t r = read(child.from_child, buf, sizeof buf);
    if (r > 0) {
      inbuf_.append(buf, static_cast<size_t>(r));
      last_read_us = now_us();
      last_output_ms = last_read_us / 1000;
      // A short read took all there was: the next poll says when more comes.
      if (static_cast<size_t>(r) < sizeof buf) break;
      continue;
    }
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    closed = true;  // end of output, or an error that ends it
    break;
  }
  size_t start = 0;
  for (;;) {
    size_t nl = inbuf_.find('\n', start);
    if (nl == std::string::npos) break;
    if (skipping_) {
      // The rest of a line that was cut: it ends here and is not a line.
      skipping_ = false;
      start = nl + 1;
      continue;
    }
    std::string line = inbuf_.substr(start, nl - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > MAX_LINE) line = cut_line(line);
    if (log) log(number, '<', line);
    lines.push_back(std::move(line));
    start = nl + 1;
  }
  inbuf_.erase(0, start);
  if (skipping_) {
    inbuf_.clear();
  } else if (inbuf_.size() > MAX_LINE) {
    // A line without end is cut rather than kept growing; what follows of it
    // up to its line end is dropped, never taken for a line of its own.
    std::string line = cut_line(inbuf_);
    inbuf_.clear();
    skipping_ = !closed;
    if (log) log(number, '<', line);
    lines.push_back(std::move(line));
  } else if (closed && !inbuf_.empty()) {
    if (log) log(number, '<', inbuf_);
    lines.push_back(inbuf_);
    inbuf_.clear();
  }
}

std::string Engine::cut_line(const std::string& text) {
  if (log) log(number, '!', "a line longer than " + std::to_string(MAX_LINE) + " bytes; cut there");
  return text.substr(0, MAX_LINE);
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
