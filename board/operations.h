#pragma once
// The operations that change the public message: the only writers of gvtacbrd.dat and
// gvtacbrd.txt (and of gvtacbrd.cfg). Each takes the shared files' lock, reads what it
// changes again under it, and replaces the files as one change: a failure or a kill
// leaves the old files exactly as they were, or the new ones whole. Each throws a
// Failure; each reports its change (change.h).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board/board_lock.h"
#include "records/config_record.h"
#include "records/status_record.h"

namespace tac::board {

// A caller's public message: gvtacbrd.txt holds `lines` (CR LF after each) and the status
// names `author` (shown or secret), unexpired, unseen, never shown; the status's other
// bytes come from `current`, and bytes after the record stay. Returns the new status.
StatusRecord SavePublic(const StatusRecord& current, std::string_view author, bool nameShown,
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

// Puts a message back, as a save would: gvtacbrd.txt holds `lines`, the status a message
// by `author` not yet shown, its spare byte kept from the file as every writer keeps it
// (bytes after the record stay). Only what a caller could have entered under the
// configuration is put back: otherwise nothing changes, and the result says why (see
// NotACallersMessage); empty once restored.
[[nodiscard]] std::string Restore(std::string_view author, bool nameShown,
                                  const std::vector<std::string>& lines);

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
