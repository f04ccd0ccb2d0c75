/*
 * Matches each command-line word against one table of switches and runs the handler of the entry
 * found. read_arguments goes from left to right, so switches before a stopping one have already
 * taken effect. A handler's false return ends the program: with status 0 after a plain switch,
 * with status 1 after a refused value.
 */
#include "driver/args.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "driver/config.h"
#include "driver/strong_options.h"
#include "driver/work_dir.h"
#include "eval/nnue.h"
#include "platform/output.h"
#include "platform/version.h"

namespace quarlo {

namespace {

// Declared ahead because the table points at it and its body walks the table.
bool print_help();
bool choose_strong() {
  strong_mode = 1;
  return true;
}

// A network given on the command line is the one to play with.
bool use_network(const char* path) {
  strong_load_network(path);
  nnue_enabled = true;
  return true;
}

bool print_version() {
  out("Quarlo %s\n", QUARLO_VERSION);
  return false;
}

// The switches, in the order --help lists them.
const Argument ARGUMENTS[] = {
    {"--help", "print these switches and exit", print_help},
    {"--strong", "play with the strong evaluation and search", choose_strong},
    {"--version", "print the version and exit", print_version},
    {"--dir", "work in DIR (made when missing; given the installed books the first time)", nullptr, use_work_dir,
     "DIR"},
    {"--net", "strong mode: evaluate with the network in FILE (options UseNet, EvalFile)", nullptr,
     use_network, "FILE"},
};

bool print_help() {
  out("Usage: quarlo [switch ...]\n");
  for (const Argument& a : ARGUMENTS) {
    // Joined first so that the padding covers both words: "--dir DIR" is 9 characters and gets 3
    // spaces.
    const std::string name = a.value_name ? std::string(a.name) + " " + a.value_name : a.name;
    out("  %-12s %s\n", name.c_str(), a.help);
  }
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
    if (found->apply_value) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "quarlo: %s needs a value (%s)\n", found->name, found->value_name);
        *exit_status = 1;
        return false;
      }
      // Steps past the value, so that it is not read as a switch: in "--dir --help" the second
      // word is the directory.
      if (!found->apply_value(argv[++i])) {
        *exit_status = 1;
        return false;
      }
      continue;
    }
    if (!found->apply()) return false;
  }
  return true;
}

}  // namespace quarlo
