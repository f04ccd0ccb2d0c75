// Child processes of the runner: started from an argument vector (never
// through a shell) in a working directory of their own, talked to over
// pipes, and ended for certain.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quarlo::match {

// Milliseconds and microseconds on a clock that never jumps.
int64_t now_ms();
int64_t now_us();

struct Child {
  pid_t pid = -1;
  int to_child = -1;    // the child's standard input (non-blocking)
  int from_child = -1;  // the child's standard output (non-blocking)
  bool reaped = false;
  int status = 0;       // wait status once reaped
};

// Starts argv[0] (looked up in PATH when it has no "/") with the arguments
// in dir; its standard error is appended to err_path. On failure returns
// false with a message; no process is left behind. The child is killed
// when the calling process dies.
bool spawn_child(const std::vector<std::string>& argv, const std::string& dir, const std::string& err_path,
                 Child& child, std::string& error);

// Reaps the child if it has ended (or waits for it when block is set).
bool reap_child(Child& child, bool block);
// Waits at most ms for the child to end; true when it was reaped.
bool reap_child_within(Child& child, int64_t ms);
// Sends sig to the child's process group (the child and anything it started).
void signal_child(const Child& child, int sig);
// Closes the pipes, then ends the child: it has grace_ms to leave on its
// own, then it gets SIGTERM (when use_term is set) and SIGKILL a second
// later.
void finish_child(Child& child, int64_t grace_ms, bool use_term = true);
// The same for several children at once: one grace period for all, so that
// ending four engines takes no longer than ending the slowest.
struct Finishing {
  Child* child;
  bool use_term;
};
void finish_children(const std::vector<Finishing>& children, int64_t grace_ms);
// "exited with status 3", "killed by signal 11 (Segmentation fault)".
std::string describe_status(int status);

// Creates dir and its parents when missing.
bool make_directories(const std::string& dir, std::string& error);
// Absolute form of a path that names a file (relative to the current
// directory), so that it still holds after a change of directory.
std::string absolute_path(const std::string& path);

}  // namespace quarlo::match
