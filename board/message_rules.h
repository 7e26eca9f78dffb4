#pragma once
// The rules a showing of the message follows: whose name it shows, who is the first to
// see it, when it expires, and whether the files still hold the message a logon showed.
#include <cstdint>
#include <string>
#include <vector>

#include "records/config_record.h"
#include "records/status_record.h"

namespace tac::board {

// The longest line of a caller's message: the editor reads no more into a line.
inline constexpr int16_t kMessageLineLength = 70;

// How many lines a caller's message may have: the configuration's MaxLines, none for a
// negative one (a record read from a short or garbled file).
int16_t MessageLinesAllowed(int16_t maxLines);

// Why `lines` is no message a caller could have entered under `maxLines` (the
// configuration's MaxLines), for the sysop: it has no line, more lines than allowed, a
// line longer than kMessageLineLength, or a control code in a line (a line end would
// split the text file's lines); empty when it is one.
std::string NotACallersMessage(const std::vector<std::string>& lines, int16_t maxLines);

// The status holds a message (expired or not): MsgPresent counts only as exactly 1.
bool HoldsMessage(const StatusRecord& status);

// The message has expired. Counting stores 1, a save and a revival 0; a message is
// current only while the byte is 0, so any other byte (a garbled or hand-made file) is
// expired for every reader alike: the logon passes it by, the door and gvhost label it.
bool IsExpired(const StatusRecord& status);

// The sysop allows callers to save public messages (gvtacset ON; OFF stops them).
bool SavingAllowed(const ConfigRecord& config);

// The author's name is shown (else the secret author's question marks).
bool ShowsAuthor(const StatusRecord& status);

// The caller who sees it now is the first to, and is told so (a secret message tells
// nobody).
bool FirstToSee(const StatusRecord& status);

// Counts one more showing: TimesShown + 1, Expired once it passes `showLimit`, and the
// first viewer marked as seen. Throws a Failure (overflow) when the 16-bit count
// cannot go on, rather than wrapping to a count that never passes the limit again.
void CountOneShowing(StatusRecord& status, int16_t showLimit);

// Throws that overflow failure when the count is at its end.
void CheckCountCanGoOn(const StatusRecord& status);

// Whether `stored`, with the text in `messagePath`, still describes the message a logon
// showed as `shown` with `shownText`: the same author, name rule, presence, line count
// and text. The text is read only when the record matches; a text that is gone is not
// the message shown.
bool SameMessage(const StatusRecord& stored, const std::string& messagePath,
                 const StatusRecord& shown, const std::vector<std::string>& shownText);

}  // namespace tac::board
