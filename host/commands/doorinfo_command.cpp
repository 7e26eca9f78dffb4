#include "host/commands/command_line.h"
#include "host/commands/commands.h"
#include "host/files/door_info_file.h"

namespace tac::host {
namespace {

int DoorInfo(const Arguments& args) {
  CallerDetails caller = CallerOptions(args);
  std::string file = OptionalFile(args).value_or(kDoorInfoName);
  WriteDoorInfo(file, caller);
  return 0;
}

constexpr OptionList kOptions[] = {kCallerOptions};
constexpr Usage kUsages[] = {
    {"[OPTIONS] [FILE]", "Write the 21-line door information file (default GVDOORS.DAT)."}};

}  // namespace

constinit const Command kDoorInfoCommand = {
    .Name = "doorinfo", .Usages = kUsages, .Options = kOptions, .Run = DoorInfo};

}  // namespace tac::host
