#pragma once
// A remote caller's call on node N of a Tacboard directory, as `gvhost door` and each
// connection of `gvhost telnet` run it: the caller joins the user index, and the logon
// runs in the node's own directory with the connection as the caller's line.
#include <functional>
#include <string>
#include <string_view>

#include "host/call/logon.h"
#include "host/call/node_directory.h"
#include "host/files/door_info_file.h"
#include "host/files/message_export.h"
#include "records/config_record.h"
#include "transport/transport.h"

namespace tac::host {

struct RemoteCall {
  std::string TacboardDir = ".";
  std::string BinDir;
  CallerDetails Caller;   // Node and Local are set by the call
  bool AddCaller = true;  // the caller joins the user index when it lacks them
  CallerCharset Charset = CallerCharset::kAuto;
  bool CountShowing = true;  // the viewer counts the showing
  transport::Transport* Connection = nullptr;
  std::string ConnectionName = "a connection";  // for the sysop's log: "telnet socket"
  std::string LocalScreenLog;                   // the node's call log
  LogonRun Run = LogonRun::kBoth;
  MessageExports Exports;  // rewritten once the call has ended
};

// Where the call runs: node `node`, whose directory gvhost checked and holds open.
struct CallNode {
  int Number = 1;
  CheckedNodeDirectory Dir;
  bool LockHeld = false;  // the caller already holds the node's NodeLock
};

// The logon's options for the call on `node`.
LogonOptions RemoteLogonOptions(const RemoteCall& call, const CallNode& node);

// Adds the caller to the board's index (when the call asks for it) and runs the logon on
// `node`, then brings the call's exports up to date; returns the exit status for gvhost.
int RunRemoteCall(const RemoteCall& call, const ConfigRecord& config, const CallNode& node);

// Runs `serve`, which serves the caller on `connection`. A failure of gvhost's own (no
// configuration, a program that cannot be started, a node directory that cannot be
// made) goes to the sysop's log with `what` (the call it was) and the caller is told
// only that Tacboard is not available; the status is then kNotServed.
// Writes the exports of the message in `tacboardDir`; a failure only goes to the sysop's
// log, as the call itself is done.
void UpdateExports(const std::string& tacboardDir, const MessageExports& exports);

int ServeCaller(transport::Transport& connection, std::string_view what,
                const std::function<int()>& serve);

}  // namespace tac::host
