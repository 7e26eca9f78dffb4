// gvtacbrd, the door: started by the BBS with the name of its door information file, or
// by hand with an empty command line.
#include <cstdio>
#include <exception>
#include <new>

#include "console/end_signals.h"
#include "console/info_request.h"
#include "console/posix_console.h"
#include "door/door_startup.h"
#include "door/run_door.h"
#include "records/failure.h"
#include "serial/posix_serial_port.h"
#include "tools/clock.h"
#include "tools/number_text.h"
#include "tools/program_end.h"
#include "tools/terminal.h"

namespace {

constexpr const char* kUsage =
    "Usage: gvtacbrd [DOORFILE]\n"
    "The Tacboard door: a caller of the Gavelin BBS reads the public message, writes a\n"
    "new one and saves it or sends it as a telegram. No DOORFILE: the sysop's own run.\n"
    "-h or --help shows this text, -V or --version the version.\n"
    "Manual: man gvtacbrd\n";

// The error report for a failure before the console stands (or after it is gone).
int ReportWithoutConsole(int16_t code) {
  std::fputs(("Error " + tac::PlainNumber(code) + "\n").c_str(), stdout);
  return tac::kFailedEnd;
}

}  // namespace

int main(int argc, char** argv) {
  if (const auto status =
          tac::AnswerCommandLine(argc, argv, "gvtacbrd", kUsage, tac::PlainWords::kTaken))
    return *status;
  try {
    tac::InstallEndSignals();
    tac::RealClock clock;
    // Declared before the console so the port is handed back after the terminal is
    // restored; both destructors run on every way out.
    tac::PosixSerialPort serial;
    tac::PosixConsole console(tac::PosixConsole::ScreenUse::kOwn);
    tac::Terminal terminal(serial, console, clock);
    return tac::RunDoor(terminal, tac::DoorCommandLine(argc, argv));
  } catch (const tac::ProgramEnd& end) {
    return end.status;
  } catch (const tac::Failure& failure) {
    return ReportWithoutConsole(failure.code());
  } catch (const std::bad_alloc&) {
    return ReportWithoutConsole(tac::kOutOfMemory);
  } catch (const std::exception&) {
    return ReportWithoutConsole(tac::kIllegalFunctionCall);
  }
}
