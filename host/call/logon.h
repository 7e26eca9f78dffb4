#pragma once
// A logon as the host runs it: the caller's files written, then the logon viewer and then
// the door started in the Tacboard directory, the door naming the door information file
// on its command line.
#include <optional>
#include <string>
#include <string_view>

#include "host/call/caller_terminal.h"
#include "host/files/door_info_file.h"
#include "transport/transport.h"

namespace tac::host {

// What a logon runs: the logon viewer alone (a BBS that shows the message at logon and
// offers the door on a menu), the door alone, or the viewer and then the door.
enum class LogonRun { kViewer, kDoor, kBoth };

// The name of a run for the command line and the log ("viewer", "door", "both"), and
// back; nothing for another name.
std::string LogonRunName(LogonRun run);
std::optional<LogonRun> ParseLogonRun(std::string_view name);

struct LogonOptions {
  std::string TacboardDir = ".";  // holds gvtacbrd.cfg; the programs' working directory
  std::string BinDir;             // holds tacshowr and gvtacbrd
  // A remote caller's node directory (see node_directory.h), where the call's own files
  // are and the programs run; empty: the Tacboard directory itself.
  std::string NodeDir;
  // The node directory held open since gvhost checked it (node_directory.h), -1: none.
  // When given, the call's files and the programs go there through it, not by NodeDir.
  int NodeDirFd = -1;
  bool NodeLockHeld = false;  // the caller already holds the node's NodeLock
  CallerDetails Caller;       // Local picks the kind of logon
  LogonRun Run = LogonRun::kBoth;
  // A remote caller only: the node's call log (call_log.h), where the local screen's
  // text goes, and the caller's connection, with its name for the sysop's log. Bytes
  // are pumped between it and a pty linked as COMn.
  std::string LocalScreenLog;
  transport::Transport* Connection = nullptr;
  std::string ConnectionName = "a connection";
  // The caller's telegram file (telegram_delivery.h), shown after the logon viewer and
  // then taken away; empty: none.
  std::string TelegramFile;
  bool HangUpKey = false;  // Ctrl-] from the caller hangs up (an interactive logon)
  CallerCharset Charset = CallerCharset::kCp437;  // what the caller's terminal shows
  bool CountShowing = true;  // the viewer counts the showing (not for a trial caller)
};

// The byte that hangs up an interactive remote logon: Ctrl-].
inline constexpr char kHangUpKey = '\x1d';

// Runs the whole logon and returns the exit status for gvhost: the last program's, or
// kNotServed when the node is busy. A remote logon ends when the door ends or the
// caller hangs up (end of input, SIGHUP, SIGTERM, the hang-up key): the line is
// dropped, the programs are given time to end and then stopped. Its start and end go to
// the sysop's log; a program that fails is logged with its last words, and the caller
// is told only that Tacboard is not available.
int RunLogon(const LogonOptions& options);

// gvhost's status for a call it could not serve (busy, or a failure of its own).
inline constexpr int kNotServed = 1;

// What a caller who cannot be served is told.
inline constexpr const char* kBusyText =
    "\r\nTacboard is in use on another line. Please try again later.\r\n";

// Tells the caller Tacboard is in use on another line, waiting a little for the text to
// leave.
void SendBusy(transport::Transport& caller);

// The one line a caller is told when the call cannot be served; the reason goes to
// the sysop's log alone. It is written whole, and stands until the caller presses a key
// or hangs up, or for a few seconds, so that it can be read whatever the BBS does once
// gvhost has ended.
inline constexpr const char* kNotAvailableText =
    "Tacboard is not available right now. The sysop has been told.";
void SendNotAvailable(transport::Transport& caller);

// Throws a HostError unless tacshowr and gvtacbrd in `binDir` can be run.
void CheckPrograms(const std::string& binDir);

// The directory of the running gvhost, where the programs are built and installed.
std::string OwnDirectory();

}  // namespace tac::host
