#include "door/run_door.h"

#include <exception>

#include "door/door.h"
#include "records/failure.h"
#include "tools/number_text.h"
#include "tools/program_end.h"

namespace tac {

void ErrorExit(Terminal& terminal, int16_t code) {
  // Files are closed by their owners on the way here; the caller is never told.
  Console& console = terminal.console();
  console.LeaveOwnScreen();  // the report stays after the door ends
  console.SetColour(PcColour::kLightGrey, PcColour::kDarkGrey);
  console.Write("Error " + PlainNumber(code));
  console.NewLine();
  terminal.serial().SerialClose();
}

int RunDoor(Terminal& terminal, const std::string& commandLine) {
  try {
    Door door(terminal);
    door.Run(commandLine);
  } catch (const ProgramEnd& end) {
    return end.status;
  } catch (const std::exception&) {
    ErrorExit(terminal, CurrentFailureCode());
    return kFailedEnd;
  }
  return kNormalEnd;
}

}  // namespace tac
