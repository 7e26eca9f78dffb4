#pragma once
// gvhost's commands: each takes the arguments after its name and returns the exit status;
// a HostError or a Failure it throws is printed by main.
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tac::host {

using CommandArgs = std::vector<std::string>;

struct Command {
  std::string_view Name;
  int (*Run)(CommandArgs args);
};

// Every command gvhost knows, by name.
std::span<const Command> Commands();

// The text of gvhost --help.
extern const char* const kUsage;

int UsersCommand(CommandArgs args);
int DoorInfoCommand(CommandArgs args);
int CallersCommand(CommandArgs args);
int LogonCommand(CommandArgs args);
int DoorCommand(CommandArgs args);
int TelnetCommand(CommandArgs args);
int MessageCommand(CommandArgs args);

}  // namespace tac::host
