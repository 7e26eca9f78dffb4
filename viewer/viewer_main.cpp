// tacshowr: the logon viewer, started by the BBS at each caller's logon in the
// directory of the shared files. Reads no command line but its options; other words are
// ignored, so a BBS that adds its own (a node number) still gets its showing.
#include <exception>

#include "console/end_signals.h"
#include "console/info_request.h"
#include "console/posix_console.h"
#include "serial/posix_serial_port.h"
#include "tools/clock.h"
#include "tools/program_end.h"
#include "tools/terminal.h"
#include "viewer/logon_viewer.h"

namespace {

constexpr const char* kUsage =
    "Usage: tacshowr\n"
    "The Tacboard logon viewer: the BBS runs it in the Tacboard directory at each logon;\n"
    "it shows the public message (or the sysop's default one) and counts the showing.\n"
    "-h or --help shows this text, -V or --version the version.\n"
    "Manual: man tacshowr\n";

}  // namespace

int main(int argc, char** argv) {
  if (const auto status =
          tac::AnswerCommandLine(argc, argv, "tacshowr", kUsage, tac::PlainWords::kIgnored))
    return *status;
  tac::InstallEndSignals();
  tac::PosixSerialPort serial;
  try {
    tac::RealClock clock;
    tac::PosixConsole console(tac::PosixConsole::ScreenUse::kOwn);
    tac::Terminal terminal(serial, console, clock);
    tac::RunLogonViewer(terminal);
  } catch (const tac::ProgramEnd& end) {
    return end.status;
  } catch (const std::exception&) {
    // Unexpected, before the viewer could start: end quietly, the port handed back.
    serial.SerialClose();
    return tac::kFailedEnd;
  }
}
