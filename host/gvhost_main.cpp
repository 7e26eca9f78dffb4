// gvhost: a stand-in for the Gavelin host BBS. It keeps the user index, writes the door
// information file and callers.tmp, runs a logon (local, or a remote caller on a pty
// linked as COMn), and bridges a modern BBS's stdio door to the door.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "console/info_request.h"
#include "host/board_paths.h"
#include "host/caller_charset.h"
#include "host/door_info_file.h"
#include "host/drop_file.h"
#include "host/hangup_signals.h"
#include "host/host_error.h"
#include "host/logon.h"
#include "host/node_directory.h"
#include "host/telnet_server.h"
#include "host/user_index_file.h"
#include "records/failure.h"
#include "transport/endpoint.h"
#include "transport/inherited_socket.h"
#include "transport/outgoing_connection.h"
#include "transport/plain_socket_transport.h"
#include "transport/stdio_transport.h"
#include "transport/telnet_transport.h"

namespace tac::host {
namespace {

constexpr const char* kUsage =
    R"(gvhost: a stand-in for the Gavelin host BBS, for Tacboard: keeps its user index,
writes its door files and runs a logon, a Linux BBS's door or a small telnet server.

Usage:
  gvhost users add [--dir DIR] [--] NAME...
      Append users to DIR/GVUSERS.PTR (31-byte records; record n is user n).
      Names that begin with - go after --.
  gvhost users list [--dir DIR]
      Print every user's number and name.
  gvhost doorinfo [OPTIONS] [FILE]
      Write the 21-line door information file (default GVDOORS.DAT).
  gvhost callers [--ansi | --no-ansi] [--local] [--node N] [FILE]
      Write the caller file for the logon viewer (default callers.tmp).
  gvhost logon [--dir DIR] [--remote] [OPTIONS]
      Run a logon in DIR: tacshowr, then gvtacbrd GVDOORS.DAT. Without --remote the
      caller sits at this terminal as the local user. With --remote the caller is this
      terminal on the far end of a pty linked as COMn in DIR; the door's local screen
      goes to DIR/node-local.log (or --log FILE). Ctrl-] hangs up.
  gvhost door --dropfile PATH [--connect HOST:PORT [--raw]] [--node-dir DIR] [--dir DIR]
              [--bin DIR]
      Run as a door under a Linux BBS: read DOOR32.SYS or DOOR.SYS, write the Gavelin
      files and run a remote logon with the caller on the socket DOOR32.SYS hands over
      (connection type 2), on a telnet connection to HOST:PORT (--connect; with --raw
      the BBS relays the bytes as they are and does the telnet itself), or else on
      standard input and output. The call runs in DIR/nodes/N (N: the drop file's
      node), so callers on different nodes are served at once; a caller the user
      index lacks is added (--no-add-caller: not). The caller hanging up, SIGHUP or
      SIGTERM drops the line. The door's local screen goes to
      NODE-DIR/tacboard-local.log.
  gvhost telnet --listen [ADDRESS:]PORT [--dir DIR] [--nodes N] [OPTIONS]
      A small telnet door server for trying Tacboard without a BBS, on 127.0.0.1
      unless ADDRESS says otherwise (0.0.0.0 for every address). Each connection is
      a full logon on the lowest free node, DIR/nodes/1 to N (default 4), for the
      caller --name (default the index's first user), or with --ask-name the name
      each caller types. Ctrl-C or SIGTERM ends it.

Options for doorinfo and logon:
  --name NAME        the caller's name (logon: default the index's first user)
  --level N          security level (default 10)
  --minutes N        minutes left (default 60)
  --port N           serial port number (doorinfo only, default 1; a logon writes the
                     configuration's port, or 0 for a local logon)
  --ansi, --no-ansi  whether the caller's terminal takes ANSI (default ANSI)
  --local            mark the session local (doorinfo, callers)
  --hardware-flow    ask for RTS/CTS flow control
  --node N           node number (default 1)

Options for a remote caller (logon --remote, door, telnet):
  --charset auto|cp437|utf8
                     the caller's terminal shows UTF-8 (the door's CP437 characters are
                     translated both ways) or CP437 bytes as they are; auto asks the
                     terminal at the start of the call (a UTF-8 character and a cursor
                     position request; CP437 when no answer comes in half a second).
                     --utf8 and --cp437 are short for the two. Default: auto for door
                     and telnet; logon --remote translates when this terminal's locale
                     is UTF-8.

Common options:
  --dir DIR          the Tacboard directory with gvtacbrd.cfg (default .)
  --bin DIR          where tacshowr and gvtacbrd are (default: gvhost's own directory)
  -h, --help         this text
  --version          gvhost and its version

Manual: man gvhost
)";

// Arguments after the subcommand: options with or without a value, and the rest. After
// "--" nothing is an option, so that a name such as "-=Raven=-" can be given.
class Arguments {
 public:
  Arguments(std::vector<std::string> args) {
    auto end = std::find(args.begin(), args.end(), "--");
    args_.assign(args.begin(), end);
    if (end != args.end()) operands_.assign(end + 1, args.end());
  }

  bool Flag(const std::string& name) {
    for (size_t i = 0; i < args_.size(); ++i) {
      if (args_[i] == name) {
        args_.erase(args_.begin() + static_cast<std::ptrdiff_t>(i));
        return true;
      }
    }
    return false;
  }

  std::optional<std::string> Value(const std::string& name) {
    for (size_t i = 0; i < args_.size(); ++i) {
      if (args_[i] == name) {
        if (i + 1 >= args_.size()) throw HostError(name + " needs a value");
        std::string value = args_[i + 1];
        args_.erase(args_.begin() + static_cast<std::ptrdiff_t>(i),
                    args_.begin() + static_cast<std::ptrdiff_t>(i) + 2);
        return value;
      }
      if (args_[i].starts_with(name + "=")) {
        std::string value = args_[i].substr(name.size() + 1);
        args_.erase(args_.begin() + static_cast<std::ptrdiff_t>(i));
        return value;
      }
    }
    return std::nullopt;
  }

  int16_t Number(const std::string& name, int16_t fallback) {
    std::optional<std::string> text = Value(name);
    if (!text) return fallback;
    char* end = nullptr;
    long value = std::strtol(text->c_str(), &end, 10);
    if (text->empty() || *end != '\0' || value < -32768 || value > 32767) {
      throw HostError(name + " needs a whole number from -32768 to 32767, not \"" + *text + "\"");
    }
    return static_cast<int16_t>(value);
  }

  // What is left once the options are taken; an unknown option is an error.
  std::vector<std::string> Rest() {
    for (const std::string& arg : args_) {
      if (arg.size() > 1 && arg[0] == '-') {
        throw HostError("unknown option " + arg + " (a name that begins with - goes after --)");
      }
    }
    std::vector<std::string> rest = args_;
    rest.insert(rest.end(), operands_.begin(), operands_.end());
    return rest;
  }

 private:
  std::vector<std::string> args_;
  std::vector<std::string> operands_;
};

// The directory given with --dir, which must exist (else every file in it would be
// reported missing one by one).
std::string Directory(Arguments& args) {
  std::optional<std::string> dir = args.Value("--dir");
  if (!dir) return ".";
  struct stat info {};
  if (stat(dir->c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    throw HostError("--dir " + *dir + " is not a directory");
  }
  return *dir;
}

std::optional<std::string> OptionalFile(Arguments& args) {
  std::vector<std::string> rest = args.Rest();
  if (rest.size() > 1) throw HostError("one file name at most, not " + std::to_string(rest.size()));
  if (rest.empty()) return std::nullopt;
  return rest[0];
}

CallerDetails CallerOptions(Arguments& args) {
  CallerDetails caller;
  if (std::optional<std::string> name = args.Value("--name")) caller.Name = *name;
  caller.Level = args.Number("--level", caller.Level);
  caller.Minutes = args.Number("--minutes", caller.Minutes);
  caller.Port = args.Number("--port", caller.Port);
  caller.Node = args.Number("--node", static_cast<int16_t>(caller.Node));
  if (args.Flag("--no-ansi")) caller.Ansi = false;
  if (args.Flag("--ansi")) caller.Ansi = true;
  caller.Local = args.Flag("--local");
  caller.HardwareFlow = args.Flag("--hardware-flow");
  std::string problem = CheckCallerName(caller.Name);
  if (!problem.empty()) throw HostError(problem);
  return caller;
}

// --charset auto|cp437|utf8 (or --utf8, --cp437) for the caller's terminal, else the
// given default.
CallerCharset CharsetOption(Arguments& args, CallerCharset fallback) {
  std::vector<CallerCharset> given;
  if (args.Flag("--utf8")) given.push_back(CallerCharset::kUtf8);
  if (args.Flag("--cp437")) given.push_back(CallerCharset::kCp437);
  if (std::optional<std::string> name = args.Value("--charset")) {
    if (*name == "auto") {
      given.push_back(CallerCharset::kAuto);
    } else if (*name == "utf8" || *name == "utf-8") {
      given.push_back(CallerCharset::kUtf8);
    } else if (*name == "cp437") {
      given.push_back(CallerCharset::kCp437);
    } else {
      throw HostError("--charset needs auto, cp437 or utf8, not \"" + *name + "\"");
    }
  }
  if (given.size() > 1) throw HostError("one of --charset, --utf8 and --cp437 at most");
  return given.empty() ? fallback : given[0];
}

std::string BinDirectory(Arguments& args) {
  return args.Value("--bin").value_or(OwnDirectory());
}

std::string InDirectory(const std::string& dir, const std::string& name) {
  return dir.empty() || dir.back() == '/' ? dir + name : dir + "/" + name;
}

int Users(std::vector<std::string> argv) {
  if (argv.empty()) throw HostError("users needs add or list");
  std::string action = argv[0];
  Arguments args(std::vector<std::string>(argv.begin() + 1, argv.end()));
  std::string path = UserIndexPath(Directory(args));
  std::vector<std::string> names = args.Rest();
  if (action == "add") {
    if (names.empty()) throw HostError("users add needs at least one name");
    std::vector<int> numbers = AddUsers(path, names);
    UserIndexContents contents = ReadUserIndex(path);
    for (int number : numbers) {
      std::cout << number << "  " << contents.Users[static_cast<size_t>(number - 1)].Name << "\n";
    }
    return 0;
  }
  if (action == "list") {
    if (!names.empty()) throw HostError("users list takes no names");
    UserIndexContents contents = ReadUserIndex(path);
    for (const UserEntry& user : contents.Users)
      std::cout << user.Number << "  " << user.Name << "\n";
    if (contents.TrailingBytes != 0) {
      std::cerr << "gvhost: " << path << " ends in a partial record of " << contents.TrailingBytes
                << " bytes\n";
    }
    return 0;
  }
  throw HostError("users needs add or list, not " + action);
}

int DoorInfoCommand(std::vector<std::string> argv) {
  Arguments args(std::move(argv));
  CallerDetails caller = CallerOptions(args);
  std::string file = OptionalFile(args).value_or(kDoorInfoName);
  WriteDoorInfo(file, caller);
  return 0;
}

int CallersCommand(std::vector<std::string> argv) {
  Arguments args(std::move(argv));
  CallerDetails caller;
  caller.Node = args.Number("--node", 1);
  if (args.Flag("--no-ansi")) caller.Ansi = false;
  if (args.Flag("--ansi")) caller.Ansi = true;
  caller.Local = args.Flag("--local");
  WriteCallers(OptionalFile(args).value_or(kCallersName), caller);
  return 0;
}

int LogonCommand(std::vector<std::string> argv) {
  Arguments args(std::move(argv));
  LogonOptions options;
  options.TacboardDir = Directory(args);
  options.BinDir = BinDirectory(args);
  bool remote = args.Flag("--remote");
  std::optional<std::string> log = args.Value("--log");
  options.Caller = CallerOptions(args);
  options.Charset = CharsetOption(
      args, isatty(STDIN_FILENO) && LocaleIsUtf8() ? CallerCharset::kUtf8 : CallerCharset::kCp437);
  if (!args.Rest().empty()) throw HostError("logon takes no file names");
  if (options.Caller.Name.empty()) {
    UserIndexContents contents = ReadUserIndex(UserIndexPath(options.TacboardDir));
    if (contents.Users.empty()) throw HostError("no --name given and no user in the index");
    options.Caller.Name = contents.Users[0].Name;
  }
  options.Caller.Local = !remote;
  options.LocalScreenLog = log.value_or(InDirectory(options.TacboardDir, "node-local.log"));
  options.HangUpKey = true;
  int status = 0;
  if (remote) {
    transport::StdioTransport terminal(STDIN_FILENO, STDOUT_FILENO);
    options.Connection = &terminal;
    status = RunLogon(options);
  } else {
    status = RunLogon(options);
  }
  // The programs leave the terminal in their last colour, as they would for a BBS.
  // Below the door's 25 rows, so that the shell's prompt does not land inside its screen.
  if (remote && isatty(STDOUT_FILENO))
    std::cout << "\x1b[0m\x1b[25;1H\r\ngvhost: the call has ended.\r\n";
  return status;
}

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

int DoorCommand(std::vector<std::string> argv) {
  Arguments args(std::move(argv));
  std::optional<std::string> dropFile = args.Value("--dropfile");
  if (!dropFile) throw HostError("door needs --dropfile PATH");
  std::optional<std::string> nodeDir = args.Value("--node-dir");
  std::optional<std::string> connect = args.Value("--connect");
  bool raw = args.Flag("--raw");
  if (raw && !connect) throw HostError("--raw goes with --connect");
  bool addCaller = !args.Flag("--no-add-caller");
  LogonOptions options;
  options.TacboardDir = Directory(args);
  options.BinDir = BinDirectory(args);
  CallerCharset charset = CharsetOption(args, CallerCharset::kAuto);
  if (!args.Rest().empty()) throw HostError("door takes no file names");

  DropInfo drop = ReadDropFile(*dropFile);
  if (!nodeDir) {
    size_t slash = dropFile->find_last_of('/');
    nodeDir = slash == std::string::npos ? "." : dropFile->substr(0, slash + 1);
  }
  // The caller is on the connection whatever the BBS calls the session, so the door
  // always runs it as a remote one.
  options.Caller.Name = NameInCp437(drop.Name);
  options.Caller.Level = drop.Level;
  options.Caller.Minutes = drop.Minutes;
  options.Caller.Ansi = drop.Ansi;
  options.Caller.Node = drop.Node;
  options.Caller.Local = false;
  options.LocalScreenLog = InDirectory(*nodeDir, "tacboard-local.log");
  options.Charset = charset;
  InstallHangUpSignals();  // a BBS that gives up while the connection is made ends it
  std::unique_ptr<transport::Transport> connection = DoorConnection(drop, connect, raw);
  options.Connection = connection.get();

  ConfigRecord config = ReadBoardConfig(options.TacboardDir);
  if (addCaller) AddCallerToBoard(options.TacboardDir, config, options.Caller.Name);
  options.NodeDir = PrepareNodeDirectory(options.TacboardDir, drop.Node, config);
  return RunLogon(options);
}

int TelnetCommand(std::vector<std::string> argv) {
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

int Main(int argc, char** argv) {
  if (AnswerInfoRequest(argc, argv, "gvhost", kUsage)) return 0;
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    std::cerr << kUsage;
    return 2;
  }
  for (const std::string& arg : args) {
    if (arg == "--") break;
    if (arg == "-h" || arg == "--help") {
      std::cout << kUsage;
      return 0;
    }
  }
  std::string command = args[0];
  std::vector<std::string> rest(args.begin() + 1, args.end());
  if (command == "help") {
    std::cout << kUsage;
    return 0;
  }
  if (command == "users") return Users(rest);
  if (command == "doorinfo") return DoorInfoCommand(rest);
  if (command == "callers") return CallersCommand(rest);
  if (command == "logon") return LogonCommand(rest);
  if (command == "door") return DoorCommand(rest);
  if (command == "telnet") return TelnetCommand(rest);
  throw HostError("unknown command " + command + " (try gvhost --help)");
}

}  // namespace
}  // namespace tac::host

int main(int argc, char** argv) {
  try {
    return tac::host::Main(argc, argv);
  } catch (const tac::host::HostError& error) {
    std::cerr << "gvhost: " << error.what() << "\n";
    return 2;
  } catch (const tac::Failure& failure) {
    std::cerr << "gvhost: " << failure.what() << " (error " << failure.code() << ")\n";
    return 1;
  } catch (const std::exception& error) {
    std::cerr << "gvhost: " << error.what() << "\n";
    return 1;
  }
}
