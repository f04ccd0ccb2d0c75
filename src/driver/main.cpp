#include "driver/loop.h"

int main() {
  quarlo::startup();
  quarlo::run_command_loop();
  quarlo::shutdown();
  return 0;
}
