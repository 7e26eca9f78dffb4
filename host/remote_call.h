#pragma once
// A remote caller's call on node N of a Tacboard directory, as `gvhost door` and each
// connection of `gvhost telnet` run it: the caller joins the user index, and the logon
// runs in the node's own directory with the connection as the caller's line.
#include <string>

#include "host/door_info_file.h"
#include "host/logon.h"
#include "records/config_record.h"
#include "transport/transport.h"

namespace tac::host {

struct RemoteCall {
  std::string TacboardDir = ".";
  std::string BinDir;
  CallerDetails Caller;   // Node and Local are set by the call
  bool AddCaller = true;  // the caller joins the user index when it lacks them
  CallerCharset Charset = CallerCharset::kAuto;
  transport::Transport* Connection = nullptr;
  std::string LocalScreenLog;  // where the door's local screen goes
};

// Where the call runs: node `node`, whose directory PrepareNodeDirectory made.
struct CallNode {
  int Number = 1;
  std::string Dir;
  bool LockHeld = false;  // the caller already holds the node's NodeLock
};

// The logon's options for the call on `node`.
LogonOptions RemoteLogonOptions(const RemoteCall& call, const CallNode& node);

// Adds the caller to the board's index (when the call asks for it) and runs the logon on
// `node`; returns the exit status for gvhost.
int RunRemoteCall(const RemoteCall& call, const ConfigRecord& config, const CallNode& node);

}  // namespace tac::host
