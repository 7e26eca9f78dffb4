/*
 * Fills in one caller's details from the options and writes the callers file; OptionalFile comes
 * last because it refuses options not yet taken.
 */
#include "host/commands/command_line.h"
#include "host/commands/commands.h"
#include "host/door_info_file.h"

namespace tac::host {

int CallersCommand(CommandArgs argv) {
  Arguments args(std::move(argv));
  CallerDetails caller;
  caller.Node = args.Number("--node", 1);
  if (args.Flag("--no-ansi")) caller.Ansi = false;
  if (args.Flag("--ansi")) caller.Ansi = true;
  caller.Local = args.Flag("--local");
  WriteCallers(OptionalFile(args).value_or(kCallersName), caller);
  return 0;
}

}  // namespace tac::host
