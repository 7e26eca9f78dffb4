#include "host/call/remote_call.h"

#include <exception>
#include <string>

#include "host/call/node_telegrams.h"
#include "host/call/telegram_delivery.h"
#include "host/files/board_paths.h"
#include "host/logs/sysop_log.h"
#include "records/failure.h"

namespace tac::host {

LogonOptions RemoteLogonOptions(const RemoteCall& call, const CallNode& node) {
  LogonOptions logon;
  logon.TacboardDir = call.TacboardDir;
  logon.BinDir = call.BinDir;
  logon.NodeDir = node.Dir.Path;
  logon.NodeDirFd = node.Dir.Fd.get();
  logon.NodeLockHeld = node.LockHeld;
  logon.Caller = call.Caller;
  logon.Caller.Node = node.Number;
  // The caller is on the connection whatever the BBS calls the session, so the call
  // always runs as a remote one.
  logon.Caller.Local = false;
  logon.LocalScreenLog = call.LocalScreenLog;
  logon.Connection = call.Connection;
  logon.ConnectionName = call.ConnectionName;
  logon.Charset = call.Charset;
  logon.CountShowing = call.CountShowing;
  logon.Run = call.Run;
  return logon;
}

int RunRemoteCall(const RemoteCall& call, const ConfigRecord& config, const CallNode& node) {
  // One pass over the user index, however many users it holds.
  const int number = CallerOnBoard(call.TacboardDir, config, call.Caller.Name, call.AddCaller);
  LogonOptions logon = RemoteLogonOptions(call, node);
  if (call.Run != LogonRun::kDoor && number != 0) {
    try {
      logon.TelegramFile = TelegramFileFor(call.TacboardDir, config, number);
    } catch (const std::exception& error) {
      LogWarning("no telegrams for " + CallerNameForLog(call.Caller.Name) + ": " + error.what());
    }
  }
  // Telegrams the door writes in the node reach the Tacboard directory's files when the
  // call ends; those of a call cut short, before this one.
  const std::optional<std::string> display = InsideBoard(config.DisplayPath);
  const bool passOn = display && display->empty();
  if (passOn) PassOnNodeTelegrams(node.Dir.Reach(), call.TacboardDir);
  const int status = RunLogon(logon);
  if (passOn) PassOnNodeTelegrams(node.Dir.Reach(), call.TacboardDir);
  UpdateExports(call.TacboardDir, call.Exports);
  return status;
}

void UpdateExports(const std::string& tacboardDir, const MessageExports& exports) {
  if (!exports.any()) return;
  try {
    WriteMessageExports(tacboardDir, exports);
  } catch (const std::exception& error) {
    LogError(std::string("the message's export could not be written: ") + error.what());
  }
}

int ServeCaller(transport::Transport& connection, std::string_view what,
                const std::function<int()>& serve) {
  try {
    return serve();
  } catch (const Failure& failure) {
    LogError(std::string(what) + ": " + failure.what() + " (error " +
             std::to_string(failure.code()) + ")");
  } catch (const std::exception& error) {
    LogError(std::string(what) + ": " + error.what());
  }
  SendNotAvailable(connection);
  return kNotServed;
}

}  // namespace tac::host
