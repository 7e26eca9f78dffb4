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

// Reads gvtacbrd.txt into elements 1, 2, 3, ... of `lines` until the end of the file or
// of the list (sized by the caller to LineCount + 1; lines beyond are ignored, missing
// ones stay empty). Throws a Failure when the file cannot be read.
void LoadCurrentMessage(std::vector<std::string>& lines);

// The program's arguments joined with single blanks and upper-cased.
std::string DoorCommandLine(int argc, const char* const* argv);

// MessageLines with slots 0 to MaxLines, all empty (no slots for a negative MaxLines).
std::vector<std::string> EmptyMessageLines(int16_t maxLines);

}  // namespace tac
