// Console and diagnostic commands.
#pragma once

namespace quarlo {

// These handlers share one signature, taking the typed line; cmd_perft passes it on to find the
// depth, and the others ignore it.
void cmd_diagram(const char* line);
void cmd_perft(const char* line);
void cmd_speed(const char* line);
void cmd_debug(const char* line);
void cmd_debug2(const char* line);
void cmd_debugst(const char* line);
void cmd_nodebug(const char* line);
void cmd_nodebugst(const char* line);
void cmd_help(const char* line);
void cmd_nodes(const char* line);
void cmd_nps(const char* line);
void cmd_warranty(const char* line);
void cmd_distribution(const char* line);

}  // namespace quarlo
