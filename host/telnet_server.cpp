#include "host/telnet_server.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <optional>
#include <vector>

#include "host/board_paths.h"
#include "host/child_process.h"
#include "host/dir_path.h"
#include "host/hangup_signals.h"
#include "host/logon.h"
#include "host/name_prompt.h"
#include "host/node_directory.h"
#include "host/node_lock.h"
#include "host/remote_call.h"
#include "records/file_descriptor.h"
#include "transport/listening_socket.h"
#include "transport/telnet_transport.h"

namespace tac::host {
namespace {

// How long the calls still running get to end once the server is told to stop.
constexpr std::chrono::seconds kCallsEndLimit{15};

struct RunningCall {
  pid_t pid;
  FileDescriptor exited;  // readable once it has ended
};

}  // namespace

int ServeTelnetCall(const TelnetServerOptions& options, FileDescriptor socket) {
  transport::TelnetTransport caller(std::move(socket));
  CallerDetails details = options.Caller;
  if (options.AskName) {
    std::optional<std::string> name = AskCallerName(caller);
    if (!name) return 0;  // gone, or gave no name in time
    details.Name = *name;
  }
  ConfigRecord config = ReadBoardConfig(options.TacboardDir);
  std::optional<NodeLock> lock;
  int node = 0;
  std::string nodeDir;
  for (int n = 1; n <= options.Nodes && !node; ++n) {
    nodeDir = PrepareNodeDirectory(options.TacboardDir, n, config);
    lock.emplace(nodeDir);
    if (lock->held()) node = n;
  }
  if (!node) {
    SendBusy(caller);
    return 0;
  }
  RemoteCall call;
  call.TacboardDir = options.TacboardDir;
  call.BinDir = options.BinDir;
  call.Caller = details;
  call.AddCaller = options.AddCaller;
  call.Charset = options.Charset;
  call.Connection = &caller;
  call.LocalScreenLog = InDir(nodeDir, "node-local.log");
  return RunRemoteCall(call, config, {node, nodeDir, true});
}

namespace {

void StartCall(const TelnetServerOptions& options, FileDescriptor socket,
               std::vector<FileDescriptor>& listeners, std::vector<RunningCall>& calls) {
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid < 0) {
    std::perror("gvhost: cannot start a call");
    return;  // the socket closes: the caller is sent away
  }
  if (pid == 0) {
    for (FileDescriptor& listener : listeners) listener.close();
    for (RunningCall& call : calls) call.exited.close();
    RenewHangUpSignalsAfterFork();
    int status = 1;
    try {
      status = ServeTelnetCall(options, std::move(socket));
    } catch (const std::exception& error) {
      std::fprintf(stderr, "gvhost: %s\n", error.what());
    }
    std::fflush(nullptr);
    _exit(status);
  }
  calls.push_back({pid, ExitNotice(pid)});
}

// Reaps the calls that have ended.
void Reap(std::vector<RunningCall>& calls) {
  for (size_t i = 0; i < calls.size();) {
    if (waitpid(calls[i].pid, nullptr, WNOHANG) == calls[i].pid) {
      calls.erase(calls.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
}

// Every call still running hangs up; each ends its programs within its own limits.
void EndCalls(std::vector<RunningCall>& calls) {
  for (const RunningCall& call : calls) kill(call.pid, SIGTERM);
  auto end = std::chrono::steady_clock::now() + kCallsEndLimit;
  while (!calls.empty() && std::chrono::steady_clock::now() < end) {
    std::vector<pollfd> fds;
    for (const RunningCall& call : calls) fds.push_back({call.exited.get(), POLLIN, 0});
    poll(fds.data(), fds.size(), 1000);
    Reap(calls);
  }
  for (const RunningCall& call : calls) kill(call.pid, SIGKILL);
  for (const RunningCall& call : calls) waitpid(call.pid, nullptr, 0);
}

}  // namespace

int RunTelnetServer(const TelnetServerOptions& options, std::vector<FileDescriptor> listeners) {
  if (listeners.empty()) {
    listeners.push_back(transport::Listen(options.Address));
    InstallHangUpSignals();
    transport::Endpoint bound = options.Address;
    bound.Port = std::to_string(transport::BoundPort(listeners[0].get()));
    std::printf("gvhost: Tacboard answers telnet on %s, nodes 1 to %d; Ctrl-C ends it.\n",
                transport::Describe(bound).c_str(), options.Nodes);
  } else {
    InstallHangUpSignals();
    std::printf(
        "gvhost: Tacboard answers telnet on the %zu socket(s) systemd passed, nodes 1 to "
        "%d.\n",
        listeners.size(), options.Nodes);
  }
  std::fflush(stdout);

  std::vector<RunningCall> calls;
  for (;;) {
    std::vector<pollfd> fds = {{HangUpSignalFd(), POLLIN, 0}};
    for (const FileDescriptor& listener : listeners) fds.push_back({listener.get(), POLLIN, 0});
    for (const RunningCall& call : calls) fds.push_back({call.exited.get(), POLLIN, 0});
    // A call without an exit notice is looked for once a second.
    bool unnoticed = false;
    for (const RunningCall& call : calls) unnoticed = unnoticed || !call.exited.valid();
    poll(fds.data(), fds.size(), unnoticed ? 1000 : -1);
    if (HangUpSignalled()) break;
    Reap(calls);
    for (size_t i = 0; i < listeners.size(); ++i) {
      if (!(fds[1 + i].revents & POLLIN)) continue;
      FileDescriptor socket = transport::TakeCaller(listeners[i].get());
      if (socket.valid()) StartCall(options, std::move(socket), listeners, calls);
    }
  }
  EndCalls(calls);
  return 0;
}

}  // namespace tac::host
