// tgrsweep: deletes the telegram files of the current directory. Reads no command line
// but a lone --help or --version.
#include "console/end_signals.h"
#include "console/info_request.h"
#include "console/posix_console.h"
#include "sweeper/telegram_sweeper.h"

namespace {

constexpr const char* kUsage =
    "Usage: tgrsweep\n"
    "The Tacboard telegram sweeper: deletes every telegram file (the user's number and\n"
    ".BBS) in the current directory, the BBS's display directory.\n"
    "Manual: man tgrsweep\n";

}  // namespace

int main(int argc, char** argv) {
  if (tac::AnswerInfoRequest(argc, argv, "tgrsweep", kUsage)) return 0;
  tac::InstallEndSignals();
  tac::PosixConsole console;
  return tac::RunSweeper(console);
}
