#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <optional>

#include "host/board_paths.h"
#include "host/caller_charset.h"
#include "host/commands/command_line.h"
#include "host/commands/commands.h"
#include "host/dir_path.h"
#include "host/drop_file.h"
#include "host/hangup_signals.h"
#include "host/host_error.h"
#include "host/node_directory.h"
#include "host/remote_call.h"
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

// The caller's connection for a door: the BBS's callback address when one is given,
// the socket the drop file hands over, else gvhost's own standard streams.
std::unique_ptr<transport::Transport> DoorConnection(const DropInfo& drop,
                                                     const std::optional<std::string>& connect,
                                                     bool raw) {
  if (connect) {
    transport::Endpoint endpoint = transport::ParseEndpoint(*connect, "localhost");
    FileDescriptor socket = transport::Connect(endpoint, HangUpSignalFd());
    if (raw) return std::make_unique<transport::PlainSocketTransport>(std::move(socket));
    return std::make_unique<transport::TelnetTransport>(std::move(socket));
  }
  if (drop.Kind == DropKind::kDoor32 && drop.CommType == kTelnetCommType) {
    // A BBS that runs its doors on standard streams writes its own socket's number
    // there too, one the door never inherits: then the streams are the caller.
    bool handedOver = drop.Handle && transport::IsOpenSocket(*drop.Handle);
    if (handedOver || !StandardInputCarriesACaller()) {
      if (!drop.Handle) throw HostError("the drop file names a telnet caller but no socket");
      return std::make_unique<transport::TelnetTransport>(transport::InheritedSocket(*drop.Handle));
    }
  }
  return std::make_unique<transport::StdioTransport>(STDIN_FILENO, STDOUT_FILENO);
}

}  // namespace

int DoorCommand(CommandArgs argv) {
  Arguments args(std::move(argv));
  std::optional<std::string> dropFile = args.Value("--dropfile");
  if (!dropFile) throw HostError("door needs --dropfile PATH");
  std::optional<std::string> nodeDir = args.Value("--node-dir");
  std::optional<std::string> connect = args.Value("--connect");
  bool raw = args.Flag("--raw");
  if (raw && !connect) throw HostError("--raw goes with --connect");
  RemoteCall call;
  call.AddCaller = !args.Flag("--no-add-caller");
  call.TacboardDir = Directory(args);
  call.BinDir = BinDirectory(args);
  call.Charset = CharsetOption(args, CallerCharset::kAuto);
  if (!args.Rest().empty()) throw HostError("door takes no file names");

  DropInfo drop = ReadDropFile(*dropFile);
  if (!nodeDir) {
    size_t slash = dropFile->find_last_of('/');
    nodeDir = slash == std::string::npos ? "." : dropFile->substr(0, slash + 1);
  }
  call.Caller.Name = NameInCp437(drop.Name);
  call.Caller.Level = drop.Level;
  call.Caller.Minutes = drop.Minutes;
  call.Caller.Ansi = drop.Ansi;
  call.LocalScreenLog = InDir(*nodeDir, "tacboard-local.log");
  InstallHangUpSignals();  // a BBS that gives up while the connection is made ends it
  std::unique_ptr<transport::Transport> connection = DoorConnection(drop, connect, raw);
  call.Connection = connection.get();

  ConfigRecord config = ReadBoardConfig(call.TacboardDir);
  std::string dir = PrepareNodeDirectory(call.TacboardDir, drop.Node, config);
  return RunRemoteCall(call, config, {drop.Node, dir, false});
}

}  // namespace tac::host
