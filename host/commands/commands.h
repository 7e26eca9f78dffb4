#pragma once
// gvhost's commands: each is an entry that carries its name, its usage as --help shows
// it, the options it takes and what runs it (or its sub-commands, each an entry of its
// own). A HostError or a Failure a command throws is printed by main.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/commands/command_line.h"

namespace tac::host {

using CommandArgs = std::vector<std::string>;

// One form of a command in --help: what follows "gvhost NAME" (each line break goes on
// under the first word after the name), and what it does, one line of help a line.
struct Usage {
  std::string_view Synopsis;
  std::string_view Description;
};

struct Command {
  std::string_view Name;
  std::span<const Usage> Usages = {};
  // The options it takes; the parser refuses any other.
  std::span<const OptionList> Options = {};
  int (*Run)(const Arguments& args) = nullptr;
  // A command such as users or message names one of these first, instead of Run.
  std::span<const Command> SubCommands = {};
};

// Every command gvhost knows, in the order of --help.
std::span<const Command> Commands();

// Runs `command` on the arguments after its name: its sub-command by the first of them,
// with the rest read by the options of the entry that runs.
int RunCommand(const Command& command, CommandArgs args);

// The text of gvhost --help, from the entries.
const std::string& UsageText();

extern const Command kUsersCommand;
extern const Command kDoorInfoCommand;
extern const Command kCallersCommand;
extern const Command kLogonCommand;
extern const Command kDoorCommand;
extern const Command kTelnetCommand;
extern const Command kMessageCommand;
extern const Command kEchomailCommand;

}  // namespace tac::host
