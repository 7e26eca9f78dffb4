#include <algorithm>

#include "host/call/hangup_signals.h"
#include "host/call/logon.h"
#include "host/call/node_directory.h"
#include "host/call/remote_call.h"
#include "host/commands/command_line.h"
#include "host/commands/commands.h"
#include "host/files/board_paths.h"
#include "host/files/user_index_file.h"
#include "host/host_error.h"
#include "host/telnet/telnet_server.h"
#include "transport/endpoint.h"
#include "transport/inetd_connection.h"
#include "transport/systemd_sockets.h"

namespace tac::host {
namespace {

int Telnet(const Arguments& args) {
  std::optional<std::string> listen = args.Value("--listen");
  const bool inetd = args.Flag("--inetd");
  // A socket unit's sockets, or under Accept=yes its one connection.
  transport::PassedSockets passed = transport::TakeSystemdSockets();
  if (inetd && listen)
    throw HostError("--inetd serves the one connection it is given: no --listen");
  if (!inetd && !passed.Connected.empty()) {
    throw HostError("systemd passed a connection (Accept=yes): that is telnet --inetd");
  }
  if (listen && !passed.Listening.empty()) {
    throw HostError("--listen and the sockets systemd passed: one or the other");
  }
  if (!inetd && !listen && passed.Listening.empty()) {
    throw HostError("telnet needs --listen [ADDRESS:]PORT, --inetd or a systemd socket unit");
  }
  // Taken first, so that no complaint below reaches the caller on a shared standard error.
  FileDescriptor connection;
  if (inetd) connection = transport::TakeInetdConnection(passed);
  TelnetServerOptions options;
  if (listen) options.Address = transport::ParseEndpoint(*listen, "127.0.0.1", true);
  options.TacboardDir = Directory(args);
  options.BinDir = BinDirectory(args);
  int16_t nodes = args.Number("--nodes", 4);
  if (nodes < 1 || nodes > kMostNodes) throw HostError("--nodes needs a number from 1 up");
  options.Nodes = nodes;
  int16_t callers = args.Number("--max-callers", static_cast<int16_t>(std::min(2 * nodes, 32767)));
  if (callers < 1) throw HostError("--max-callers needs a number from 1 up");
  options.MaxCallers = callers;
  int16_t perAddress = args.Number("--max-per-address", 4);
  if (perAddress < 1) throw HostError("--max-per-address needs a number from 1 up");
  options.MaxPerAddress = perAddress;
  int16_t callNice = args.Number("--call-nice", kDefaultCallNiceness);
  if (callNice < 0 || callNice > 19) throw HostError("--call-nice needs a number from 0 to 19");
  options.CallNiceness = callNice;
  options.AddCaller = !args.Flag("--no-add-caller");
  options.AskName = args.Flag("--ask-name");
  options.Charset = CharsetOption(args, CallerCharset::kAuto);
  if (std::optional<std::string> count = args.Value("--count-showings")) {
    if (*count != "yes" && *count != "no") {
      throw HostError("--count-showings needs yes or no, not \"" + *count + "\"");
    }
    options.CountShowings = *count == "yes";
  }
  options.Exports = ExportOptions(args);
  options.Caller = CallerOptions(args);
  if (!args.Rest().empty()) throw HostError("telnet takes no file names");
  ConfigRecord config = ReadBoardConfig(options.TacboardDir);
  if (options.Caller.Name.empty() && !options.AskName) {
    std::optional<std::string> first =
        FirstUserName(BoardUserIndexPath(options.TacboardDir, config));
    if (!first) throw HostError("no --name given and no user in the index");
    options.Caller.Name = *first;
  }
  CheckPrograms(options.BinDir);
  // The page is there before the first call.
  UpdateExports(options.TacboardDir, options.Exports);
  if (inetd) {
    InstallHangUpSignals();
    return ServeTelnetCall(options, std::move(connection));
  }
  return RunTelnetServer(options, std::move(passed.Listening));
}

constexpr Option kOwnOptions[] = {
    {"--listen", OptionKind::kValue},
    {"--inetd"},
    {"--nodes", OptionKind::kValue},
    {"--max-callers", OptionKind::kValue},
    {"--max-per-address", OptionKind::kValue},
    {"--call-nice", OptionKind::kValue},
    {"--no-add-caller"},
    {"--ask-name"},
    {"--count-showings", OptionKind::kValue},
};
constexpr OptionList kOptions[] = {kOwnOptions,     kDirOption,     kBinOption,
                                   kCharsetOptions, kExportOptions, kCallerOptions};
constexpr Usage kUsages[] = {
    {"--listen [ADDRESS:]PORT [--dir DIR] [--nodes N] [OPTIONS]",
     "A small telnet door server for trying Tacboard without a BBS, on 127.0.0.1\n"
     "unless ADDRESS says otherwise (0.0.0.0 for every address). Each connection is\n"
     "a full logon on the lowest free node, DIR/nodes/1 to N (default 4), for the\n"
     "caller --name (default the index's first user), or with --ask-name the name\n"
     "each caller types. At most --max-callers connections at once (default twice\n"
     "--nodes), --max-per-address from one address (default 4); beyond, the busy\n"
     "line. --call-nice N: calls run N lower in priority than the server (default 19),\n"
     "so that it answers callers at once while their programs fill the CPUs.\n"
     "--count-showings no: a caller's showing of the message is not counted\n"
     "(callers of --ask-name always are). Ctrl-C or SIGTERM ends it. Started by a systemd "
     "socket\n"
     "unit, it takes callers from the unit's sockets instead (no --listen)."},
    {"--inetd [--dir DIR] [--nodes N] [OPTIONS]",
     "The same call for the one connection inetd or xinetd gives on standard input\n"
     "and output, or a systemd socket unit with Accept=yes passes."},
};

}  // namespace

constinit const Command kTelnetCommand = {
    .Name = "telnet", .Usages = kUsages, .Options = kOptions, .Run = Telnet};

}  // namespace tac::host
