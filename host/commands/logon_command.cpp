#include <unistd.h>

#include <exception>
#include <iostream>
#include <string>

#include "console/cp437.h"
#include "host/call/logon.h"
#include "host/call/telegram_delivery.h"
#include "host/commands/command_line.h"
#include "host/commands/commands.h"
#include "host/files/board_paths.h"
#include "host/files/dir_path.h"
#include "host/files/user_index_file.h"
#include "host/host_error.h"
#include "host/logs/sysop_log.h"
#include "transport/stdio_transport.h"

namespace tac::host {
namespace {

// The caller's telegram file, shown after the logon viewer as a BBS shows it; none when
// the caller has no number in the index. The index is only read: a logon adds no user.
std::string CallersTelegramFile(const std::string& tacboardDir, const std::string& name) {
  try {
    ConfigRecord config = ReadBoardConfig(tacboardDir);
    const int number = CallerOnBoard(tacboardDir, config, name, false);
    if (number != 0) return TelegramFileFor(tacboardDir, config, number);
  } catch (const std::exception& error) {
    LogWarning("no telegrams for " + name + ": " + error.what());
  }
  return {};
}

int Logon(const Arguments& args) {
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
    std::optional<std::string> first = FirstUserName(UserIndexPath(options.TacboardDir));
    if (!first) throw HostError("no --name given and no user in the index");
    options.Caller.Name = *first;
  }
  options.Caller.Local = !remote;
  options.LocalScreenLog = log.value_or(InDir(options.TacboardDir, "node-local.log"));
  options.HangUpKey = true;
  int status = 0;
  if (remote) {
    // This terminal is the caller's: the sysop's log must not land on it.
    if (StandardErrorIsSameAs(STDIN_FILENO) || StandardErrorIsSameAs(STDOUT_FILENO)) {
      KeepStandardErrorForTheCaller();
    }
    transport::StdioTransport terminal(STDIN_FILENO, STDOUT_FILENO);
    options.Connection = &terminal;
    options.TelegramFile = CallersTelegramFile(options.TacboardDir, options.Caller.Name);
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

constexpr Option kOwnOptions[] = {{"--remote"}, {"--log", OptionKind::kValue}};
constexpr OptionList kOptions[] = {kOwnOptions, kDirOption, kBinOption, kCallerOptions,
                                   kCharsetOptions};
constexpr Usage kUsages[] = {
    {"[--dir DIR] [--remote] [OPTIONS]",
     "Run a logon in DIR: tacshowr, then gvtacbrd GVDOORS.DAT. Without --remote the\n"
     "caller sits at this terminal as the local user. With --remote the caller is this\n"
     "terminal on the far end of a pty linked as COMn in DIR; the door's local screen\n"
     "goes to DIR/node-local.log (or --log FILE). Ctrl-] hangs up."}};

}  // namespace

constinit const Command kLogonCommand = {
    .Name = "logon", .Usages = kUsages, .Options = kOptions, .Run = Logon};

}  // namespace tac::host
