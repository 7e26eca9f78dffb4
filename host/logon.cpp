#include "host/logon.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "host/caller_charset.h"
#include "host/child_process.h"
#include "host/host_error.h"
#include "host/pty_pair.h"
#include "records/config_record.h"
#include "records/dos_path.h"
#include "records/failure.h"
#include "records/file_descriptor.h"
#include "records/record_file.h"

namespace tac::host {
namespace {

using Clock = std::chrono::steady_clock;

// How long the programs get to notice a dropped line before they are stopped.
constexpr auto kEndGrace = std::chrono::seconds(10);
constexpr auto kKillGrace = std::chrono::seconds(3);
constexpr int kRoundMs = 100;

constexpr const char* kLockName = "gvhost.lck";
constexpr const char* kBusyText =
    "\r\nTacboard is in use on another line. Please try again later.\r\n";

// Signals that hang up: the handlers only write to a pipe, which the pump polls.
int signalPipe[2] = {-1, -1};

void OnHangUpSignal(int) {
  int saved = errno;
  char byte = 1;
  [[maybe_unused]] ssize_t n = write(signalPipe[1], &byte, 1);
  errno = saved;
}

void InstallHangUpSignals() {
  if (signalPipe[0] < 0) {
    if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) ThrowErrno("cannot make a pipe", "");
  }
  struct sigaction action {};
  action.sa_handler = OnHangUpSignal;
  sigemptyset(&action.sa_mask);
  for (int sig : {SIGHUP, SIGTERM, SIGINT}) sigaction(sig, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

bool HangUpSignalled() {
  char buffer[16];
  bool any = false;
  while (read(signalPipe[0], buffer, sizeof buffer) > 0) any = true;
  return any;
}

std::string InDir(const std::string& dir, std::string_view name) {
  std::string base = dir.empty() ? "." : dir;
  if (base.back() != '/') base += '/';
  return base + std::string(name);
}

void CheckProgram(const std::string& path) {
  if (access(path.c_str(), X_OK) != 0) {
    throw HostError("cannot run " + path + " (build the programs, or give --bin DIR)");
  }
}

// The port the viewer opens is the configuration's; the door is given the same one so
// that one COMn link serves both.
int16_t ConfiguredPort(const std::string& dir) {
  std::string path = ResolveDosName(InDir(dir, kConfigFileName));
  if (!FileExists(path)) {
    throw HostError("no " + std::string(kConfigFileName) + " in " + dir +
                    ": run gvtacset there first");
  }
  ConfigRecord config =
      DecodeConfig(ReadRecordBytes(path, ConfigRecord::kSize, WhenMissing::kFail));
  return config.ComPort >= 1 && config.ComPort <= 4 ? config.ComPort : 1;
}

// A line that passes every byte as it is, as a modem line for the door.
void MakeRaw(int fd) {
  termios settings{};
  if (tcgetattr(fd, &settings) != 0) ThrowErrno("cannot read the line settings of", "pty");
  cfmakeraw(&settings);
  if (tcsetattr(fd, TCSANOW, &settings) != 0) ThrowErrno("cannot set the line settings of", "pty");
}

// The terminal of the caller, raw while the logon runs, as it was afterwards.
class RawMode {
 public:
  explicit RawMode(int fd) : fd_(fd) {
    if (isatty(fd) && tcgetattr(fd, &saved_) == 0) {
      termios raw = saved_;
      cfmakeraw(&raw);
      active_ = tcsetattr(fd, TCSANOW, &raw) == 0;
    }
  }
  ~RawMode() {
    if (active_) tcsetattr(fd_, TCSANOW, &saved_);
  }
  RawMode(const RawMode&) = delete;
  RawMode& operator=(const RawMode&) = delete;

 private:
  int fd_;
  termios saved_{};
  bool active_ = false;
};

// The caller's output end made non-blocking while the line runs, so that no write to a
// caller who takes nothing blocks the pump; the old flags come back afterwards.
class NonBlocking {
 public:
  explicit NonBlocking(int fd) : fd_(fd), flags_(fcntl(fd, F_GETFL)) {
    if (flags_ >= 0 && !(flags_ & O_NONBLOCK)) {
      active_ = fcntl(fd_, F_SETFL, flags_ | O_NONBLOCK) == 0;
    }
  }
  ~NonBlocking() {
    if (active_) fcntl(fd_, F_SETFL, flags_);
  }
  NonBlocking(const NonBlocking&) = delete;
  NonBlocking& operator=(const NonBlocking&) = delete;

 private:
  int fd_;
  int flags_;
  bool active_ = false;
};

// One logon at a time per Tacboard directory: the viewer and the door both open COMn of
// that directory, and every logon writes its GVDOORS.DAT and callers.tmp.
class NodeLock {
 public:
  explicit NodeLock(const std::string& dir) {
    std::string path = InDir(dir, kLockName);
    fd_ = FileDescriptor(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
    if (!fd_.valid()) ThrowErrno("cannot open", path);
    held_ = flock(fd_.get(), LOCK_EX | LOCK_NB) == 0;
  }
  bool held() const { return held_; }

 private:
  FileDescriptor fd_;
  bool held_ = false;
};

// COMn in the Tacboard directory, a symbolic link to the line's pty while the logon runs.
class PortLink {
 public:
  PortLink(const std::string& dir, int16_t port, const PtyPair& line) : target_(line.slave_path()) {
    path_ = ResolveDosName(InDir(dir, "COM" + std::to_string(port)));  // any letter case
    struct stat info {};
    if (lstat(path_.c_str(), &info) == 0) {
      std::string old = LinkTarget(path_);
      if (!S_ISLNK(info.st_mode) || !old.starts_with("/dev/pts/")) {
        throw HostError(path_ + " exists and is not a pty link left by gvhost; move it away " +
                        "for a remote logon");
      }
      // Left by a logon that did not end cleanly: the node lock says none is running.
      if (unlink(path_.c_str()) != 0) ThrowErrno("cannot remove", path_);
    }
    size_t slash = path_.find_last_of('/');
    line.LinkAs(path_.substr(0, slash), path_.substr(slash + 1));
  }
  ~PortLink() {
    if (LinkTarget(path_) == target_) unlink(path_.c_str());
  }
  PortLink(const PortLink&) = delete;
  PortLink& operator=(const PortLink&) = delete;

 private:
  static std::string LinkTarget(const std::string& path) {
    char buffer[4096];
    ssize_t n = readlink(path.c_str(), buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
  }

  std::string path_;
  std::string target_;
};

// Writes all of `bytes`. With `watchSignals`, a hang-up signal that comes while the far
// end takes nothing gives up (false), so that a stalled caller cannot hold the line.
bool WriteEverything(int fd, std::string_view bytes, bool watchSignals = false) {
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      pollfd wait[2] = {{fd, POLLOUT, 0}, {watchSignals ? signalPipe[0] : -1, POLLIN, 0}};
      poll(wait, 2, kRoundMs);
      if (wait[1].revents & POLLIN) return false;  // left in the pipe for the next round
      continue;
    }
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Moves bytes between the caller's end and the line, and from the local screen's pty to
// its log, until the line is dropped.
class Bridge {
 public:
  Bridge(const LogonOptions& options, PtyPair& line, PtyPair& screen, int log)
      : in_(options.CallerIn),
        out_(options.CallerOut),
        hangUpKey_(options.HangUpKey),
        utf8_(options.Utf8),
        line_(line),
        screen_(screen),
        log_(log) {}

  bool hungUp() const { return hungUp_; }

  // One round of at most 100 ms.
  void Round() {
    std::vector<pollfd> fds;
    fds.push_back({signalPipe[0], POLLIN, 0});
    fds.push_back({screen_.master(), POLLIN, 0});
    size_t lineAt = 0;
    size_t inAt = 0;
    if (!hungUp_) {
      lineAt = fds.size();
      fds.push_back(
          {line_.master(), static_cast<short>(POLLIN | (toLine_.empty() ? 0 : POLLOUT)), 0});
      inAt = fds.size();
      fds.push_back({in_, POLLIN, 0});
    }
    if (poll(fds.data(), fds.size(), kRoundMs) < 0 && errno != EINTR) HangUp();
    if (HangUpSignalled()) HangUp();
    if (fds[1].revents & POLLIN) CopyScreen();
    if (hungUp_ || lineAt == 0) return;
    if (fds[lineAt].revents & POLLIN) FromLine();
    if (!hungUp_ && (fds[lineAt].revents & POLLOUT)) ToLine();
    if (!hungUp_ && (fds[inAt].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) FromCaller();
  }

  // Whatever the programs wrote before they ended still reaches the caller and the log.
  void Drain() {
    for (;;) {
      pollfd fds[2] = {{screen_.master(), POLLIN, 0}, {hungUp_ ? -1 : line_.master(), POLLIN, 0}};
      if (poll(fds, 2, 50) <= 0) return;
      if (fds[0].revents & POLLIN) CopyScreen();
      if (!hungUp_ && (fds[1].revents & POLLIN)) FromLine();
      if (!(fds[0].revents & POLLIN) && !(fds[1].revents & POLLIN)) return;
    }
  }

  // Drops the carrier: the line's master end closes and the programs see the hang-up.
  void HangUp() {
    if (hungUp_) return;
    hungUp_ = true;
    line_.CloseMaster();
  }

 private:
  void FromCaller() {
    char buffer[4096];
    ssize_t n = read(in_, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n <= 0) {
      HangUp();  // end of input, or the caller's terminal is gone
      return;
    }
    std::string_view bytes(buffer, static_cast<size_t>(n));
    size_t key = hangUpKey_ ? bytes.find(kHangUpKey) : std::string_view::npos;
    std::string_view typed = bytes.substr(0, key);
    toLine_.append(utf8_ ? charset_.FromCaller(typed) : std::string(typed));
    ToLine();
    if (key != std::string_view::npos) HangUp();
  }

  void ToLine() {
    while (!toLine_.empty()) {
      ssize_t n = write(line_.master(), toLine_.data(), toLine_.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return;  // full for now (or gone, which the reads see)
      toLine_.erase(0, static_cast<size_t>(n));
    }
  }

  void FromLine() {
    char buffer[4096];
    ssize_t n = read(line_.master(), buffer, sizeof buffer);
    if (n <= 0) return;
    std::string_view bytes(buffer, static_cast<size_t>(n));
    if (!WriteEverything(out_, utf8_ ? charset_.ToCaller(bytes) : std::string(bytes), true)) {
      HangUp();
    }
  }

  void CopyScreen() {
    char buffer[4096];
    ssize_t n = read(screen_.master(), buffer, sizeof buffer);
    if (n > 0 && log_ >= 0) WriteEverything(log_, std::string_view(buffer, static_cast<size_t>(n)));
  }

  int in_;
  int out_;
  bool hangUpKey_;
  bool utf8_;
  Utf8Caller charset_;
  PtyPair& line_;
  PtyPair& screen_;
  int log_;
  std::string toLine_;
  bool hungUp_ = false;
};

// Starts one of the programs in the Tacboard directory, its standard streams on `console`
// (our own when -1). Throws a HostError when it cannot be started.
std::unique_ptr<ChildProcess> Start(const std::string& path, std::vector<std::string> argv,
                                    const std::string& dir, int console) {
  ChildSpec spec;
  argv[0] = path;
  spec.argv = std::move(argv);
  spec.cwd = dir;
  spec.stdin_fd = console >= 0 ? console : 0;
  spec.stdout_fd = console >= 0 ? console : 1;
  spec.stderr_fd = console >= 0 ? console : 2;
  try {
    return std::make_unique<ChildProcess>(spec);
  } catch (const std::system_error& error) {
    throw HostError("cannot start " + path + ": " + error.what());
  }
}

// Runs one program to its end while the bridge pumps; once the line is dropped the
// program gets a while to notice, then SIGTERM, then SIGKILL.
ExitStatus RunBridged(ChildProcess& child, Bridge& bridge) {
  std::optional<Clock::time_point> hungUpAt;
  bool termSent = false;
  bool killSent = false;
  for (;;) {
    if (std::optional<ExitStatus> status = child.WaitExit(std::chrono::milliseconds(0))) {
      bridge.Drain();
      return *status;
    }
    if (bridge.hungUp() && !hungUpAt) hungUpAt = Clock::now();
    if (hungUpAt) {
      auto waited = Clock::now() - *hungUpAt;
      if (!termSent && waited > kEndGrace) {
        child.Kill(SIGTERM);
        termSent = true;
      }
      if (!killSent && waited > kEndGrace + kKillGrace) {
        child.Kill(SIGKILL);
        killSent = true;
      }
    }
    bridge.Round();
  }
}

// A local logon shares this terminal with the programs. A hang-up signal is passed on
// to the program (it leads a session of its own) and no further program is started.
ExitStatus RunLocal(ChildProcess& child, bool& hungUp) {
  for (;;) {
    if (std::optional<ExitStatus> status = child.WaitExit(std::chrono::milliseconds(0))) {
      return *status;
    }
    // Sleeps a whole round unless a signal comes: the session may last an hour.
    pollfd wait{signalPipe[0], POLLIN, 0};
    poll(&wait, 1, kRoundMs);
    if (HangUpSignalled()) {
      hungUp = true;
      child.Kill(SIGHUP);
    }
  }
}

int ExitCode(const ExitStatus& status) {
  return status.exited ? status.code : 128 + status.signal;
}

int RunLocalLogon(const LogonOptions& options, const std::string& viewer, const std::string& door) {
  CallerDetails caller = options.Caller;
  caller.Port = 0;
  // The same lock as a remote logon: both write the caller's files in this directory.
  NodeLock lock(options.TacboardDir);
  if (!lock.held()) {
    WriteEverything(options.CallerOut, kBusyText);
    return 0;
  }
  WriteDoorInfo(InDir(options.TacboardDir, kDoorInfoName), caller);
  WriteCallers(InDir(options.TacboardDir, kCallersName), caller);
  InstallHangUpSignals();
  bool hungUp = false;
  RunLocal(*Start(viewer, {"tacshowr"}, options.TacboardDir, -1), hungUp);
  if (hungUp) return 0;
  return ExitCode(
      RunLocal(*Start(door, {"gvtacbrd", kDoorInfoName}, options.TacboardDir, -1), hungUp));
}

int RunRemoteLogon(const LogonOptions& options, const std::string& viewer,
                   const std::string& door) {
  CallerDetails caller = options.Caller;
  caller.Port = ConfiguredPort(options.TacboardDir);
  InstallHangUpSignals();
  NodeLock lock(options.TacboardDir);
  if (!lock.held()) {
    WriteEverything(options.CallerOut, kBusyText);
    return 0;
  }

  // Both slave ends stay open here as well, so that neither pty hangs up in the gap
  // between the viewer and the door.
  PtyPair line;
  FileDescriptor lineSlave(line.OpenSlave(O_RDWR | O_NOCTTY));
  MakeRaw(lineSlave.get());
  PtyPair screen(WindowSize{25, 80});
  FileDescriptor screenSlave(screen.OpenSlave(O_RDWR | O_NOCTTY));
  PortLink link(options.TacboardDir, caller.Port, line);
  WriteDoorInfo(InDir(options.TacboardDir, kDoorInfoName), caller);
  WriteCallers(InDir(options.TacboardDir, kCallersName), caller);

  FileDescriptor log(
      open(options.LocalScreenLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (!log.valid()) ThrowErrno("cannot open", options.LocalScreenLog);

  RawMode raw(options.CallerIn);
  NonBlocking nonBlocking(options.CallerOut);
  Bridge bridge(options, line, screen, log.get());
  RunBridged(*Start(viewer, {"tacshowr"}, options.TacboardDir, screenSlave.get()), bridge);
  if (bridge.hungUp()) return 0;
  ExitStatus status = RunBridged(
      *Start(door, {"gvtacbrd", kDoorInfoName}, options.TacboardDir, screenSlave.get()), bridge);
  bridge.HangUp();
  return ExitCode(status);
}

}  // namespace

std::string OwnDirectory() {
  char buffer[4096];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return ".";
  std::string path(buffer, static_cast<size_t>(n));
  size_t slash = path.find_last_of('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

int RunLogon(const LogonOptions& options) {
  std::string viewer = InDir(options.BinDir, "tacshowr");
  std::string door = InDir(options.BinDir, "gvtacbrd");
  CheckProgram(viewer);
  CheckProgram(door);
  return options.Caller.Local ? RunLocalLogon(options, viewer, door)
                              : RunRemoteLogon(options, viewer, door);
}

}  // namespace tac::host
