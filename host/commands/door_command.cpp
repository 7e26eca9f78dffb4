#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "host/call/caller_charset.h"
#include "host/call/hangup_signals.h"
#include "host/call/node_directory.h"
#include "host/call/remote_call.h"
#include "host/commands/command_line.h"
#include "host/commands/commands.h"
#include "host/files/board_paths.h"
#include "host/files/dir_path.h"
#include "host/files/drop_file.h"
#include "host/host_error.h"
#include "host/logs/call_log.h"
#include "host/logs/sysop_log.h"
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
// the socket the drop file (when it could be read) hands over, else gvhost's own
// standard streams. `name` says which, for the sysop's log.
std::unique_ptr<transport::Transport> DoorConnection(const std::optional<DropInfo>& drop,
                                                     const std::optional<std::string>& connect,
                                                     bool raw, std::string& name) {
  if (connect) {
    transport::Endpoint endpoint = transport::ParseEndpoint(*connect, "localhost");
    FileDescriptor socket = transport::Connect(endpoint, HangUpSignalFd());
    name = (raw ? "raw connection to " : "telnet connection to ") + *connect;
    if (raw) return std::make_unique<transport::PlainSocketTransport>(std::move(socket));
    return std::make_unique<transport::TelnetTransport>(std::move(socket));
  }
  if (drop && drop->Kind == DropKind::kDoor32 && drop->CommType == kTelnetCommType) {
    // A BBS that runs its doors on standard streams writes its own socket's number
    // there too, one the door never inherits: then the streams are the caller. A socket
    // that is ours but no caller's connection (a listening one, a datagram one) is a
    // mistake in the set-up, never a caller.
    if (drop->Handle && transport::IsSocket(*drop->Handle) &&
        !transport::IsOpenSocket(*drop->Handle)) {
      transport::InheritedSocket(*drop->Handle);  // throws, saying what the socket is
    }
    bool handedOver = drop->Handle && transport::IsOpenSocket(*drop->Handle);
    if (handedOver || !StandardInputCarriesACaller()) {
      if (!drop->Handle) throw HostError("the drop file names a telnet caller but no socket");
      name = (raw ? "raw socket " : "telnet socket ") + std::to_string(*drop->Handle);
      FileDescriptor socket = transport::InheritedSocket(*drop->Handle);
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
  if (!drop.Node) {
    throw HostError("the drop file " + dropFile + " names no node: its node line is no number");
  }
  if (*drop.Node < 1 || *drop.Node > nodes) {
    throw HostError("the drop file " + dropFile + ": node " + std::to_string(*drop.Node) +
                    " is outside 1.." + std::to_string(nodes) + " (--nodes N allows more)");
  }
}

// The call log's directory named with --node-dir, made when missing (its missing parents
// too) with the modes the BBS user's umask gives; what stands there is the sysop's.
void MakeCallLogDirectory(const std::string& dir) {
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error) {
    throw HostError("cannot make the call log's directory " + dir + ": " + error.message());
  }
}

// The sysop's lines of a call that ended before its call log opened (a drop file that
// cannot be used, a busy node, no configuration) go there as an entry of their own.
void WriteKeptLines(const std::optional<std::string>& nodeDir, const std::string& title) {
  if (!nodeDir || !LinesKeptForTheCallLog()) return;
  try {
    CallLog log(InDir(*nodeDir, kCallLogName), title);
    log.End("not served");
  } catch (const std::exception& error) {
    LogError(error.what());  // syslog holds the lines
  }
}

// --time-left MINUTES: the caller's time left, for a BBS whose drop file gets it wrong.
std::optional<int16_t> TimeLeftOption(const Arguments& args) {
  std::optional<std::string> text = args.Value("--time-left");
  if (!text) return std::nullopt;
  const int16_t minutes = WholeNumber("--time-left", *text);
  if (minutes < 1 || minutes > kMostMinutesLeft) {
    throw HostError("--time-left needs minutes from 1 to " + std::to_string(kMostMinutesLeft));
  }
  return minutes;
}

// A door call as the BBS's command line gives it.
struct DoorLine {
  std::optional<std::string> DropFile;
  std::optional<std::string> Connect;
  std::optional<std::string> NodeDir;
  bool Raw = false;
  bool UseAlias = false;
  int16_t Nodes = kDefaultDoorNodes;
  std::optional<int16_t> TimeLeft;
};

// The options after those DoorCommand reads first; throws a HostError for a usage error.
void ReadCallOptions(const Arguments& args, DoorLine& line, RemoteCall& call) {
  call.AddCaller = !args.Flag("--no-add-caller");
  line.UseAlias = args.Flag("--alias");
  call.TacboardDir = Directory(args);
  call.BinDir = BinDirectory(args);
  call.Charset = CharsetOption(args, CallerCharset::kAuto);
  call.Exports = ExportOptions(args);
  if (std::optional<std::string> run = args.Value("--run")) {
    std::optional<LogonRun> chosen = ParseLogonRun(*run);
    if (!chosen) throw HostError("--run needs viewer, door or both, not \"" + *run + "\"");
    call.Run = *chosen;
  }
  line.TimeLeft = TimeLeftOption(args);
  line.Nodes = args.Number("--nodes", kDefaultDoorNodes);
  if (line.Nodes < 1 || line.Nodes > kMostNodes) {
    throw HostError("--nodes needs a number from 1 to " + std::to_string(kMostNodes));
  }
  if (!args.Rest().empty()) throw HostError("door takes no file names");
  if (!line.DropFile) throw HostError("door needs --dropfile PATH");
}

// gvhost's status for a command line it cannot use.
constexpr int kUsageStatus = 2;

int Door(const Arguments& args) {
  // A BBS may show the door's standard error to the caller (one terminal for all three
  // streams, or a BBS that passes each line on): the sysop's log goes to syslog and the
  // node's call log, and to standard error only when the sysop asks, for a test.
  if (!args.Flag("--log-stderr")) KeepStandardErrorForTheCaller();
  KeepLinesForTheCallLog();

  // Where the caller is, read first: a command line the BBS cut short or a mistyped
  // option must still leave the caller told, and the reason logged.
  std::vector<std::string> reasons;
  bool usageError = false;
  auto value = [&](const char* name) -> std::optional<std::string> {
    try {
      return args.Value(name);
    } catch (const HostError& error) {
      reasons.emplace_back(error.what());
      usageError = true;
      return std::nullopt;
    }
  };
  DoorLine line;
  line.Raw = args.Flag("--raw");
  line.Connect = value("--connect");
  line.DropFile = value("--dropfile");
  line.NodeDir = value("--node-dir");
  RemoteCall call;
  if (!usageError) {
    try {
      ReadCallOptions(args, line, call);
    } catch (const HostError& error) {
      reasons.emplace_back(error.what());
      usageError = true;
    }
  }
  std::optional<std::string> nodeDir = line.NodeDir;
  if (!nodeDir && line.DropFile) {
    size_t slash = line.DropFile->find_last_of('/');
    nodeDir = slash == std::string::npos ? "." : line.DropFile->substr(0, slash + 1);
  }

  // What the BBS handed over (the drop file, its node, the caller's connection) must be
  // usable, or no call is served: a failure, status 1, as for any call not served. The
  // caller is reached all the same where that can be done, to be told.
  std::optional<DropInfo> drop;
  std::unique_ptr<transport::Transport> connection;
  auto refuse = [&](const std::exception& error) { reasons.emplace_back(error.what()); };
  try {
    if (line.NodeDir) MakeCallLogDirectory(*line.NodeDir);
  } catch (const std::exception& error) {
    refuse(error);
  }
  if (line.DropFile) {
    try {
      drop = ReadDropFile(*line.DropFile);
      if (!usageError) CheckNode(*drop, line.Nodes, *line.DropFile);
    } catch (const std::exception& error) {
      refuse(error);
    }
  }
  InstallHangUpSignals();  // a BBS that gives up while the connection is made ends it
  try {
    connection = DoorConnection(drop, line.Connect, line.Raw, call.ConnectionName);
  } catch (const std::exception& error) {
    refuse(error);
  }
  if (!reasons.empty()) {
    for (const std::string& reason : reasons) LogError(reason);
    WriteKeptLines(nodeDir,
                   "call not served (drop file " + line.DropFile.value_or("not given") + ")");
    // A caller on the standard streams hears it even when the connection named failed.
    if (!connection && !line.Connect && StandardInputCarriesACaller()) {
      connection = std::make_unique<transport::StdioTransport>(STDIN_FILENO, STDOUT_FILENO);
    }
    if (connection) SendNotAvailable(*connection);
    return usageError ? kUsageStatus : kNotServed;
  }

  const int node = static_cast<int>(*drop->Node);
  call.Caller.Name = NameInCp437(CallerNameOf(*drop, line.UseAlias));
  call.Caller.Level = drop->Level;
  call.Caller.Minutes = line.TimeLeft.value_or(drop->Minutes);
  call.Caller.Ansi = drop->Ansi;
  call.LocalScreenLog = InDir(*nodeDir, kCallLogName);
  call.Connection = connection.get();

  const std::string what = "call on node " + std::to_string(node) + " for " +
                           CallerNameForLog(call.Caller.Name) + " (" + call.ConnectionName +
                           ", Tacboard directory " + call.TacboardDir + ")";
  const int status = ServeCaller(*connection, what, [&] {
    ConfigRecord config = ReadBoardConfig(call.TacboardDir);
    return RunRemoteCall(call, config,
                         {node, PrepareNodeDirectory(call.TacboardDir, node, config), false});
  });
  WriteKeptLines(nodeDir, what + " not served");
  return status;
}

constexpr Option kOwnOptions[] = {
    {"--dropfile", OptionKind::kValue},
    {"--run", OptionKind::kValue},
    {"--connect", OptionKind::kValue},
    {"--raw"},
    {"--alias"},
    {"--time-left", OptionKind::kValue},
    {"--nodes", OptionKind::kValue},
    {"--node-dir", OptionKind::kValue},
    {"--no-add-caller"},
    {"--log-stderr"},
};
constexpr OptionList kOptions[] = {kOwnOptions, kDirOption, kBinOption, kCharsetOptions,
                                   kExportOptions};
constexpr Usage kUsages[] = {
    {"--dropfile PATH [--run viewer|door|both] [--connect HOST:PORT] [--raw]\n"
     "[--alias] [--time-left MINUTES] [--nodes N] [--node-dir DIR] [--dir DIR]\n"
     "[--bin DIR]",
     "Run as a door under a Linux BBS: read DOOR32.SYS or DOOR.SYS, write the Gavelin\n"
     "files and run a remote logon with the caller on the socket DOOR32.SYS hands over\n"
     "(connection type 2), on a telnet connection to HOST:PORT (--connect), or else on\n"
     "standard input and output. With --raw the socket handed over, or the connection\n"
     "to HOST:PORT, carries the caller's bytes as they are (the BBS does the telnet).\n"
     "--run viewer is the logon part alone (the logon\n"
     "viewer, then the caller's telegrams: run it at logon); --run door the door\n"
     "alone (from a menu; it counts no showing); both (the default) runs the two.\n"
     "The caller's name is DOOR.SYS line 10 or DOOR32.SYS line 7; --alias takes\n"
     "DOOR.SYS line 36 instead. The time left is DOOR32.SYS line 9 in minutes (in\n"
     "seconds when line 4 names WWIV); --time-left MINUTES stands for it.\n"
     "The call runs in DIR/nodes/N (N: the drop file's node,\n"
     "1 to --nodes, default 250), so callers on different nodes are served at once;\n"
     "a caller the user index lacks is added (--no-add-caller: not). The caller\n"
     "hanging up, SIGHUP or SIGTERM drops the line. Each call's start, end and\n"
     "errors go to syslog (as gvhost) and, with the local screen's text, to\n"
     "NODE-DIR/tacboard-calls.log (NODE-DIR made when missing); never to standard\n"
     "error, which a BBS may show the caller (--log-stderr: there too, for a test).\n"
     "A call that cannot be served tells the caller only that Tacboard is not\n"
     "available, and gvhost ends with status 1."}};

}  // namespace

constinit const Command kDoorCommand = {
    .Name = "door", .Usages = kUsages, .Options = kOptions, .Run = Door};

}  // namespace tac::host
