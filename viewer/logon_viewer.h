#pragma once
// TACSHOWR, the logon viewer: shows a caller at logon the current public message (or
// the sysop's default one), counts the showing, writes the status back and waits for a
// key before handing the line back to the BBS.
#include <string>

#include "records/config_record.h"
#include "records/status_record.h"
#include "tools/terminal.h"

namespace tac {

inline constexpr const char* kFirstViewerText = "You are the first to see this message! ";
inline constexpr const char* kSecretAuthorText = "??????????";
inline constexpr const char* kPressAnyKeyText = "Press any key to continue...";
inline constexpr const char* kClosingText = "This message was sent by TACBOARD for GAVELIN BBS!";
inline constexpr const char* kNoMessageText = "Sorry, no messages... why don't you leave one?";

// What the viewer reads at its start and works on until it ends.
struct ViewerState {
  ConfigRecord config;  // only the first 116 bytes are read
  StatusRecord status;
};

// Fills the terminal settings and the state from the clock, gvtacbrd.cfg, gvtacbrd.dat
// (both created when missing) and callers.tmp, then opens the port: COM `ComPort` in a
// remote session, none in a local one.
ViewerState StartViewer(Terminal& t);

// The header line, then the current message (counting the showing), the default
// message, or nothing. Changes only the state in memory.
void ShowLogonMessage(Terminal& t, ViewerState& state);

// Writes the status back, pauses, asks for a key and shows the closing line. Ends the
// program on a lost carrier or when the viewer's two minutes are up.
[[noreturn]] void FinishViewer(Terminal& t, const ViewerState& state);

// The whole run. Always ends through EndProgram; any failure ends it quietly, showing
// nothing more (a failure before the status write leaves gvtacbrd.dat as it was).
[[noreturn]] void RunLogonViewer(Terminal& t);

}  // namespace tac
