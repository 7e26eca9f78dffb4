#include "host/board_paths.h"
#include "host/commands/command_line.h"
#include "host/commands/commands.h"
#include "host/host_error.h"
#include "host/logon.h"
#include "host/node_directory.h"
#include "host/telnet_server.h"
#include "host/user_index_file.h"
#include "transport/endpoint.h"

namespace tac::host {

int TelnetCommand(CommandArgs argv) {
  Arguments args(std::move(argv));
  std::optional<std::string> listen = args.Value("--listen");
  if (!listen) throw HostError("telnet needs --listen [ADDRESS:]PORT");
  TelnetServerOptions options;
  options.Address = transport::ParseEndpoint(*listen, "127.0.0.1", true);
  options.TacboardDir = Directory(args);
  options.BinDir = BinDirectory(args);
  int16_t nodes = args.Number("--nodes", 4);
  if (nodes < 1 || nodes > kMostNodes) throw HostError("--nodes needs a number from 1 up");
  options.Nodes = nodes;
  options.AddCaller = !args.Flag("--no-add-caller");
  options.AskName = args.Flag("--ask-name");
  options.Charset = CharsetOption(args, CallerCharset::kAuto);
  options.Caller = CallerOptions(args);
  if (!args.Rest().empty()) throw HostError("telnet takes no file names");
  ConfigRecord config = ReadBoardConfig(options.TacboardDir);
  if (options.Caller.Name.empty() && !options.AskName) {
    UserIndexContents contents = ReadUserIndex(BoardUserIndexPath(options.TacboardDir, config));
    if (contents.Users.empty()) throw HostError("no --name given and no user in the index");
    options.Caller.Name = contents.Users[0].Name;
  }
  CheckPrograms(options.BinDir);
  return RunTelnetServer(options);
}

}  // namespace tac::host
