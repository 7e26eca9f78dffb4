#pragma once
// One entry of the message's history, gvtacbrd.his: a JSON object on a line of its own
// for each change of the public message, the text carried from CP437 into UTF-8. The
// entry's fields and their JSON members are one table (history_entry.cpp): a new field is
// a member here and a row there.
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/utc_time.h"

#include "ftn/ftn_address.h"

namespace tac::board {

// What happened to the message. A save, a revive and a restore leave the entry's message
// current; a removal and a reset take it away (an entry with no lines: there was none).
enum class MessageChange { kSave, kRevive, kRemove, kRestore, kReset };

// The largest id an entry may have: the largest whole number every JSON reader holds
// exactly (2^53 - 1). No history of real changes comes near it; a larger id is a broken
// line.
inline constexpr int64_t kLargestHistoryId = 9007199254740991;

// Where a message taken in from the network came from: the origin's address and its MSGID
// serial, and the origin BBS's name (CP437) that callers are shown.
struct NetworkOrigin {
  ftn::FtnAddress Address;
  uint32_t Serial = 0;
  std::string BbsName;
  bool operator==(const NetworkOrigin&) const = default;
};

struct HistoryEntry {
  int64_t Id = 0;    // 1 to kLargestHistoryId, one more than the entry before it; never given twice
  std::string Time;  // UTC, ISO 8601: 2026-12-25T21:04:00Z
  MessageChange Change = MessageChange::kSave;
  std::optional<int> Node;         // none for a change made off the nodes (set-up, shell)
  std::string Program;             // gvtacbrd, gvtacset, gvhost
  std::string By;                  // who made the change, as the BBS gave the name (CP437)
  std::string Author;              // the message's author, also for a secret one (CP437)
  bool NameShown = true;           // false: callers see the secret mark instead of the author
  std::vector<std::string> Lines;  // the message's lines, CP437 bytes as stored
  // A message from another BBS (a save taken in, or a restore of one); none for this BBS's
  // own. A taken-in save's Time is the message's own time, its place in the network's order.
  std::optional<NetworkOrigin> Origin;
};

std::string_view ChangeName(MessageChange change);

// The entry as one JSON object and its line feed.
std::string EncodeHistoryLine(const HistoryEntry& entry);

// The entry a line holds (without its line feed); nothing for a broken line: not JSON,
// a field missing or of the wrong type, an id or node out of range, text CP437 cannot
// hold, an unknown change.
std::optional<HistoryEntry> ParseHistoryLine(std::string_view line);

// The same reading into `entry`, whose strings keep their room from line to line: false,
// `entry` left in no particular state, for a broken line. A line in the form
// EncodeHistoryLine writes for plain ASCII text is read directly; any other goes through
// the JSON reader.
bool ReadHistoryLine(std::string_view line, HistoryEntry& entry);

// The direct reading alone: true with the entry when `line` has the written form, false
// (`entry` left in no particular state) for any other line, broken or not. An entry it
// reads is the one ParseHistoryLine reads.
bool ReadWrittenHistoryLine(std::string_view line, HistoryEntry& entry);

// The JSON reader alone, which reads every line ParseHistoryLine reads.
std::optional<HistoryEntry> ParseHistoryLineAsJson(std::string_view line);

// The id of the entry after the one with id `last` (0 for none). Throws a Failure
// (overflow) when `last` is kLargestHistoryId: a hand-made line left no id to give.
int64_t NextHistoryId(int64_t last);

// The history's times, as the network's messages carry them too.
using tac::ParseUtcTimestamp;
using tac::UtcTimestamp;

// The origin BBS's name as callers are shown it: its address where it gave no name, at
// most `width` characters of it, without the blanks a cut leaves at its end.
std::string OriginBbsName(const NetworkOrigin& origin, size_t width = std::string::npos);

// "21:1/101.9 0000002a": the MSGID an origin gives its message.
std::string MessageId(const NetworkOrigin& origin);

}  // namespace tac::board
