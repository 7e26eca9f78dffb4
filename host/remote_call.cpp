#include "host/remote_call.h"

#include "host/board_paths.h"

namespace tac::host {

LogonOptions RemoteLogonOptions(const RemoteCall& call, const CallNode& node) {
  LogonOptions logon;
  logon.TacboardDir = call.TacboardDir;
  logon.BinDir = call.BinDir;
  logon.NodeDir = node.Dir;
  logon.NodeLockHeld = node.LockHeld;
  logon.Caller = call.Caller;
  logon.Caller.Node = node.Number;
  // The caller is on the connection whatever the BBS calls the session, so the call
  // always runs as a remote one.
  logon.Caller.Local = false;
  logon.LocalScreenLog = call.LocalScreenLog;
  logon.Connection = call.Connection;
  logon.Charset = call.Charset;
  return logon;
}

int RunRemoteCall(const RemoteCall& call, const ConfigRecord& config, const CallNode& node) {
  if (call.AddCaller) AddCallerToBoard(call.TacboardDir, config, call.Caller.Name);
  return RunLogon(RemoteLogonOptions(call, node));
}

}  // namespace tac::host
