#include "host/call/logon.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "host/call/call_bridge.h"
#include "host/call/child_process.h"
#include "host/call/com_link.h"
#include "host/call/hangup_signals.h"
#include "host/call/local_console.h"
#include "host/call/node_directory.h"
#include "host/call/node_lock.h"
#include "host/call/pty_pair.h"
#include "host/call/telegram_delivery.h"
#include "host/files/dir_path.h"
#include "host/host_error.h"
#include "host/logs/call_log.h"
#include "host/logs/sysop_log.h"
#include "records/failure.h"
#include "records/file_descriptor.h"

namespace tac::host {
namespace {

// How long the programs get to notice a dropped line before they are stopped.
constexpr auto kEndGrace = std::chrono::seconds(10);
constexpr auto kKillGrace = std::chrono::seconds(3);

// How long a message to a caller who is sent away may take to leave.
constexpr std::chrono::milliseconds kBusyTextLimit{2000};

// How long the notice that Tacboard is not available stands unless the caller presses a
// key: a BBS may stop reading the door's output the moment the door ends (the notice
// would be cut off) or clear the screen for its menu at once (it would flash by).
constexpr auto kNoticeStands = std::chrono::seconds(5);

void CheckProgram(const std::string& path) {
  if (access(path.c_str(), X_OK) != 0) {
    throw HostError("cannot run " + path + " (build the programs, or give --bin DIR)");
  }
}

// Starts one of the programs in `dir` (the open directory `dirFd` when one is given), its
// standard streams on `console` (our own when -1). Throws a HostError when it cannot be
// started.
std::unique_ptr<ChildProcess> Start(const std::string& path, std::vector<std::string> argv,
                                    const std::string& dir, int dirFd, int console,
                                    std::vector<std::string> env = {},
                                    const std::string& terminal = {}) {
  ChildSpec spec;
  spec.env = std::move(env);
  spec.terminal = terminal;
  argv[0] = path;
  spec.argv = std::move(argv);
  spec.cwd = dir;
  spec.cwd_fd = dirFd;
  if (terminal.empty()) {
    spec.stdin_fd = console >= 0 ? console : 0;
    spec.stdout_fd = console >= 0 ? console : 1;
    spec.stderr_fd = console >= 0 ? console : 2;
  }
  try {
    return std::make_unique<ChildProcess>(spec);
  } catch (const std::system_error& error) {
    throw HostError("cannot start " + path + ": " + error.what());
  }
}

// What makes the viewer show the message without counting the showing.
constexpr const char* kNoCount = "TACBOARD_COUNT_SHOWINGS=no";

// Without an exit notice the end of a program is looked for this often.
constexpr auto kExitCheck = std::chrono::seconds(1);

// Runs one program to its end while the bridge (or the local console) pumps; once the
// line is dropped the program gets a while to notice (told by SIGHUP when `signalHangUp`),
// then SIGTERM, then SIGKILL. Every wait sleeps until something happens: a call in which
// nobody types wakes for nothing.
template <class Pump>
ExitStatus RunBridged(ChildProcess& child, Pump& bridge, bool signalHangUp = false) {
  FileDescriptor exited = ExitNotice(child.pid());
  std::optional<Clock::time_point> hungUpAt;
  bool termSent = false;
  bool killSent = false;
  for (;;) {
    if (std::optional<ExitStatus> status = child.WaitExit(std::chrono::milliseconds(0))) {
      bridge.Drain();
      return *status;
    }
    Clock::time_point now = Clock::now();
    if (bridge.hungUp() && !hungUpAt) {
      hungUpAt = now;
      if (signalHangUp) child.Kill(SIGHUP);
    }
    std::optional<Clock::time_point> next;
    if (hungUpAt) {
      if (!termSent && now >= *hungUpAt + kEndGrace) {
        child.Kill(SIGTERM);
        termSent = true;
      }
      if (!killSent && now >= *hungUpAt + kEndGrace + kKillGrace) {
        child.Kill(SIGKILL);
        killSent = true;
      }
      if (!termSent)
        next = *hungUpAt + kEndGrace;
      else if (!killSent)
        next = *hungUpAt + kEndGrace + kKillGrace;
    }
    if (!exited.valid() && (!next || *next > now + kExitCheck)) next = now + kExitCheck;
    bridge.Round(exited.get(), next);
  }
}

int ExitCode(const ExitStatus& status) {
  return status.exited ? status.code : 128 + status.signal;
}

bool RunsViewer(LogonRun run) {
  return run != LogonRun::kDoor;
}
bool RunsDoor(LogonRun run) {
  return run != LogonRun::kViewer;
}

int RunLocalLogon(const LogonOptions& options, const std::string& viewer, const std::string& door) {
  CallerDetails caller = options.Caller;
  caller.Port = 0;
  // The same lock as a remote logon: both write the caller's files in this directory.
  NodeLock lock(options.TacboardDir);
  if (!lock.held()) {
    std::fputs(kBusyText, stdout);
    return 0;
  }
  WriteDoorInfo(InDir(options.TacboardDir, kDoorInfoName), caller);
  WriteCallers(InDir(options.TacboardDir, kCallersName), caller);
  InstallHangUpSignals();
  // A hang-up is passed on to the program (it leads a session of its own) and no further
  // program is started.
  LocalConsole console(STDIN_FILENO, STDOUT_FILENO);
  auto run = [&](const std::string& path, std::vector<std::string> argv) {
    return ExitCode(RunBridged(
        *Start(path, std::move(argv), options.TacboardDir, -1, -1, {}, console.terminal()), console,
        true));
  };
  int status = 0;
  if (RunsViewer(options.Run)) {
    status = run(viewer, {"tacshowr"});
    if (console.hungUp() || !RunsDoor(options.Run)) return status;
  }
  return run(door, {"gvtacbrd", kDoorInfoName});
}

// The caller's telegrams after the logon viewer; false when the caller went meanwhile.
// Telegrams not read to the end (the caller gone, or no key within the logon's time)
// stay for the next logon. A telegram file that cannot be read or taken away costs the
// sysop's log a line, not the call.
bool DeliverTelegrams(const std::string& file, const TelegramReader& reader,
                      const std::string& call) {
  try {
    std::optional<WaitingTelegrams> waiting = ReadTelegrams(file);
    if (!waiting) return true;
    switch (ShowTelegrams(reader, waiting->Lines)) {
      case TelegramsRead::kCallerGone:
        return false;
      case TelegramsRead::kTimeUp:
        LogInfo(call + ": no key within the logon's time; the telegrams stay in " + file);
        return true;
      case TelegramsRead::kAll:
        break;
    }
    RemoveShownTelegrams(file, waiting->Length);
    LogInfo(call + ": telegrams shown and taken away from " + file);
  } catch (const std::exception& error) {
    LogError(call + ": telegrams in " + file + ": " + error.what());
  }
  return true;
}

// How a program's run ended, for the sysop's log.
std::string Ending(const char* program, const ExitStatus& status, const CallLog& log) {
  std::string text =
      std::string(program) + " ended with status " + std::to_string(ExitCode(status));
  if (!status.exited) text += " (signal " + std::to_string(status.signal) + ")";
  std::string last = log.LastLine();
  if (ExitCode(status) != 0 && !last.empty()) text += " after \"" + last + "\"";
  return text;
}

int RunRemoteLogon(const LogonOptions& options, const std::string& viewer,
                   const std::string& door) {
  CallerDetails caller = options.Caller;
  caller.Port = ConfiguredPort(options.TacboardDir);
  // Where the call runs: the node's own directory, or the Tacboard directory itself.
  const std::string& dir = options.NodeDir.empty() ? options.TacboardDir : options.NodeDir;
  // The node's own files go through the directory held open, not its path: anything put
  // in its place since it was checked is never written through.
  const std::string files =
      options.NodeDirFd >= 0 ? ThroughOpenDirectory(options.NodeDirFd, dir) : dir;
  InstallHangUpSignals();
  const std::string call =
      "node " + std::to_string(caller.Node) + ", " + CallerNameForLog(caller.Name);
  std::optional<NodeLock> lock;
  if (!options.NodeLockHeld) lock.emplace(files);
  if (lock && !lock->held()) {
    LogWarning("call on " + call + " sent away: the node is busy (" + dir + ")");
    SendBusy(*options.Connection);
    return kNotServed;
  }

  // Both slave ends stay open here as well, so that neither pty hangs up in the gap
  // between the viewer and the door.
  PtyPair line;
  FileDescriptor lineSlave(line.OpenSlave(O_RDWR | O_NOCTTY));
  MakeRaw(lineSlave.get());
  PtyPair screen(WindowSize{25, 80});
  FileDescriptor screenSlave(screen.OpenSlave(O_RDWR | O_NOCTTY));
  PortLink link(files, caller.Port, line);
  WriteDoorInfo(InDir(files, kDoorInfoName), caller);
  WriteCallers(InDir(files, kCallersName), caller);

  CallLog log(options.LocalScreenLog, "call on " + call + " (" + options.ConnectionName + ")");

  const CharsetChoice charset =
      ChooseCharset(options.Charset, *options.Connection, HangUpSignalFd());
  if (charset.Ended) {
    log.End("the caller hung up");
    LogInfo("call end: " + call + ": the caller hung up before the logon");
    return 0;
  }
  const std::string charsetName =
      std::string(charset.Utf8 ? "utf8" : "cp437") + (charset.Asked ? " (asked)" : "");
  LogInfo("call start: " + call + ", " + options.ConnectionName + ", charset " + charsetName +
          ", run " + LogonRunName(options.Run) + ", in " + dir);
  Bridge bridge(*options.Connection, {options.HangUpKey, charset.Utf8}, line, screen, &log);
  bridge.TypedAhead(charset.TypedAhead);

  // The programs in turn; the last one run gives the status, and when it failed the
  // caller is told so in one plain line.
  int status = 0;
  std::string ending;
  auto run = [&](const char* name, const std::string& path, std::vector<std::string> argv) {
    std::vector<std::string> env;
    if (!options.CountShowing && std::string_view(name) == "tacshowr") env.push_back(kNoCount);
    ExitStatus exit = RunBridged(
        *Start(path, std::move(argv), dir, options.NodeDirFd, screenSlave.get(), std::move(env)),
        bridge);
    status = ExitCode(exit);
    ending = bridge.hungUp() ? std::string("the caller hung up") : Ending(name, exit, log);
    if (status != 0 && !bridge.hungUp()) LogError(call + " in " + dir + ": " + ending);
  };
  if (RunsViewer(options.Run)) {
    run("tacshowr", viewer, {"tacshowr"});
    if (!bridge.hungUp() && !options.TelegramFile.empty()) {
      if (!DeliverTelegrams(options.TelegramFile, {options.Connection, caller.Ansi, charset.Utf8},
                            call)) {
        bridge.HangUp();
        ending = "the caller hung up";
      }
    }
  }
  if (RunsDoor(options.Run) && !bridge.hungUp()) run("gvtacbrd", door, {"gvtacbrd", kDoorInfoName});
  if (status != 0 && !bridge.hungUp()) SendNotAvailable(*options.Connection);
  bridge.HangUp();
  log.End(ending);
  LogInfo("call end: " + call + ": " + ending);
  return status;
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

void CheckPrograms(const std::string& binDir) {
  CheckProgram(InDir(binDir, "tacshowr"));
  CheckProgram(InDir(binDir, "gvtacbrd"));
}

void SendBusy(transport::Transport& caller) {
  SendNow(caller, kBusyText, kBusyTextLimit);
}

void SendNotAvailable(transport::Transport& caller) {
  // Keys typed for the door are no answer to the notice.
  if (!DropTypedAhead(caller)) return;
  if (!SendNow(caller, std::string("\r\n") + kNotAvailableText + "\r\n", kBusyTextLimit)) return;
  WaitForKey(caller, Clock::now() + kNoticeStands);
}

std::string LogonRunName(LogonRun run) {
  switch (run) {
    case LogonRun::kViewer:
      return "viewer";
    case LogonRun::kDoor:
      return "door";
    default:
      return "both";
  }
}

std::optional<LogonRun> ParseLogonRun(std::string_view name) {
  for (LogonRun run : {LogonRun::kViewer, LogonRun::kDoor, LogonRun::kBoth}) {
    if (name == LogonRunName(run)) return run;
  }
  return std::nullopt;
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
