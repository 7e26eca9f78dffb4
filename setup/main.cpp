// gvtacset [ON | OFF]: the set-up program on the local console.
#include <string>

#include "console/end_signals.h"
#include "console/posix_console.h"
#include "setup/setup_program.h"
#include "tools/clock.h"

int main(int argc, char** argv) {
  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }
  tac::InstallEndSignals();
  tac::RealClock clock;
  tac::PosixConsole console;
  return tac::RunSetup(console, clock, commandLine);
}
