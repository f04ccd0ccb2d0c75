// The command line: a few switches read once, before start-up.
#pragma once

namespace quarlo {

// One switch of the command line. `apply` returns false when the program is
// to end at once (after printing help, say).
struct Argument {
  const char* name;
  const char* help;
  bool (*apply)();
  // A switch that takes the next argument as its value has this instead; it
  // returns false for a value that cannot be used (the program then ends
  // with status 1).
  bool (*apply_value)(const char* value) = nullptr;
  const char* value_name = nullptr;
};

// Reads the command line. An argument that is not in the table is named on
// standard error and otherwise ignored: interfaces pass words of their own.
// Returns false when the program is to end now, with its exit status in
// `exit_status`.
bool read_arguments(int argc, char** argv, int* exit_status);

}  // namespace quarlo
