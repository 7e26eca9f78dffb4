#include "host/call/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <system_error>

extern char** environ;

namespace tac::host {
namespace {

[[noreturn]] void ThrowErrno(int error, const std::string& what) {
  throw std::system_error(error, std::generic_category(), what);
}

std::string FindInPath(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return name;
}

std::string NameOf(const std::string& entry) {
  return entry.substr(0, entry.find('='));
}

std::vector<std::string> BuildEnvironment(const ChildSpec& spec) {
  std::vector<std::string> result;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    std::string name = NameOf(entry);
    bool dropped = false;
    for (const auto& n : spec.unset_env) dropped = dropped || n == name;
    for (const auto& extra : spec.env) dropped = dropped || NameOf(extra) == name;
    if (!dropped) result.push_back(entry);
  }
  for (const auto& extra : spec.env) result.push_back(extra);
  return result;
}

// Closes every fd from first up, except the two kept ones (-1 keeps none).
void CloseFrom(int first, int keepA, int keepB) {
  auto close_range_of = [](unsigned lo, unsigned hi) {
#ifdef SYS_close_range
    if (syscall(SYS_close_range, lo, hi, 0) == 0) return;
#endif
    long max = sysconf(_SC_OPEN_MAX);
    if (max < 0 || max > 65536) max = 65536;
    for (unsigned fd = lo; fd <= hi && fd < static_cast<unsigned>(max); ++fd)
      close(static_cast<int>(fd));
  };
  const int keeps[2] = {keepA < keepB ? keepA : keepB, keepA < keepB ? keepB : keepA};
  int lo = first;
  for (int keep : keeps) {
    if (keep < lo) continue;
    if (keep > lo) close_range_of(static_cast<unsigned>(lo), static_cast<unsigned>(keep - 1));
    lo = keep + 1;
  }
  close_range_of(static_cast<unsigned>(lo), ~0U);
}

// Where a start that failed before its exec says so: the step and its errno. The child
// shares the parent's memory until its exec, so it writes here directly.
struct StartFailure {
  int step = 0;
  int error = 0;
};

// Everything the child needs, built before it starts: after that only raw system calls.
struct ChildStart {
  const char* path;
  char* const* argv;
  char* const* envp;
  const char* cwd;
  int cwd_fd;
  const char* terminal;
  int fds[3];
  int inherit_fd;
  StartFailure* failure;
};

// Runs in the child until its exec, in the parent's memory and below its stack while the
// parent waits: only async-signal-safe calls, and nothing written but the failure and
// the child's own frames. Every signal is blocked on entry.
[[noreturn]] void RunChild(const ChildStart& start) {
  auto fail = [&start](int step) {
    start.failure->error = errno;
    start.failure->step = step;
    _exit(127);
  };
  // The parent's handlers would run here on its memory: every caught signal goes back
  // to its default before any is let through. Ignored ones stay ignored, but for those
  // below, which every program gets at their defaults.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig) {
    struct sigaction now {};
    if (sigaction(sig, nullptr, &now) != 0) continue;
    if (now.sa_handler != SIG_DFL && now.sa_handler != SIG_IGN) sigaction(sig, &dfl, nullptr);
  }
  for (int sig : {SIGPIPE, SIGHUP, SIGINT, SIGTERM, SIGQUIT, SIGCHLD, SIGTTOU, SIGTTIN})
    sigaction(sig, &dfl, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);

  if (setsid() < 0) fail(1);
  // Before the standard streams are put in place, which could take the descriptor's number.
  if (start.cwd_fd >= 0 && fchdir(start.cwd_fd) != 0) fail(7);
  // Move the given fds above 2 first, so putting one on 0-2 cannot clobber another.
  int moved[3];
  for (int i = 0; i < 3; ++i) {
    moved[i] = -1;
    if (start.fds[i] >= 0 && (moved[i] = fcntl(start.fds[i], F_DUPFD_CLOEXEC, 10)) < 0) fail(2);
  }
  int tty = -1;
  if (start.terminal != nullptr) {
    tty = open(start.terminal, O_RDWR);
    if (tty < 0) fail(3);
    if (ioctl(tty, TIOCSCTTY, 0) != 0) fail(4);
  }
  int null_fd = -1;
  for (int i = 0; i < 3; ++i) {
    int source = moved[i] >= 0 ? moved[i] : tty;
    if (source < 0) {
      if (null_fd < 0 && (null_fd = open("/dev/null", O_RDWR)) < 0) fail(5);
      source = null_fd;
    }
    if (dup2(source, i) < 0) fail(6);
  }
  if (start.cwd_fd < 0 && start.cwd != nullptr && chdir(start.cwd) != 0) fail(7);
  if (start.inherit_fd >= 3 && fcntl(start.inherit_fd, F_SETFD, 0) != 0) fail(9);
  CloseFrom(3, start.inherit_fd >= 3 ? start.inherit_fd : -1, -1);
  execve(start.path, start.argv, start.envp);
  fail(8);
  _exit(127);
}

const char* StepName(int step) {
  switch (step) {
    case 1:
      return "setsid";
    case 2:
      return "dup of a standard stream";
    case 3:
      return "open terminal";
    case 4:
      return "TIOCSCTTY";
    case 5:
      return "open /dev/null";
    case 6:
      return "dup2";
    case 7:
      return "chdir";
    case 9:
      return "passing on the inherited descriptor";
    default:
      return "exec";
  }
}

}  // namespace

ChildProcess::ChildProcess(const ChildSpec& spec) {
  if (spec.argv.empty()) ThrowErrno(EINVAL, "empty argv");
  // Everything the child needs is built before fork: after it only raw system calls.
  std::string path = FindInPath(spec.argv[0]);
  std::vector<std::string> env = BuildEnvironment(spec);
  std::vector<char*> argv;
  for (const auto& a : spec.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const int fds[3] = {spec.stdin_fd, spec.stdout_fd, spec.stderr_fd};
  const char* cwd = spec.cwd.empty() ? nullptr : spec.cwd.c_str();
  const char* terminal = spec.terminal.empty() ? nullptr : spec.terminal.c_str();

  StartFailure failure;
  const ChildStart start{path.c_str(),
                         argv.data(),
                         envp.data(),
                         cwd,
                         spec.cwd_fd,
                         terminal,
                         {fds[0], fds[1], fds[2]},
                         spec.inherit_fd,
                         &failure};
  // The child runs in this process's memory and on its stack until its exec, while this
  // process waits (vfork): no copy of the call's pages and page tables for a program that
  // throws them away at once. Signals stay blocked until the child has reset their
  // handlers.
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &old);
  const pid_t pid = vfork();
  if (pid == 0) RunChild(start);
  const int forkError = errno;
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  if (pid < 0) ThrowErrno(forkError, "vfork");
  pid_ = pid;
  if (failure.step != 0) {
    // The exec did not happen: reap the child and say why.
    int ignored;
    waitpid(pid_, &ignored, 0);
    pid_ = -1;
    ThrowErrno(failure.error, std::string(StepName(failure.step)) + " for " + spec.argv[0]);
  }
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0 && !WaitExit(std::chrono::milliseconds(0))) {
    Kill(SIGKILL);
    WaitExit(std::chrono::seconds(10));
  }
}

std::optional<ExitStatus> ChildProcess::WaitExit(std::chrono::milliseconds timeout) {
  if (status_ || pid_ <= 0) return status_;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int raw = 0;
    pid_t got = waitpid(pid_, &raw, WNOHANG);
    if (got == pid_) {
      ExitStatus status;
      status.exited = WIFEXITED(raw);
      status.code = WIFEXITED(raw) ? WEXITSTATUS(raw) : 0;
      status.signal = WIFSIGNALED(raw) ? WTERMSIG(raw) : 0;
      status_ = status;
      return status_;
    }
    if (got < 0 && errno != EINTR) return status_;
    auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) return status_;
    auto step = std::min<std::chrono::steady_clock::duration>(left, std::chrono::milliseconds(10));
    poll(nullptr, 0, static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(step).count()));
  }
}

void ChildProcess::Kill(int sig) {
  if (pid_ <= 0 || status_) return;
  if (kill(-pid_, sig) != 0) kill(pid_, sig);
}

std::string Describe(const std::optional<ExitStatus>& status) {
  if (!status) return "still running";
  if (status->exited) return "exit " + std::to_string(status->code);
  return "signal " + std::to_string(status->signal) + " (" + strsignal(status->signal) + ")";
}

FileDescriptor ExitNotice(pid_t pid) {
  return FileDescriptor(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
}

}  // namespace tac::host
