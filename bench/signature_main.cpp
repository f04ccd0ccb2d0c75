// Prints the engine's signature (bench/signature.txt holds the expected one).
#include <cstdio>

#include "signature.h"

int main() {
  std::fputs(quarlo::engine_signature().c_str(), stdout);
  return 0;
}
