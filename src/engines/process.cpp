/*
 * Starts engines as child processes joined by two pipes, and sees to their end. spawn_child forks,
 * and a third pipe tells it whether the exec worked. Each child leads a process group of its own,
 * which signal_child and finish_children use to reach whatever it started as well. The reaped flag
 * in Child is shared by all of this: once it is set, the process is neither waited for nor
 * signalled by its own number again.
 */
#include "engines/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>

namespace quarlo::match {

int64_t now_us() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

int64_t now_ms() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

namespace {
// The -1 makes a second call harmless, so a child may be finished more than once.
void close_fd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

void sleep_ms(int ms) {
  timespec ts{ms / 1000, (ms % 1000) * 1000000L};
  // nanosleep leaves the remaining time in ts, so a signal does not lengthen the sleep.
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

// In the child between fork and exec: only async-signal-safe calls.
[[noreturn]] void child_fail(int report_fd, int err) {
  ssize_t ignored = write(report_fd, &err, sizeof err);
  (void)ignored;
  // Not exit, which would run the parent's exit handlers and flush its copied output buffers a
  // second time.
  _exit(127);
}
}  // namespace

bool spawn_child(const std::vector<std::string>& argv, const std::string& dir, const std::string& err_path,
                 Child& child, std::string& error) {
  // Whatever child held before is forgotten, not closed: pass one that is new or finished.
  child = Child{};
  if (argv.empty() || argv[0].empty()) {
    error = "empty command";
    return false;
  }
  // report carries an errno back from the child. It is close-on-exec, so a successful exec closes
  // it and the parent reads end of file instead.
  int in_pipe[2], out_pipe[2], report[2];
  if (pipe2(in_pipe, O_CLOEXEC) != 0) {
    error = std::string("pipe: ") + std::strerror(errno);
    return false;
  }
  if (pipe2(out_pipe, O_CLOEXEC) != 0) {
    error = std::string("pipe: ") + std::strerror(errno);
    close(in_pipe[0]);
    close(in_pipe[1]);
    return false;
  }
  if (pipe2(report, O_CLOEXEC) != 0) {
    error = std::string("pipe: ") + std::strerror(errno);
    for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1]}) close(fd);
    return false;
  }
  // Everything the child needs is prepared before the fork.
  std::vector<char*> args;
  // The pointers lead into argv's own strings, which must stay unchanged until the exec.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const char* dir_c = dir.c_str();
  const char* err_c = err_path.c_str();
  const pid_t parent = getpid();

  const pid_t pid = fork();
  if (pid < 0) {
    error = std::string("fork: ") + std::strerror(errno);
    for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], report[0], report[1]}) close(fd);
    return false;
  }
  if (pid == 0) {
    // A child must not outlive the process that talks to it: were that one
    // killed, nobody would end it (and it may already have gone).
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    // A group of its own lets a signal reach the engine's helpers too, and keeps a Ctrl-C at the
    // terminal from going straight to the engine.
    setpgid(0, 0);
    // Dispositions the runner changed must not reach the engine.
    signal(SIGPIPE, SIG_DFL);
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    // A signal mask survives exec: a SIGTERM blocked in the runner would stay blocked in the
    // engine.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // Done before the log is opened and the program looked up, so a relative err_path or a command
    // such as ./engine is taken from dir.
    if (!dir.empty() && chdir(dir_c) != 0) child_fail(report[1], errno);
    if (dup2(in_pipe[0], 0) < 0 || dup2(out_pipe[1], 1) < 0) child_fail(report[1], errno);
    // With an empty err_path the engine keeps the runner's standard error.
    if (err_c[0]) {
      int fd = open(err_c, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
      if (fd < 0 || dup2(fd, 2) < 0) child_fail(report[1], errno);
    }
    execvp(args[0], args.data());
    child_fail(report[1], errno);
  }
  setpgid(pid, pid);  // also here, so that signals reach the group at once
  close(in_pipe[0]);
  close(out_pipe[1]);
  // The parent's copy must go before the read below, which would otherwise never see end of file.
  close(report[1]);
  int err = 0;
  ssize_t got;
  do {
    got = read(report[0], &err, sizeof err);
  } while (got < 0 && errno == EINTR);
  close(report[0]);
  child.pid = pid;
  child.to_child = in_pipe[1];
  child.from_child = out_pipe[0];
  if (got > 0) {
    error = std::string("cannot start ") + argv[0] + ": " + std::strerror(err);
    // ENOENT can come from the chdir as well as from the exec; the check tells the user which path
    // to look at.
    if (err == ENOENT && !dir.empty() && access(dir_c, X_OK) != 0) error += " (working directory " + dir + ")";
    close_fd(child.to_child);
    close_fd(child.from_child);
    // The child is already on its way to _exit, so this wait is short, and it leaves no zombie.
    reap_child(child, true);
    child.pid = -1;
    return false;
  }
  // Only the runner's ends become non-blocking; the engine's ends are separate open files and keep
  // blocking as programs expect.
  fcntl(child.to_child, F_SETFL, fcntl(child.to_child, F_GETFL) | O_NONBLOCK);
  fcntl(child.from_child, F_SETFL, fcntl(child.from_child, F_GETFL) | O_NONBLOCK);
  return true;
}

// True means there is nothing left to wait for, which includes a child that was never started.
// With block unset, waitpid gives 0 for a running child and the result is false.
bool reap_child(Child& child, bool block) {
  if (child.pid <= 0) return true;
  if (child.reaped) return true;
  int status = 0;
  pid_t r;
  do {
    r = waitpid(child.pid, &status, block ? 0 : WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r == child.pid) {
    child.reaped = true;
    child.status = status;
    return true;
  }
  if (r < 0) {  // not ours to wait for any more
    child.reaped = true;
    return true;
  }
  return false;
}

// Looks at least once, even with ms 0, then every 2 ms until the time is up.
bool reap_child_within(Child& child, int64_t ms) {
  const int64_t end = now_ms() + ms;
  while (!reap_child(child, false)) {
    if (now_ms() >= end) return false;
    sleep_ms(2);
  }
  return true;
}

void signal_child(const Child& child, int sig) {
  // Once reaped, the number may belong to another process.
  if (child.pid <= 0 || child.reaped) return;
  if (kill(-child.pid, sig) != 0) kill(child.pid, sig);
}

void finish_child(Child& child, int64_t grace_ms, bool use_term) { finish_children({{&child, use_term}}, grace_ms); }

void finish_children(const std::vector<Finishing>& children, int64_t grace_ms) {
  constexpr int64_t TERM_GRACE_MS = 1000;
  for (const Finishing& f : children) {
    close_fd(f.child->to_child);  // end of input: an xboard engine leaves
    close_fd(f.child->from_child);
  }
  // Every child that has not left by then, reaped where it has.
  auto wait_all = [&](int64_t ms) {
    const int64_t end = now_ms() + ms;
    for (;;) {
      bool left = true;
      // reap_child stands first so that it runs for every child; with left in front, the first one
      // still running would keep the others from being reaped.
      for (const Finishing& f : children) left = reap_child(*f.child, false) && left;
      if (left || now_ms() >= end) return;
      sleep_ms(2);
    }
  };
  wait_all(grace_ms);
  for (const Finishing& f : children)
    if (f.use_term && !f.child->reaped) signal_child(*f.child, SIGTERM);
  // The waits are shared: with a grace of 3000 ms, four stubborn engines get SIGKILL after about 4
  // s, not 16.
  wait_all(TERM_GRACE_MS);
  for (const Finishing& f : children) {
    Child& c = *f.child;
    if (c.pid <= 0) continue;
    if (!c.reaped) {
      signal_child(c, SIGKILL);
      reap_child(c, true);
    }
    // Helpers the engine started in its group go with it.
    if (kill(-c.pid, 0) == 0) kill(-c.pid, SIGKILL);
  }
}

std::string describe_status(int status) {
  if (WIFEXITED(status)) return "exited with status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) {
    const int sig = WTERMSIG(status);
    const char* name = strsignal(sig);
    return "killed by signal " + std::to_string(sig) + (name ? std::string(" (") + name + ")" : std::string());
  }
  return "ended";
}

bool make_directories(const std::string& dir, std::string& error) {
  if (dir.empty()) return true;
  std::string path;
  size_t pos = 0;
  // Creates one level per round: for "/a/b" path is "/a", then "/a/b".
  while (pos != std::string::npos) {
    size_t next = dir.find('/', pos + 1);
    path = dir.substr(0, next);
    pos = next;
    if (path.empty() || path == "/") continue;
    if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
      error = "cannot create " + path + ": " + std::strerror(errno);
      return false;
    }
  }
  struct stat st;
  // EEXIST was accepted above even where a plain file has the name, so the final path is checked
  // here.
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    error = dir + " is not a directory";
    return false;
  }
  return true;
}

std::string absolute_path(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  char buf[PATH_MAX];
  // Without a current directory to put in front, the path comes back unchanged. Parts such as ".."
  // are kept as written.
  if (!getcwd(buf, sizeof buf)) return path;
  return std::string(buf) + "/" + path;
}

}  // namespace quarlo::match
