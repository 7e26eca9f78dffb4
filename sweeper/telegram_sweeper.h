#pragma once
// TGRSWEEP: deletes the telegram files (a user number with the extension ".BBS") of the
// current directory, announcing each, and leaves every other ".BBS" file alone.
#include "console/console.h"

namespace tac {

inline constexpr const char* kSweeperBanner =
    "TGRSWEEP - Tacboard telegram sweeper. Please do not modify this program.";

// Runs the sweep on the local console and returns the exit status: 0 when it ran to its
// end, 1 after the error report ("Error " and the failure's number). A file without its
// owner's write permission is read-only and ends the sweep with that report; files
// removed before it stay removed.
int RunSweeper(Console& console);

}  // namespace tac
