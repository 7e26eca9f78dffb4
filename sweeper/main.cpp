// tgrsweep: deletes the telegram files of the current directory.
#include "console/end_signals.h"
#include "console/posix_console.h"
#include "sweeper/telegram_sweeper.h"

int main() {
  tac::InstallEndSignals();
  tac::PosixConsole console;
  return tac::RunSweeper(console);
}
