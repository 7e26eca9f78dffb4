/*
 * Pairs command names with the functions that run them, in a static table so that the returned
 * span stays valid after the call.
 */
#include <array>

#include "host/commands/commands.h"

namespace tac::host {

std::span<const Command> Commands() {
  static constexpr std::array kCommands = {
      Command{"users", UsersCommand},     Command{"doorinfo", DoorInfoCommand},
      Command{"callers", CallersCommand}, Command{"logon", LogonCommand},
      Command{"door", DoorCommand},       Command{"telnet", TelnetCommand},
      Command{"message", MessageCommand},
  };
  return kCommands;
}

}  // namespace tac::host
