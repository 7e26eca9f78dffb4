#pragma once
// The public message shared with other BBSes: which message stands is one rule, the same
// on every node whatever order the network brings them in. Every message has a key, (UTC
// time, origin address number by number, serial), and the highest key stands. A local
// save is dated max(now, the standing message's time + 1 s), so it stands here at once;
// a message from the network replaces the standing one only when its key is higher.
// Showings, expiry, telegrams and the sysop's remove, restore and revive stay local.
#include <compare>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "board/history_entry.h"
#include "ftn/ftn_address.h"
#include "records/config_record.h"

namespace tac::board {

// A message's place in the network's order.
struct MessageKey {
  std::time_t utcTime = 0;
  ftn::FtnAddress origin;
  uint32_t serial = 0;
  auto operator<=>(const MessageKey&) const = default;
};

// A message that came from another BBS, as the board takes it in.
struct NetworkMessage {
  MessageKey key;
  std::string bbsName;             // the origin BBS, CP437: callers are shown where it came from
  std::string author;              // CP437; empty for an anonymous author
  bool nameShown = true;           // false for an anonymous author
  std::vector<std::string> lines;  // CP437
};

// The MSGID serial of a local save's history entry: made from its time, so it is never
// given twice, even when the history is started afresh (0 for a time that does not read).
uint32_t LocalSerial(const HistoryEntry& entry);

// The key of a save's entry in the history: a message taken in keeps the one it came
// with (its Time, its origin and serial); this BBS's own save is (its Time, `ownAddress`,
// LocalSerial). None for an entry of another change, or one whose time does not read.
std::optional<MessageKey> SaveKey(const HistoryEntry& entry, const ftn::FtnAddress& ownAddress);

// The last save in the history at `historyPath` (taken in or this BBS's own), read from
// its end back only as far as it lies: its key is the standing key, which a removal,
// restore or revive here leaves as it was. None when the history holds no save.
std::optional<HistoryEntry> StandingSave(const std::string& historyPath);

// The most bytes of an author's name (the packet's From field); a BBS's name is held to
// the bound its origin line has on the wire (ftn::kLongestBbsName).
inline constexpr size_t kLongestNetworkAuthor = 35;

// Why `message` may not stand on this BBS (empty: it may), for the sysop's log: dated
// more than a day ahead of `now`, not a message a caller could have written under
// `config` (see NotACallersMessage), a shown author without a name, or a name of the
// author or the BBS too long or holding a control code.
std::string NetworkRefusal(const NetworkMessage& message, const ConfigRecord& config,
                           std::time_t now);

enum class TakeInOutcome {
  kStands,        // it is the message now, entered in the history
  kOlder,         // the standing message's key is higher: nothing changed
  kAlreadyTaken,  // it is the standing message already (its key, or its origin and
                  // serial): nothing changed
  kRefused,       // see NetworkRefusal: nothing changed
};

struct TakenIn {
  TakeInOutcome outcome = TakeInOutcome::kOlder;
  std::string refused;  // why, for kRefused
};

// Takes `message` in under the shared files' lock, read again there: it replaces the
// standing message only when its key is higher than the standing one's (a local save's
// key has `ownAddress` as its origin), even a message the sysop removed. A message taken
// in starts unseen, at 0 showings, under this BBS's own limit; its entry in the history
// carries its origin, serial and BBS. Keys in the history only grow (a local save is
// dated past the standing one), so a message taken before is the standing one or lies
// below it: it is told from the standing save alone, never by reading the whole
// history, and one below is kOlder whether or not it was taken once. Throws a Failure.
TakenIn TakeInNetworkMessage(const NetworkMessage& message, const ftn::FtnAddress& ownAddress,
                             std::time_t now);

}  // namespace tac::board
