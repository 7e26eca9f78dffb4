#include "host/call/child_process.h"

#include <fcntl.h>
#include <poll.h>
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

// Runs in the child after fork: only async-signal-safe calls from here on.
[[noreturn]] void RunChild(const char* path, char* const* argv, char* const* envp, const char* cwd,
                           int cwd_fd, const char* terminal, const int (&fds)[3], int inherit_fd,
                           int report_fd) {
  auto fail = [report_fd](int step) {
    int data[2] = {step, errno};
    ssize_t ignored = write(report_fd, data, sizeof data);
    (void)ignored;
    _exit(127);
  };
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  for (int sig : {SIGPIPE, SIGHUP, SIGINT, SIGTERM, SIGQUIT, SIGCHLD, SIGTTOU, SIGTTIN})
    sigaction(sig, &dfl, nullptr);

  if (setsid() < 0) fail(1);
  // Before the standard streams are put in place, which could take the descriptor's number.
  if (cwd_fd >= 0 && fchdir(cwd_fd) != 0) fail(7);
  // Move the given fds above 2 first, so putting one on 0-2 cannot clobber another.
  int moved[3];
  for (int i = 0; i < 3; ++i) {
    moved[i] = -1;
    if (fds[i] >= 0 && (moved[i] = fcntl(fds[i], F_DUPFD_CLOEXEC, 10)) < 0) fail(2);
  }
  int tty = -1;
  if (terminal != nullptr) {
    tty = open(terminal, O_RDWR);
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
  if (cwd_fd < 0 && cwd != nullptr && chdir(cwd) != 0) fail(7);
  if (inherit_fd >= 3 && fcntl(inherit_fd, F_SETFD, 0) != 0) fail(9);
  CloseFrom(3, report_fd, inherit_fd >= 3 ? inherit_fd : -1);
  execve(path, argv, envp);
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

  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) ThrowErrno(errno, "pipe2");
  pid_t pid = fork();
  if (pid < 0) {
    int error = errno;
    close(report[0]);
    close(report[1]);
    ThrowErrno(error, "fork");
  }
  if (pid == 0)
    RunChild(path.c_str(), argv.data(), envp.data(), cwd, spec.cwd_fd, terminal, fds,
             spec.inherit_fd, report[1]);
  close(report[1]);
  pid_ = pid;
  int data[2] = {0, 0};
  ssize_t got;
  do {
    got = read(report[0], data, sizeof data);
  } while (got < 0 && errno == EINTR);
  close(report[0]);
  if (got == static_cast<ssize_t>(sizeof data)) {
    // The exec did not happen: reap the child and say why.
    int ignored;
    waitpid(pid_, &ignored, 0);
    pid_ = -1;
    ThrowErrno(data[1], std::string(StepName(data[0])) + " for " + spec.argv[0]);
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
