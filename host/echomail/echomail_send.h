#pragma once
// gvhost echomail send: every public save a caller made through the door since the last
// pass goes out once, one type-2+ packet each, into the tosser's inbound. The saves are
// found in the history, read from its end only as far back as the last one sent
// (gvtacbrd.snt); a pass runs under its own lock (gvtacbrd.snl), so two passes never send
// one save twice. The door never waits on this: it only appends to the history.
#include <cstddef>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "board/history_entry.h"
#include "host/echomail/echomail_settings.h"
#include "host/echomail/sent_mark.h"

namespace tac::host {

inline constexpr const char* kSendLockName = "gvtacbrd.snl";

// Whether `entry` is a caller's save through the door made on this BBS (not a message
// taken in from the network, not the sysop's restore).
bool IsLocalCallerSave(const board::HistoryEntry& entry);

// The saves to send after `mark`, oldest first, found by reading the history's entries
// from the end, one by one, until Take returns false: those after the entry the mark
// names (all of them when it was trimmed away). An entry the mark cannot be (an id as
// low, another time) shows the history was started afresh: all its saves go out. With no
// mark, the saves dated from `since` (the time sharing began) on. `newest` is the mark of
// the newest entry read.
struct Unsent {
  std::vector<board::HistoryEntry> saves;
  std::optional<SentMark> newest;
  bool complete = false;  // the entries read reached back as far as needed
};
class UnsentSearch {
 public:
  UnsentSearch(std::optional<SentMark> mark, std::string since);
  // Takes the next older entry; false once the entries before it are not needed.
  bool Take(const board::HistoryEntry& entry);
  Unsent Result() &&;

 private:
  std::optional<SentMark> mark_;
  std::string since_;  // the oldest time sent without a mark
  bool afresh_ = false;
  Unsent found_;
};

struct SendOutcome {
  size_t sent = 0;
  std::vector<std::string> packets;  // the paths written
  std::string note;                  // for the sysop: why nothing was sent, if so
};

// One pass in the current directory, the Tacboard directory: the settings' inbound, the
// board's history and configuration. Throws a Failure or HostError when a packet cannot
// be written (the saves before it stay sent, the rest are sent next time).
SendOutcome SendNewSaves(const EchomailSettings& settings, std::time_t now);

}  // namespace tac::host
