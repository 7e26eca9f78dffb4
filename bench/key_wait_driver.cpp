// A caller session reduced to its key waits, on the real devices: COM1 of the working
// directory, the local console on standard input and output, the system clock. It sends
// "READY\r\n" to the caller, then waits for keys and echoes them until the carrier drops.
//   key_wait_driver getkey     GetKey with echo, key after key
//   key_wait_driver inputline  InputLine (70 characters, plain), line after line
#include <cstdio>
#include <string>
#include <string_view>

#include "console/end_signals.h"
#include "console/posix_console.h"
#include "serial/posix_serial_port.h"
#include "tools/clock.h"
#include "tools/program_end.h"
#include "tools/terminal.h"

int main(int argc, char** argv) {
  const std::string_view mode = argc > 1 ? argv[1] : "getkey";
  if (mode != "getkey" && mode != "inputline") {
    std::fprintf(stderr, "usage: key_wait_driver [getkey|inputline]\n");
    return 2;
  }
  tac::InstallEndSignals();
  tac::RealClock clock;
  tac::PosixSerialPort serial;
  tac::PosixConsole console;
  tac::Terminal t(serial, console, clock);
  t.settings.LocalOn = 1;
  t.settings.EchoOn = 1;
  t.settings.AnsiColour = tac::kPcAnsiColours;
  t.settings.SessionEnd = t.MinutesNow() + 24 * 60;
  try {
    t.OpenModem(0, 1);
    serial.SerialSend("READY\r\n");
    while (!t.CarrierLost() && !t.TimeExpired()) {
      if (mode == "getkey") {
        t.GetKey(true);
      } else {
        std::string line;
        t.InputLine(line, tac::KeyCode::kEnter, 70, 0, tac::LineMode::kPrintable);
      }
    }
    t.EndProgram();
  } catch (const tac::ProgramEnd& end) {
    return end.status;
  }
}
