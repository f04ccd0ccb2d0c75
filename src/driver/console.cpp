#include "driver/console.h"

#include "diag/perft.h"
#include "driver/game.h"
#include "platform/output.h"
#include "search/trace.h"

namespace quarlo {

void cmd_diagram(const char*) { diagram_on ^= 1; }
void cmd_perft(const char* line) { perft_command(line); }
void cmd_speed(const char*) { speed_test(); }

void cmd_debug(const char*) {
  DebugRun = 1;
  out("DebugRun is %d (other commands:debug2,nodebug)\n", DebugRun);
}

void cmd_debug2(const char*) {
  DebugRun = 2;
  out("DebugRun is %d\n", DebugRun);
}

void cmd_debugst(const char*) {
  DebugRunST = 1;
  trace_count = 0;
  out("DebugRunST is %d\n", DebugRunST);
}

void cmd_nodebug(const char*) {
  DebugRun = 0;
  out("DebugRun is OFF\n");
}

void cmd_nodebugst(const char*) {
  DebugRunST = 0;
  out("DebugRunST is OFF\n");
}

}  // namespace quarlo
