// Prints the engine's signature (bench/signature.txt holds the expected one),
// or with --strong the strong mode's (bench/strong_signature.txt).
#include <cstdio>
#include <cstring>

#include "signature.h"

int main(int argc, char** argv) {
  const bool strong = argc > 1 && std::strcmp(argv[1], "--strong") == 0;
  std::fputs((strong ? quarlo::strong_signature() : quarlo::engine_signature()).c_str(), stdout);
  return 0;
}
