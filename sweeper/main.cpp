// tgrsweep: deletes the telegram files of the current directory. Takes no arguments but
// its options: a program that deletes files runs only when asked exactly as documented.
#include "console/end_signals.h"
#include "console/info_request.h"
#include "console/posix_console.h"
#include "sweeper/telegram_sweeper.h"

namespace {

constexpr const char* kUsage =
    "Usage: tgrsweep\n"
    "The Tacboard telegram sweeper: deletes every telegram file (the user's number and\n"
    ".BBS) in the current directory, the BBS's display directory.\n"
    "-h or --help shows this text, -V or --version the version.\n"
    "Manual: man tgrsweep\n";

}  // namespace

int main(int argc, char** argv) {
  if (const auto status =
          tac::AnswerCommandLine(argc, argv, "tgrsweep", kUsage, tac::PlainWords::kRefused))
    return *status;
  tac::InstallEndSignals();
  tac::PosixConsole console;
  return tac::RunSweeper(console);
}
