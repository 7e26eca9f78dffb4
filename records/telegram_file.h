#pragma once
// Telegram files: a user's telegrams lie in one file of the display directory named by
// the user number with ".BBS" (17.BBS). The door names and appends to it, gvhost shows,
// cuts and passes such files on, and the sweeper deletes them, all by the rules here:
// one name, one test of a name, one way to hold a file while it changes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "records/file_descriptor.h"

namespace tac {

// The name of user `userNumber`'s telegram file: the number in plain decimal digits (no
// sign, no leading zero), then ".BBS".
std::string TelegramFileName(int32_t userNumber);

// The user whose telegram file `fileName` (a name in a directory, no path) is, or
// nothing. A name is a telegram file when it ends in ".BBS" in any letter case and its
// base, the part before its first ".", reads as a number (ReadLeadingNumber) that,
// rounded to a whole number, is not 0, fits 32 bits and has as many decimal digits
// (without sign) as the base has characters. So every name TelegramFileName makes is one,
// and 1.bbs too; 012.BBS, 0.BBS, -1.BBS, 12A.BBS, GUEST.BBS, 9E99.BBS and a scratch copy
// such as 1.BBS.new-123 are not. 1E2.BBS reads as user 100's.
std::optional<int32_t> TelegramUser(std::string_view fileName);

// The number a text starts with: an optional sign, digits with an optional fraction, and
// an optional exponent (E or D followed by digits). Reading stops at the first character
// that does not fit; a text that does not start with a number reads as 0. A value too big
// for a double reads as infinity.
double ReadLeadingNumber(std::string_view text);

// The part of a file name before its first ".", or the whole name.
std::string_view NameBeforeFirstDot(std::string_view fileName);

// Opens the telegram file `path` with `flags` (OpenPlainFile: a link or FIFO planted in the
// group's directory is refused) and holds its lock, which every writer and reader of a
// telegram file takes, so that appends from several nodes never mix and a cut never takes
// a line being added. A file taken away (or replaced) while this waited for the lock is
// opened again, so nothing is written to or read from a file nobody will see again; the
// scratch copy a cut killed before its rename left is deleted. No descriptor when the file
// does not exist and `flags` hold no O_CREAT; throws a Failure (LockTimeout when the lock
// cannot be had in time).
FileDescriptor OpenTelegramFile(const std::string& path, int flags);

}  // namespace tac
