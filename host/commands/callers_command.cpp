#include "host/commands/command_line.h"
#include "host/commands/commands.h"
#include "host/files/door_info_file.h"

namespace tac::host {
namespace {

int Callers(const Arguments& args) {
  CallerDetails caller;
  caller.Node = args.Number("--node", 1);
  if (args.Flag("--no-ansi")) caller.Ansi = false;
  if (args.Flag("--ansi")) caller.Ansi = true;
  caller.Local = args.Flag("--local");
  WriteCallers(OptionalFile(args).value_or(kCallersName), caller);
  return 0;
}

constexpr Option kOwnOptions[] = {
    {"--node", OptionKind::kValue}, {"--ansi"}, {"--no-ansi"}, {"--local"}};
constexpr OptionList kOptions[] = {kOwnOptions};
constexpr Usage kUsages[] = {{"[--ansi | --no-ansi] [--local] [--node N] [FILE]",
                              "Write the caller file for the logon viewer (default callers.tmp)."}};

}  // namespace

constinit const Command kCallersCommand = {
    .Name = "callers", .Usages = kUsages, .Options = kOptions, .Run = Callers};

}  // namespace tac::host
