#include "driver/args.h"

#include <cstdio>
#include <cstring>

#include "driver/config.h"
#include "platform/output.h"

namespace quarlo {

namespace {

bool print_help();
bool choose_strong() {
  strong_mode = 1;
  return true;
}

// The switches, in the order --help lists them.
const Argument ARGUMENTS[] = {
    {"--help", "print these switches and exit", print_help},
    {"--strong", "play with the strong evaluation and search", choose_strong},
};

bool print_help() {
  out("Usage: quarlo [switch ...]\n");
  for (const Argument& a : ARGUMENTS) out("  %-12s %s\n", a.name, a.help);
  out("Everything else comes on standard input (type 'help' there).\n");
  return false;
}

}  // namespace

bool read_arguments(int argc, char** argv, int* exit_status) {
  *exit_status = 0;
  for (int i = 1; i < argc; i++) {
    const Argument* found = nullptr;
    for (const Argument& a : ARGUMENTS)
      if (std::strcmp(argv[i], a.name) == 0) found = &a;
    if (found == nullptr) {
      std::fprintf(stderr, "quarlo: unknown argument '%s' ignored\n", argv[i]);
      continue;
    }
    if (!found->apply()) return false;
  }
  return true;
}

}  // namespace quarlo
