#pragma once
// TACSHOWR, the logon viewer: shows a caller at logon the current public message (or
// the sysop's default one), counts the showing, writes the status back and waits for a
// key before handing the line back to the BBS.
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "board/history_entry.h"
#include "records/config_record.h"
#include "records/status_record.h"
#include "tools/terminal.h"

namespace tac {

inline constexpr const char* kFirstViewerText = "You are the first to see this message! ";
inline constexpr const char* kSecretAuthorText = "??????????";
// Below the author, for a message from another BBS: that BBS's name follows.
inline constexpr const char* kOriginText = "It came from another BBS: ";
inline constexpr const char* kPressAnyKeyText = "Press any key to continue...";
inline constexpr const char* kClosingText = "This message was sent by TACBOARD for GAVELIN BBS!";
inline constexpr const char* kNoMessageText = "Sorry, no messages... why don't you leave one?";

// What the viewer reads at its start and works on until it ends.
struct ViewerState {
  ConfigRecord config;  // only the first 116 bytes are read
  StatusRecord status;  // as read at the start
  // The current message's lines, read with the status; or why they could not be read
  // (reported only where the lines would have been shown).
  std::vector<std::string> text;
  std::exception_ptr textFailure;
  // Where it came from, when another BBS wrote it.
  std::optional<board::NetworkOrigin> origin;
  bool shown = false;    // the current message was shown: this logon counts
  bool counted = false;  // the status has been written for this logon
  // Whether this logon counts its showing at all: not for a caller of a trial server
  // who gave no name (kNoCountVariable set to "no" by gvhost).
  bool counts = true;
};

// The environment variable that, set to "no", makes the logon show the message without
// counting the showing (nor writing the status at all).
inline constexpr const char* kNoCountVariable = "TACBOARD_COUNT_SHOWINGS";

// Fills the terminal settings and the state from the clock, gvtacbrd.cfg, gvtacbrd.dat
// (both created when missing), gvtacbrd.txt (for a current message; the three read
// together under the shared files' lock) and callers.tmp, then opens the port: COM
// `ComPort` in a remote session, none in a local one.
ViewerState StartViewer(Terminal& t);

// The header line, then the current message, the default message, or nothing. Changes
// only the state in memory.
void ShowLogonMessage(Terminal& t, ViewerState& state);

// Writes the status (unless the showing has been counted already), pauses, asks for a
// key and shows the closing line.
// Ends the program on a lost carrier or when the viewer's two minutes are up.
[[noreturn]] void FinishViewer(Terminal& t, const ViewerState& state);

// The status write, under the shared files' lock: the record is read again and this
// showing counted (TimesShown + 1, Expired once it passes ShowLimit, FirstSeen) only when
// it still describes the message shown (same Author, NameShown, MsgPresent, LineCount
// and text); a message saved meanwhile stays as its door wrote it. Bytes after the
// record stay. Written at every logon, changed or not. Returns whether this showing set
// FirstSeen: the caller who is the first to see the message.
bool CountShowing(const ViewerState& state);

// The whole run. Always ends through EndProgram; any failure ends it quietly, with
// status 1 for the BBS to log and showing
// nothing more to the caller (a failure before the status write leaves gvtacbrd.dat as
// it was).
[[noreturn]] void RunLogonViewer(Terminal& t);

}  // namespace tac
