/*
 * Prints the strong engine's tunable values as option features and changes them from option lines.
 * A line is offered first to the two network settings, then its name is looked up in the search,
 * evaluation and team tables. Announcing walks those same tables, so names and ranges agree, and
 * each entry points at the variable it sets, so an accepted number is written straight through.
 */
#include "driver/strong_options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "driver/config.h"
#include "driver/game_record.h"
#include "driver/team.h"
#include "eval/ecache.h"
#include "eval/nnue.h"
#include "eval/strong_eval.h"
#include "platform/output.h"
#include "search/strong_search.h"

namespace quarlo {

namespace {

// The search's margins, then the evaluation's weights.
template <typename F>
void each_param(F f) {
  int n;
  const StrongParam* p = strong_search_params(&n);
  for (int i = 0; i < n; ++i) f(p[i], false);
  p = strong_eval_params(&n);
  // True marks evaluation weights, whose change makes cached scores stale.
  for (int i = 0; i < n; ++i) f(p[i], true);
  p = team_params(&n);
  for (int i = 0; i < n; ++i) f(p[i], false);
}

// The network's two options (their names come lower-cased): whether the
// search evaluates with it, and the weights file it loads (empty or
// "built-in": the program's own).
bool network_option(const std::string& name, const char* eq, const char* line) {
  if (name == "usenet") {
    const std::string v = eq ? eq + 1 : "";
    if (v == "true" || v == "1")
      nnue_enabled = true;
    else if (v == "false" || v == "0")
      nnue_enabled = false;
    else
      out("Error (bad value): %s\n", line);
    // A bad value still counts as handled, so the caller adds no second error.
    return true;
  }
  if (name == "evalfile") {
    std::string path = eq ? eq + 1 : "";
    while (!path.empty() && path.back() == ' ') path.pop_back();
    strong_load_network(path.c_str());
    return true;
  }
  return false;
}

}  // namespace

void strong_load_network(const char* path) {
  if (*path == '\0' || std::strcmp(path, "built-in") == 0) {
    nnue_load_default();
    return;
  }
  std::string error;
  // A failed load ends on the built-in network, not on a file loaded earlier.
  if (!nnue_load_file(path, &error)) {
    nnue_load_default();
    out("Error (network file): %s; the built-in network is used\n", error.c_str());
  }
}

void announce_strong_options() {
  out("feature option=\"UseNet -check %d\"\n", nnue_enabled ? 1 : 0);
  out("feature option=\"EvalFile -file %s\"\n", nnue_source().c_str());
  each_param([](const StrongParam& p, bool) {
    out("feature option=\"%s -spin %d %d %d\"\n", p.name, p.default_value, p.min, p.max);
  });
}

void cmd_option(const char* line) {
  if (!strong_mode) {
    // Not a command of the classic engine.
    if (!modes.xboard_on) out("Illegal move: %s\n", line);
    return;
  }
  const char* text = line + 6;
  while (*text == ' ') ++text;
  const char* eq = std::strchr(text, '=');
  // The name runs right up to '=' and must match exactly, case included: "option abc =5" looks up
  // "abc " with its blank.
  const std::string name(text, eq ? static_cast<size_t>(eq - text) : std::strlen(text));
  if (network_option(name, eq, line)) return;
  bool found = false, done = false;
  each_param([&](const StrongParam& p, bool eval) {
    // The walk cannot stop early, so entries after the match are passed over here.
    if (found || name != p.name) return;
    found = true;
    if (!eq) return;
    char* end;
    errno = 0;
    const long v = std::strtol(eq + 1, &end, 10);
    while (*end == ' ') ++end;
    // For a range of 0 to 100, "=12 " stores 12, while "=12a", "=" and "=101" leave the old value;
    // errno catches numbers too large for a long.
    if (end == eq + 1 || *end != '\0' || errno != 0 || v < p.min || v > p.max) return;
    *p.value = static_cast<int32_t>(v);
    // Cached scores were made with the old weights.
    if (eval) strong_eval_params_changed();
    done = true;
  });
  if (!found)
    out("Error (unknown option): %s\n", line);
  else if (!done)
    out("Error (bad value): %s\n", line);
}

}  // namespace quarlo
