#include "driver/strong_options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "driver/config.h"
#include "driver/game_record.h"
#include "driver/team.h"
#include "eval/ecache.h"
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
  for (int i = 0; i < n; ++i) f(p[i], true);
  p = team_params(&n);
  for (int i = 0; i < n; ++i) f(p[i], false);
}

}  // namespace

void announce_strong_options() {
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
  const std::string name(text, eq ? static_cast<size_t>(eq - text) : std::strlen(text));
  bool found = false, done = false;
  each_param([&](const StrongParam& p, bool eval) {
    if (found || name != p.name) return;
    found = true;
    if (!eq) return;
    char* end;
    errno = 0;
    const long v = std::strtol(eq + 1, &end, 10);
    while (*end == ' ') ++end;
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
