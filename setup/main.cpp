// gvtacset [ON | OFF]: the set-up program on the local console.
#include <string>

#include "console/end_signals.h"
#include "console/info_request.h"
#include "console/posix_console.h"
#include "setup/setup_program.h"
#include "tools/clock.h"

namespace {

constexpr const char* kUsage =
    "Usage: gvtacset [ON | OFF]\n"
    "The Tacboard set-up: asks the sysop's questions, then writes gvtacbrd.cfg and a fresh\n"
    "gvtacbrd.dat in the current directory. ON or OFF only switches public saving.\n"
    "-h or --help shows this text, -V or --version the version.\n"
    "Manual: man gvtacset\n";

}  // namespace

int main(int argc, char** argv) {
  if (const auto status =
          tac::AnswerCommandLine(argc, argv, "gvtacset", kUsage, tac::PlainWords::kTaken))
    return *status;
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
