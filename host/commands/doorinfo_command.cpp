#include "host/commands/command_line.h"
#include "host/commands/commands.h"
#include "host/door_info_file.h"

namespace tac::host {

int DoorInfoCommand(CommandArgs argv) {
  Arguments args(std::move(argv));
  CallerDetails caller = CallerOptions(args);
  std::string file = OptionalFile(args).value_or(kDoorInfoName);
  WriteDoorInfo(file, caller);
  return 0;
}

}  // namespace tac::host
