#pragma once
// The operations that change the public message: the only writers of gvtacbrd.dat and
// gvtacbrd.txt (and of gvtacbrd.cfg and the history, gvtacbrd.his). Each takes the shared
// files' lock, reads what it changes again under it, and replaces the files as one
// change: a failure or a kill leaves the old files exactly as they were, or the new ones
// whole. Each change of the message is entered in the history in the same change (see
// history_file.h); a logon's count and the set-up's switch change no message and enter
// nothing. Each throws a Failure.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board/board_lock.h"
#include "board/history_file.h"
#include "records/config_record.h"
#include "records/status_record.h"

namespace tac::board {

// A caller's public message: gvtacbrd.txt holds `lines` (CR LF after each) and the status
// names `author` (shown or secret), unexpired, unseen, never shown. The status is read
// again under the lock and its other bytes kept (its spare byte, bytes after the record);
// when gvtacbrd.dat is gone, the record is built on `session`, the caller's copy, and
// written to a new file. Returns the new status.
StatusRecord SavePublic(const StatusRecord& session, std::string_view author, bool nameShown,
                        const std::vector<std::string>& lines);

// The sysop's revival, the door's ! and gvhost's alike: the record read from the file,
// TimesShown 1 and Expired 0, every other byte kept. A status that holds no message is
// written so too and still holds none; only a message revived is entered in the history.
// Returns the record written (HoldsMessage tells whether a message was revived).
StatusRecord Revive();

// What a logon showed: the status as read and the lines.
struct Showing {
  StatusRecord status;
  std::vector<std::string> text;
};

// A logon's status write: the record read again and the showing counted (see
// CountOneShowing) only when `shown` is given and the files still hold that message (a
// message saved meanwhile stays as its door wrote it). Written at every logon, counted
// or not. Returns the status written, and whether this count marked the message as
// seen: decided under the lock, so of callers shown it at once exactly one is the first.
struct Counted {
  StatusRecord status;
  bool firstToSee = false;
};
Counted CountShowing(const std::optional<Showing>& shown, int16_t showLimit);

// The full set-up: gvtacbrd.cfg holds `config` and gvtacbrd.dat an all-zero status (no
// message), both written whole. A first run that fails leaves no configuration.
void Reset(const ConfigRecord& config);

// The sysop takes the message down: the status says no message (the text file stays, for
// a restore). Returns the status it held; nothing, and nothing changed, when it held no
// message.
std::optional<StatusRecord> Remove();

// Puts the message of the history's entry `id` back, as a save would: the entry read
// under the lock in the same change, gvtacbrd.txt holding its lines, the status a
// message by its author not yet shown, its spare byte kept from the file as every writer
// keeps it (bytes after the record stay). Only what a caller could have entered under
// the configuration is put back: otherwise nothing changes, and `refused` says why (see
// NotACallersMessage).
struct Restored {
  std::optional<HistoryEntry> entry;  // the entry found (none: no message with that id)
  std::string refused;                // why it was not put back; empty once restored
  std::string brokenNote;             // the history's broken lines (BrokenHistoryNote), if any
};
Restored Restore(int64_t id);

// The message's history in the current directory, read under the lock as a reader (no
// write right needed), so a change in progress is either all there or not at all.
HistoryContents ReadMessageHistory();

// The last `count` entries of the history that `wanted` takes, read from its end under
// the lock as a reader, as far back as they lie.
HistoryTail ReadMessageHistoryTail(size_t count,
                                   const std::function<bool(const HistoryEntry&)>& wanted);

// The whole history read twice from its start under one hold of the lock as a reader, so
// both passes see the same entries: each entry to `first`, then what that pass found to
// `between`, then each entry to `second`. Memory stays flat whatever the history.
void StreamMessageHistoryTwice(const std::function<void(const HistoryEntry&)>& first,
                               const std::function<void(const HistoryTally&)>& between,
                               const std::function<void(const HistoryEntry&)>& second);

// The configuration as the set-up's switch edits it, read under the lock held for as long
// as this lives. The configuration must be writable: one that is not fails here, before
// anything is asked or announced.
class ConfigEdit {
 public:
  ConfigEdit();
  // The record as stored (all zeros when there is no file).
  const ConfigRecord& config() const { return config_; }
  bool exists() const { return exists_; }
  // Rewrites the record at the first byte; bytes beyond the record stay.
  void Write(const ConfigRecord& config);

 private:
  BoardLock lock_;
  ConfigRecord config_;
  bool exists_ = false;
};

}  // namespace tac::board
