/*
 * Answers console commands that toggle the diagram, set the debug levels, report search figures,
 * run the movegen tests and print fixed texts. The handlers keep no state of their own: they
 * change or read globals shared with the rest of the engine. The two debug settings are
 * independent of each other, and the node and speed reports use the counters and clock marks that
 * the search keeps.
 */
#include "driver/console.h"

#include "diag/perft.h"
#include "driver/edit.h"
#include "driver/game_record.h"
#include "driver/statistics.h"
#include "platform/output.h"
#include "platform/trace.h"
#include "search/search.h"

namespace quarlo {

// Flips between 0 and 1, so the same command turns the diagram on and off.
void cmd_diagram(const char*) { modes.diagram_on ^= 1; }
void cmd_perft(const char* line) {
  // Ending an edit reports a missing king but leaves the board as it is, so the kings are checked
  // again before any moves are walked.
  if (!kings_in_place()) {
    report_illegal_position();
    return;
  }
  perft_command(line);
}

void cmd_speed(const char*) { speed_test(); }

void cmd_debug(const char*) {
  // Levels 1 and 2 share one variable: "debug" after "debug2" lowers the level to 1, and "nodebug"
  // ends either.
  DebugRun = 1;
  out("DebugRun is %d (other commands:debug2,nodebug)\n", DebugRun);
}

void cmd_debug2(const char*) {
  DebugRun = 2;
  out("DebugRun is %d\n", DebugRun);
}

void cmd_debugst(const char*) {
  DebugRunST = 1;
  // The count starts again from zero at each "debugst", even when tracing is already on.
  trace_count = 0;
  out("DebugRunST is %d\n", DebugRunST);
}

void cmd_nodebug(const char*) {
  // Leaves DebugRunST alone; that one is switched off by "nodebugst".
  DebugRun = 0;
  out("DebugRun is OFF\n");
}

void cmd_nodebugst(const char*) {
  // trace_count keeps its value here, since only "debugst" resets it.
  DebugRunST = 0;
  out("DebugRunST is OFF\n");
}

namespace {
constexpr const char* RULE = "-------------------------------------------------";
}  // namespace

void cmd_help(const char*) {
  // The list is written out by hand, so a new or renamed command needs its line changed here as
  // well.
  out("\n%s\n\n", RULE);
  out("diagram/d:    toggle diagram display\n");
  out("exit/quit:    terminate Quarlo\n");
  out("go:           make Quarlo play the side to move\n");
  out("new:          start a new game\n");
  out("level <x>:    the xboard style command to set time\n");
  out("  <x> should be in the form: <a> <b> <c> where:\n");
  out("  a -> moves to TC (0 if using an ICS style TC)\n");
  out("  b -> minutes per game\n");
  out("  c -> increment in seconds\n");
  out("nodes:        outputs the number of nodes searched\n");
  out("nps:          outputs Quarlo's NPS in search\n");
  out("perft <x>:    compute raw nodes to depth x\n");
  out("post:         toggles thinking output\n");
  out("xboard:       put Quarlo into xboard mode\n");
  out("test:         run an EPD testsuite\n");
  out("speed:        test movegen and evaluation speed\n");
  out("warranty:     show warranty details\n");
  out("distribution: show distribution details\n");
  out("proof:        try to prove or disprove the current pos\n");
  out("\n%s\n\n", RULE);
}

void cmd_nodes(const char*) {
  // The cast makes the argument match %ld whatever integer type the counter has, and %% prints a
  // single percent sign.
  out("Number of nodes: %ld (%0.2f%% qnodes)\n", static_cast<long>(search_counters.nodes), qnode_share());
}

// End minus start gives the time between the two search marks, so time spent idle at the prompt
// after the end mark does not lower the figure.
void cmd_nps(const char*) { print_nps(search_clock_end - search_clock_start); }

void cmd_warranty(const char*) {
  // Adjacent literals join into one string, so each line needs its own \n; without it two lines
  // would run together. The text holds no values to fill in.
  out_text(
      "\n  BECAUSE THE PROGRAM IS LICENSED FREE OF CHARGE, THERE IS NO WARRANTY\n"
      "FOR THE PROGRAM, TO THE EXTENT PERMITTED BY APPLICABLE LAW.  EXCEPT WHEN\n"
      "OTHERWISE STATED IN WRITING THE COPYRIGHT HOLDERS AND/OR OTHER PARTIES\n"
      "PROVIDE THE PROGRAM \"AS IS\" WITHOUT WARRANTY OF ANY KIND, EITHER EXPRESSED\n"
      "OR IMPLIED, INCLUDING, BUT NOT LIMITED TO, THE IMPLIED WARRANTIES OF\n"
      "MERCHANTABILITY AND FITNESS FOR A PARTICULAR PURPOSE.  THE ENTIRE RISK AS\n"
      "TO THE QUALITY AND PERFORMANCE OF THE PROGRAM IS WITH YOU.  SHOULD THE\n"
      "PROGRAM PROVE DEFECTIVE, YOU ASSUME THE COST OF ALL NECESSARY SERVICING,\n"
      "REPAIR OR CORRECTION.\n"
      "\n"
      "  IN NO EVENT UNLESS REQUIRED BY APPLICABLE LAW OR AGREED TO IN WRITING\n"
      "WILL ANY COPYRIGHT HOLDER, OR ANY OTHER PARTY WHO MAY MODIFY AND/OR\n"
      "REDISTRIBUTE THE PROGRAM AS PERMITTED ABOVE, BE LIABLE TO YOU FOR DAMAGES,\n"
      "INCLUDING ANY GENERAL, SPECIAL, INCIDENTAL OR CONSEQUENTIAL DAMAGES ARISING\n"
      "OUT OF THE USE OR INABILITY TO USE THE PROGRAM (INCLUDING BUT NOT LIMITED\n"
      "TO LOSS OF DATA OR DATA BEING RENDERED INACCURATE OR LOSSES SUSTAINED BY\n"
      "YOU OR THIRD PARTIES OR A FAILURE OF THE PROGRAM TO OPERATE WITH ANY OTHER\n"
      "PROGRAMS), EVEN IF SUCH HOLDER OR OTHER PARTY HAS BEEN ADVISED OF THE\n"
      "POSSIBILITY OF SUCH DAMAGES.\n\n");
}

void cmd_distribution(const char*) {
  // One joined string, as for the warranty, with a blank line before and after it to set it off
  // from other output.
  out_text(
      "\n  You may copy and distribute verbatim copies of the Program's\n"
      "source code as you receive it, in any medium, provided that you\n"
      "conspicuously and appropriately publish on each copy an appropriate\n"
      "copyright notice and disclaimer of warranty; keep intact all the\n"
      "notices that refer to this License and to the absence of any warranty;\n"
      "and give any other recipients of the Program a copy of this License\n"
      "along with the Program.\n\n");
}

}  // namespace quarlo
