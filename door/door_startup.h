#pragma once
// The door's start-up: its configuration and message status, the command line, and the
// current public message.
#include <string>
#include <vector>

#include "door/door_session.h"

namespace tac {

inline constexpr const char* kSetupMissingText =
    "You must run GVTACSET.EXE before running GVTACBRD.EXE or TACSHOWR.EXE";

// Fills both records from gvtacbrd.cfg and gvtacbrd.dat in the current directory, read
// under the shared files' lock once an interrupted save is finished or undone. Returns
// false, having created neither file, when either is missing or cannot be opened or
// read: the caller then shows the set-up message. Throws LockTimeout when another
// program holds the lock too long.
bool LoadConfiguration(ConfigRecord& config, StatusRecord& status);

// The current message as a table from the lines of gvtacbrd.txt: element 0 unused, then
// the first n lines, n being the smallest of `lineCount` (the status record's), the lines
// the file holds and `maxLines` (the most the editor writes). Both counts come from
// files, so neither alone sizes the table.
std::vector<std::string> CurrentMessageLines(std::vector<std::string> fileLines, int16_t lineCount,
                                             int16_t maxLines);

// The program's arguments joined with single blanks and upper-cased.
std::string DoorCommandLine(int argc, const char* const* argv);

}  // namespace tac
