// Start-up and the command loop.
#pragma once

namespace quarlo {

// Start-up steps: tables, keys, material, banner, new game.
void startup();
// The command loop; returns on "quit", "exit" outside analysis, or end of input.
void run_command_loop();
// Handle one input line as the loop does after reading it.
void handle_line(char* line);
// Release what start-up obtained.
void shutdown();

// Set when the program is to end.
extern bool quit_requested;

}  // namespace quarlo
