#pragma once
// Starting one program the way a host starts a door: its own session, its standard
// streams on a terminal (which becomes its controlling terminal) or on given fds, a
// working directory and extra environment. Every other fd of the parent stays behind.
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "records/file_descriptor.h"

namespace tac::host {

struct ChildSpec {
  std::vector<std::string> argv;  // argv[0] without a '/' is looked up in PATH
  std::string cwd;                // empty: the parent's
  // The working directory as an open directory, taken instead of cwd: the directory it
  // is, whatever its path leads to by the time the program starts.
  int cwd_fd = -1;
  std::vector<std::string> env;        // "NAME=value": replaces or adds to the parent's environment
  std::vector<std::string> unset_env;  // names removed from the inherited environment
  // Path of a terminal: opened in the child after setsid, made its controlling terminal
  // (TIOCSCTTY) and put on stdin, stdout and stderr unless an fd below is given.
  std::string terminal;
  int stdin_fd = -1;  // -1: the terminal's, or /dev/null without one
  int stdout_fd = -1;
  int stderr_fd = -1;
  // A descriptor (3 or above) the program inherits under its own number: the caller's
  // socket a BBS hands to a door, say.
  int inherit_fd = -1;
};

struct ExitStatus {
  bool exited = false;  // true: ended with code; false: killed by signal
  int code = 0;
  int signal = 0;
};

class ChildProcess {
 public:
  // Starts the program with vfork and exec (the child shares this process's memory
  // until its exec, so a start copies no pages); throws std::system_error when the
  // program cannot be started (no such file, no permission, bad working directory).
  explicit ChildProcess(const ChildSpec& spec);
  // Kills a child that still runs (its whole process group) and reaps it.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }

  // Waits up to timeout for the end; nothing when it still runs. Once it has ended,
  // every later call gives the same status at once.
  std::optional<ExitStatus> WaitExit(std::chrono::milliseconds timeout);
  bool Running() { return !WaitExit(std::chrono::milliseconds(0)).has_value(); }

  // Sends sig to the child's process group (the child leads its own session).
  void Kill(int sig);

 private:
  pid_t pid_ = -1;
  std::optional<ExitStatus> status_;
};

// "exit 3" / "signal 9": for test messages.
std::string Describe(const std::optional<ExitStatus>& status);

// Readable once the process `pid` (a child of this one) has ended, so a wait can sleep
// on it beside its other descriptors; invalid when the kernel offers no such descriptor.
FileDescriptor ExitNotice(pid_t pid);

}  // namespace tac::host
