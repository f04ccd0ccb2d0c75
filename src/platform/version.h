// The one place the version is written: the banner, the protocol's name, the
// programs' --version and the build (the man pages) all take it from here.
#pragma once

#define QUARLO_VERSION "0.0.7"
// The engine's full name as it gives it to interfaces and servers.
#define QUARLO_LONG_NAME "Quarlo " QUARLO_VERSION ".Raro07.DebugSearchTree.DudaDavoroziRovedeze&Check"

#include <cstdio>
#include <cstring>

namespace quarlo {

// A program's "--help" (its usage and help texts) and "--version", given
// alone; true when the command line was one of them and is answered.
inline bool answer_help_or_version(int argc, char** argv, const char* program, const char* usage,
                                   const char* help) {
  if (argc != 2) return false;
  if (std::strcmp(argv[1], "--help") == 0) {
    std::fputs(usage, stdout);
    std::fputs(help, stdout);
    return true;
  }
  if (std::strcmp(argv[1], "--version") == 0) {
    std::printf("%s (Quarlo) %s\n", program, QUARLO_VERSION);
    return true;
  }
  return false;
}

}  // namespace quarlo
