#include "host/telnet/telnet_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/call/com_link.h"
#include "host/call/hangup_signals.h"
#include "host/call/logon.h"
#include "host/call/node_directory.h"
#include "host/call/node_lock.h"
#include "host/call/remote_call.h"
#include "host/files/board_paths.h"
#include "host/files/dir_path.h"
#include "host/logs/sysop_log.h"
#include "host/telnet/call_exits.h"
#include "host/telnet/name_prompt.h"
#include "records/file_descriptor.h"
#include "transport/listening_socket.h"
#include "transport/telnet_transport.h"

namespace tac::host {
namespace {

// How long the calls still running get to end once the server is told to stop.
constexpr std::chrono::seconds kCallsEndLimit{15};
// How long the server takes no caller once it has no descriptor left for one, unless a
// call ends first.
constexpr std::chrono::milliseconds kOutOfDescriptorsPause{100};

using Clock = std::chrono::steady_clock;

struct RunningCall {
  std::string address;  // where the caller calls from
  int node;             // the node the server gave it (0: none was free)
};

// The server's calls by process, and how many come from each address: a call starts and
// ends, and a caller is weighed against the caps, in the same few steps however many
// calls run.
class RunningCalls {
 public:
  size_t size() const { return calls_.size(); }
  bool empty() const { return calls_.empty(); }
  long From(const std::string& address) const {
    auto found = perAddress_.find(address);
    return found == perAddress_.end() ? 0 : found->second;
  }
  void Add(pid_t pid, RunningCall call) {
    ++perAddress_[call.address];
    calls_.emplace(pid, std::move(call));
  }
  // The call of `pid`, now ended, taken out; nothing when it was none of the server's.
  std::optional<RunningCall> Remove(pid_t pid) {
    auto found = calls_.find(pid);
    if (found == calls_.end()) return std::nullopt;
    RunningCall call = std::move(found->second);
    calls_.erase(found);
    auto from = perAddress_.find(call.address);
    if (--from->second == 0) perAddress_.erase(from);
    return call;
  }
  void SignalAll(int sig) const {
    for (const auto& [pid, call] : calls_) kill(pid, sig);
  }
  void ReapAll() {
    for (const auto& [pid, call] : calls_) waitpid(pid, nullptr, 0);
    calls_.clear();
    perAddress_.clear();
  }

 private:
  std::unordered_map<pid_t, RunningCall> calls_;
  std::unordered_map<std::string, long> perAddress_;
};

// The nodes of the server's calls: which are free, so a new call takes the lowest free
// node without looking at the others.
class NodeTable {
 public:
  explicit NodeTable(int nodes) {
    for (int n = 1; n <= nodes; ++n) free_.insert(free_.end(), n);
  }
  // The lowest free node, now busy. The call prepares its directory (in the call's own
  // process, so a burst of calls is not served one after another here).
  GivenNode Take() {
    if (free_.empty()) return {};
    const int node = *free_.begin();
    free_.erase(free_.begin());
    return GivenNode{node};
  }
  void Free(int node) {
    if (node > 0) free_.insert(node);
  }

 private:
  std::set<int> free_;
};

// Node `n`, locked, checked and prepared; nothing when another logon holds it or it is
// broken, which is reported and passed over.
std::optional<CallNode> TryNode(const TelnetServerOptions& options, const ConfigRecord& config,
                                std::optional<NodeLock>& lock, int n, int16_t port) {
  try {
    // The directory is checked at every call, as it may have been replaced since the last
    // (or made anew, should the last call have failed to make it); its files once the lock
    // is held, so that nothing can be put there between the check and the call.
    CheckedNodeDirectory nodeDir = OpenNodeDirectory(options.TacboardDir, n);
    const std::string files = nodeDir.Reach();
    lock.emplace(files);
    if (!lock->held()) return std::nullopt;
    PrepareNodeFiles(options.TacboardDir, nodeDir, config);
    CheckPortFree(files, port);
    return CallNode{n, std::move(nodeDir), true};
  } catch (const std::exception& error) {
    lock.reset();
    LogWarning("node " + std::to_string(n) + " passed over: " + error.what());
    return std::nullopt;
  }
}

// The node the server gave (nothing when it had none free) or, without one, the lowest
// free node that can be prepared. Should the given node be held by another logon (a
// gvhost door of the sysop's) or broken, the nodes above it are tried in turn.
std::optional<CallNode> ChooseNode(const TelnetServerOptions& options, const ConfigRecord& config,
                                   std::optional<NodeLock>& lock,
                                   const std::optional<GivenNode>& given) {
  const int16_t port = ConfiguredPort(options.TacboardDir);
  int first = 1;
  if (given) {
    if (given->Number == 0) return std::nullopt;
    std::optional<CallNode> node = TryNode(options, config, lock, given->Number, port);
    if (node) return node;
    first = given->Number + 1;
  }
  for (int n = first; n <= options.Nodes; ++n) {
    std::optional<CallNode> node = TryNode(options, config, lock, n, port);
    if (node) return node;
  }
  lock.reset();
  return std::nullopt;
}

}  // namespace

namespace {

// A call on a connection whose opening negotiation has gone out.
int ServeTelnetCaller(const TelnetServerOptions& options, transport::TelnetTransport& caller,
                      std::optional<GivenNode> given) {
  CallerDetails details = options.Caller;
  if (options.AskName) {
    std::optional<std::string> name = AskCallerName(caller);
    if (!name) return 0;  // gone, or gave no name in time
    details.Name = *name;
  }
  ConfigRecord config = ReadBoardConfig(options.TacboardDir);
  std::optional<NodeLock> lock;
  std::optional<CallNode> node = ChooseNode(options, config, lock, given);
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
  call.CountShowing = options.CountShowings || options.AskName;
  call.Exports = options.Exports;
  call.Connection = &caller;
  call.LocalScreenLog = InDir(node->Dir.Reach(), "node-local.log");
  return RunRemoteCall(call, config, *node);
}

}  // namespace

int ServeTelnetCall(const TelnetServerOptions& options, FileDescriptor socket,
                    std::optional<GivenNode> given) {
  transport::TelnetTransport caller(std::move(socket));
  // The opening negotiation goes out at once, before the call is set up: the caller hears
  // the server answer whatever the node and the user index take. What the socket does not
  // take now goes with the first screen.
  caller.Flush();
  return ServeTelnetCaller(options, caller, given);
}

namespace {

// A caller who cannot be served now: the busy line, sent without waiting (it fits the
// socket's empty buffer), and the connection closed.
void TurnAway(FileDescriptor socket) {
  send(socket.get(), kBusyText, std::strlen(kBusyText), MSG_DONTWAIT | MSG_NOSIGNAL);
}

// Whether a caller from `address` would be one too many, on the server or from there.
bool OverCap(const TelnetServerOptions& options, const RunningCalls& calls,
             const std::string& address) {
  if (static_cast<int>(calls.size()) >= options.MaxCallers) return true;
  return calls.From(address) >= options.MaxPerAddress;
}

// One descriptor held back, so that a caller can still be taken and told the line is
// busy when every other descriptor is in use.
class SpareDescriptor {
 public:
  SpareDescriptor() { Retake(); }
  void Release() { fd_.close(); }
  void Retake() {
    if (!fd_.valid()) fd_ = FileDescriptor(open("/dev/null", O_RDONLY | O_CLOEXEC));
  }
  void CloseInCall() { fd_.close(); }

 private:
  FileDescriptor fd_;
};

void StartCall(const TelnetServerOptions& options, FileDescriptor socket, std::string address,
               std::vector<FileDescriptor>& listeners, SpareDescriptor& spare, RunningCalls& calls,
               NodeTable& nodes) {
  // The server itself answers: the opening negotiation goes out before the call's
  // process starts, so the caller hears it at once even while the machine is busy
  // starting other calls' programs. The call's process goes on with the same telnet state.
  std::unique_ptr<transport::TelnetTransport> caller;
  try {
    caller = std::make_unique<transport::TelnetTransport>(std::move(socket));
  } catch (const std::exception& error) {
    LogError("cannot answer a call from " + address + ": " + error.what());
    return;
  }
  caller->Flush();
  const GivenNode given = nodes.Take();
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid < 0) {
    const int error = errno;
    LogError("cannot start a call from " + address + ": " + std::strerror(error));
    nodes.Free(given.Number);
    return;  // the socket closes: the caller is sent away
  }
  if (pid == 0) {
    for (FileDescriptor& listener : listeners) listener.close();
    spare.CloseInCall();
    ForgetCallExitsAfterFork();
    RenewHangUpSignalsAfterFork();
    // A call that cannot lower itself (a filter refusing the call) still runs, as before.
    setpriority(PRIO_PROCESS, 0, getpriority(PRIO_PROCESS, 0) + options.CallNiceness);
    int status = 1;
    try {
      status = ServeTelnetCaller(options, *caller, given);
    } catch (const std::exception& error) {
      LogError(error.what());
    }
    std::fflush(nullptr);
    _exit(status);
  }
  caller.reset();  // the call's process has the connection now
  calls.Add(pid, {std::move(address), given.Number});
}

// Reaps the calls that have ended, freeing their nodes; returns how many ended.
size_t Reap(RunningCalls& calls, NodeTable* nodes) {
  size_t ended = 0;
  for (;;) {
    const pid_t pid = waitpid(-1, nullptr, WNOHANG);
    if (pid <= 0) return ended;
    std::optional<RunningCall> call = calls.Remove(pid);
    if (!call) continue;
    ++ended;
    if (nodes != nullptr) nodes->Free(call->node);
  }
}

// Every call still running hangs up; each ends its programs within its own limits.
void EndCalls(RunningCalls& calls) {
  calls.SignalAll(SIGTERM);
  auto end = std::chrono::steady_clock::now() + kCallsEndLimit;
  while (!calls.empty()) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0) break;
    WaitOrCallExit(nullptr, 0, static_cast<int>(left));
    Reap(calls, nullptr);
  }
  calls.SignalAll(SIGKILL);
  calls.ReapAll();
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

  InstallCallExits();
  RunningCalls calls;
  NodeTable nodes(options.Nodes);
  SpareDescriptor spare;
  Clock::time_point pausedUntil{};  // callers wait till then: no descriptor was left for one
  bool toldOutOfDescriptors = false;
  for (;;) {
    Clock::time_point now = Clock::now();
    const bool paused = now < pausedUntil;
    // The same descriptors however many calls run: a call's end ends the wait.
    std::vector<pollfd> fds = {{HangUpSignalFd(), POLLIN, 0}};
    for (const FileDescriptor& listener : listeners) {
      fds.push_back({paused ? -1 : listener.get(), POLLIN, 0});
    }
    int timeout = -1;
    if (paused) {
      timeout =
          static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(pausedUntil - now).count());
    }
    if (WaitOrCallExit(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) {
      pausedUntil = Clock::now() + kOutOfDescriptorsPause;  // never a spin, whatever failed
      continue;
    }
    if (HangUpSignalled()) break;
    if (Reap(calls, &nodes) > 0) pausedUntil = {};  // its descriptors are free again
    for (size_t i = 0; i < listeners.size(); ++i) {
      if (!(fds[1 + i].revents & POLLIN)) continue;
      std::string address;
      FileDescriptor socket = transport::TakeCaller(listeners[i].get(), address);
      if (socket.valid()) {
        toldOutOfDescriptors = false;
        if (OverCap(options, calls, address)) {
          TurnAway(std::move(socket));
        } else {
          StartCall(options, std::move(socket), std::move(address), listeners, spare, calls, nodes);
        }
      } else if (errno == EMFILE || errno == ENFILE) {
        if (!toldOutOfDescriptors) {
          LogWarning("no file descriptor left for a new caller (" +
                     std::string(std::strerror(errno)) +
                     "): callers are told the line is busy until calls end");
          toldOutOfDescriptors = true;
        }
        // Everyone waiting is told at once; the spare makes room for one at a time.
        spare.Release();
        for (;;) {
          FileDescriptor one = transport::TakeCaller(listeners[i].get(), address);
          if (!one.valid()) break;
          TurnAway(std::move(one));
        }
        spare.Retake();
        pausedUntil = Clock::now() + kOutOfDescriptorsPause;
      }
    }
  }
  EndCalls(calls);
  return 0;
}

}  // namespace tac::host
