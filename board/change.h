#pragma once
// What the board tells of each change it makes to the message: which operation, the
// status before and after, and the text when it changed. Every operation reports
// through one place, under the lock and once the files hold the change, so that a
// record of the message's life can be kept beside it.
#include <functional>
#include <string>
#include <vector>

#include "records/config_record.h"
#include "records/status_record.h"

namespace tac::board {

enum class ChangeKind {
  kSaved,     // a caller's public message
  kRevived,   // the sysop's revival: shown from its first time again
  kCounted,   // a logon's showing (the status written, counted or not)
  kReset,     // the full set-up: a new configuration and no message
  kRemoved,   // the sysop took the message down
  kRestored,  // a message put back
};

struct Change {
  ChangeKind kind;
  StatusRecord before;
  StatusRecord after;
  const std::vector<std::string>* text = nullptr;  // the new text, when it was written
};

using ChangeObserver = std::function<void(const Change&)>;

// The one observer of the board's changes in this process (an empty one: none). It runs
// under the lock; a Failure it throws fails the operation, the change staying made.
void ObserveChanges(ChangeObserver observer);

}  // namespace tac::board
