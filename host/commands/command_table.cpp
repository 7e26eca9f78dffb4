#include <array>

#include "host/commands/commands.h"
#include "host/host_error.h"

namespace tac::host {
namespace {

// "add or list", "show, history, remove, restore or revive".
std::string Choices(std::span<const Command> commands) {
  std::string choices;
  for (size_t i = 0; i < commands.size(); ++i) {
    if (i > 0) choices += i + 1 == commands.size() ? " or " : ", ";
    choices += commands[i].Name;
  }
  return choices;
}

}  // namespace

std::span<const Command> Commands() {
  static const std::array kCommands = {kUsersCommand,   kDoorInfoCommand, kCallersCommand,
                                       kLogonCommand,   kDoorCommand,     kTelnetCommand,
                                       kMessageCommand, kEchomailCommand};
  return kCommands;
}

int RunCommand(const Command& command, CommandArgs args) {
  if (command.SubCommands.empty()) return command.Run(Arguments(std::move(args), command.Options));
  const std::string needs = std::string(command.Name) + " needs " + Choices(command.SubCommands);
  if (args.empty()) throw HostError(needs);
  for (const Command& sub : command.SubCommands) {
    if (sub.Name == args[0]) return RunCommand(sub, CommandArgs(args.begin() + 1, args.end()));
  }
  throw HostError(needs + ", not " + args[0]);
}

}  // namespace tac::host
