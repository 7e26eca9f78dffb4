#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <optional>

#include "host/board_paths.h"
#include "host/call_log.h"
#include "host/caller_charset.h"
#include "host/commands/command_line.h"
#include "host/commands/commands.h"
#include "host/dir_path.h"
#include "host/drop_file.h"
#include "host/hangup_signals.h"
#include "host/host_error.h"
#include "host/node_directory.h"
#include "host/remote_call.h"
#include "host/sysop_log.h"
#include "transport/endpoint.h"
#include "transport/inherited_socket.h"
#include "transport/outgoing_connection.h"
#include "transport/plain_socket_transport.h"
#include "transport/stdio_transport.h"
#include "transport/telnet_transport.h"

namespace tac::host {
namespace {

// Whether standard input can be a caller: a terminal, a pipe or a socket, not
// /dev/null or a closed descriptor.
bool StandardInputCarriesACaller() {
  struct stat info {};
  if (fstat(STDIN_FILENO, &info) != 0) return false;
  return S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode) || isatty(STDIN_FILENO);
}

// The most nodes a BBS names by default: its own numbering decides, not gvhost's.
constexpr int16_t kDefaultDoorNodes = 250;

// The caller's connection for a door: the BBS's callback address when one is given,
// the socket the drop file hands over, else gvhost's own standard streams. `name` says
// which, for the sysop's log.
std::unique_ptr<transport::Transport> DoorConnection(const DropInfo& drop,
                                                     const std::optional<std::string>& connect,
                                                     bool raw, std::string& name) {
  if (connect) {
    transport::Endpoint endpoint = transport::ParseEndpoint(*connect, "localhost");
    FileDescriptor socket = transport::Connect(endpoint, HangUpSignalFd());
    name = (raw ? "raw connection to " : "telnet connection to ") + *connect;
    if (raw) return std::make_unique<transport::PlainSocketTransport>(std::move(socket));
    return std::make_unique<transport::TelnetTransport>(std::move(socket));
  }
  if (drop.Kind == DropKind::kDoor32 && drop.CommType == kTelnetCommType) {
    // A BBS that runs its doors on standard streams writes its own socket's number
    // there too, one the door never inherits: then the streams are the caller. A socket
    // that is ours but no caller's connection (a listening one, a datagram one) is a
    // mistake in the set-up, never a caller.
    if (drop.Handle && transport::IsSocket(*drop.Handle) &&
        !transport::IsOpenSocket(*drop.Handle)) {
      transport::InheritedSocket(*drop.Handle);  // throws, saying what the socket is
    }
    bool handedOver = drop.Handle && transport::IsOpenSocket(*drop.Handle);
    if (handedOver || !StandardInputCarriesACaller()) {
      if (!drop.Handle) throw HostError("the drop file names a telnet caller but no socket");
      name = (raw ? "raw socket " : "telnet socket ") + std::to_string(*drop.Handle);
      FileDescriptor socket = transport::InheritedSocket(*drop.Handle);
      // A BBS that does the telnet itself hands over a socket of plain bytes.
      if (raw) return std::make_unique<transport::PlainSocketTransport>(std::move(socket));
      return std::make_unique<transport::TelnetTransport>(std::move(socket));
    }
  }
  if (raw) {
    throw HostError("--raw goes with --connect or a socket handed over in DOOR32.SYS");
  }
  name = "standard input and output";
  return std::make_unique<transport::StdioTransport>(STDIN_FILENO, STDOUT_FILENO);
}

// A node the BBS names must be one of gvhost's: a plain number from 1 to `nodes`.
void CheckNode(const DropInfo& drop, int16_t nodes, const std::string& dropFile) {
  if (drop.Node < 1 || drop.Node > nodes) {
    throw HostError(
        "the drop file " + dropFile + " names node " +
        (drop.Node == 0 ? std::string("(none: not a number)") : std::to_string(drop.Node)) +
        ", not one of 1 to " + std::to_string(nodes) + " (--nodes N allows more)");
  }
}

// --time-left MINUTES: the caller's time left, for a BBS whose drop file gets it wrong.
std::optional<int16_t> TimeLeftOption(Arguments& args) {
  std::optional<std::string> text = args.Value("--time-left");
  if (!text) return std::nullopt;
  const int16_t minutes = Arguments({"--time-left", *text}).Number("--time-left", 0);
  if (minutes < 1 || minutes > kMostMinutesLeft) {
    throw HostError("--time-left needs minutes from 1 to " + std::to_string(kMostMinutesLeft));
  }
  return minutes;
}

}  // namespace

int DoorCommand(CommandArgs argv) {
  // A BBS that gives the door one terminal or socket for all three streams would show
  // the caller whatever goes to standard error: from the start, the sysop's log then
  // goes to syslog alone.
  if (StandardErrorIsSameAs(STDIN_FILENO) || StandardErrorIsSameAs(STDOUT_FILENO)) {
    KeepStandardErrorForTheCaller();
  }
  Arguments args(std::move(argv));
  std::optional<std::string> dropFile = args.Value("--dropfile");
  if (!dropFile) throw HostError("door needs --dropfile PATH");
  std::optional<std::string> nodeDir = args.Value("--node-dir");
  std::optional<std::string> connect = args.Value("--connect");
  bool raw = args.Flag("--raw");
  RemoteCall call;
  call.AddCaller = !args.Flag("--no-add-caller");
  bool useAlias = args.Flag("--alias");
  call.TacboardDir = Directory(args);
  call.BinDir = BinDirectory(args);
  call.Charset = CharsetOption(args, CallerCharset::kAuto);
  call.Exports = ExportOptions(args);
  if (std::optional<std::string> run = args.Value("--run")) {
    std::optional<LogonRun> chosen = ParseLogonRun(*run);
    if (!chosen) throw HostError("--run needs viewer, door or both, not \"" + *run + "\"");
    call.Run = *chosen;
  }
  const std::optional<int16_t> timeLeft = TimeLeftOption(args);
  int16_t nodes = args.Number("--nodes", kDefaultDoorNodes);
  if (nodes < 1 || nodes > kMostNodes) {
    throw HostError("--nodes needs a number from 1 to " + std::to_string(kMostNodes));
  }
  if (!args.Rest().empty()) throw HostError("door takes no file names");

  // What the BBS handed over (the drop file, its node, the caller's connection) must be
  // usable, or no call is served: a failure, status 1, as for any call not served.
  DropInfo drop;
  std::unique_ptr<transport::Transport> connection;
  try {
    drop = ReadDropFile(*dropFile);
    CheckNode(drop, nodes, *dropFile);
    InstallHangUpSignals();  // a BBS that gives up while the connection is made ends it
    connection = DoorConnection(drop, connect, raw, call.ConnectionName);
  } catch (const std::exception& error) {
    LogError(error.what());
    // A caller on the standard streams still hears that the door is not there.
    if (!connection && !connect && StandardInputCarriesACaller()) {
      const std::string notice = std::string("\r\n") + kNotAvailableText + "\r\n";
      [[maybe_unused]] ssize_t n = write(STDOUT_FILENO, notice.data(), notice.size());
    }
    return kNotServed;
  }
  const int node = static_cast<int>(drop.Node);
  if (!nodeDir) {
    size_t slash = dropFile->find_last_of('/');
    nodeDir = slash == std::string::npos ? "." : dropFile->substr(0, slash + 1);
  }
  call.Caller.Name = NameInCp437(CallerNameOf(drop, useAlias));
  call.Caller.Level = drop.Level;
  call.Caller.Minutes = timeLeft.value_or(drop.Minutes);
  call.Caller.Ansi = drop.Ansi;
  call.LocalScreenLog = InDir(*nodeDir, kCallLogName);
  call.Connection = connection.get();

  const std::string what = "call on node " + std::to_string(node) + " for " + call.Caller.Name +
                           " (" + call.ConnectionName + ", Tacboard directory " + call.TacboardDir +
                           ")";
  return ServeCaller(*connection, what, [&] {
    ConfigRecord config = ReadBoardConfig(call.TacboardDir);
    return RunRemoteCall(call, config,
                         {node, PrepareNodeDirectory(call.TacboardDir, node, config), false});
  });
}

}  // namespace tac::host
