/*
 * Reads the arguments, then runs start-up, command loop and shutdown in order.
 */
#include "driver/args.h"
#include "driver/loop.h"

int main(int argc, char** argv) {
  int status = 0;
  // Leaves before startup, so shutdown has nothing of its to release.
  if (!quarlo::read_arguments(argc, argv, &status)) return status;
  quarlo::startup();
  quarlo::run_command_loop();
  quarlo::shutdown();
  return 0;
}
