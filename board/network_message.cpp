#include "board/network_message.h"

#include "board/history_file.h"
#include "board/message_rules.h"
#include "ftn/echo_message.h"

namespace tac::board {
namespace {

// How far ahead of this BBS's clock a message may be dated: clocks of BBSes differ, but
// a message from further ahead would stand over every local save until then.
constexpr std::time_t kLongestLead = 24 * 60 * 60;

// Why `name` cannot be shown as one, for the sysop; empty when it can.
std::string NameRefusal(std::string_view what, const std::string& name, size_t longest) {
  if (name.size() > longest) {
    return std::string(what) + " holds " + std::to_string(name.size()) +
           " characters, and at most " + std::to_string(longest);
  }
  for (const char c : name) {
    if (static_cast<uint8_t>(c) < 0x20 || c == 0x7F) {
      return std::string(what) + " holds the control code " +
             std::to_string(static_cast<uint8_t>(c));
    }
  }
  return "";
}

}  // namespace

uint32_t LocalSerial(const HistoryEntry& entry) {
  // A local save is dated at least a second past the standing message, so within one
  // history the times of this BBS's saves strictly grow: the seconds (their low 28 bits,
  // which come round again only after eight years, long after any dupe ring has let the
  // message go) tell its saves apart. A history started afresh knows no standing message
  // and may date a save to a second an old save was dated ahead to; the id's low four bits
  // (from 1 again there, far past 1 in the old) keep those two apart.
  const std::optional<std::time_t> time = ParseUtcTimestamp(entry.Time);
  if (!time) return 0;
  return static_cast<uint32_t>(*time) << 4 | static_cast<uint32_t>(entry.Id & 0xF);
}

std::optional<MessageKey> SaveKey(const HistoryEntry& entry, const ftn::FtnAddress& ownAddress) {
  if (entry.Change != MessageChange::kSave) return std::nullopt;
  const std::optional<std::time_t> time = ParseUtcTimestamp(entry.Time);
  if (!time) return std::nullopt;
  if (entry.Origin) return MessageKey{*time, entry.Origin->Address, entry.Origin->Serial};
  return MessageKey{*time, ownAddress, LocalSerial(entry)};
}

std::optional<HistoryEntry> StandingSave(const std::string& historyPath) {
  HistoryTail tail = ReadHistoryTail(historyPath, 1, [](const HistoryEntry& entry) {
    return entry.Change == MessageChange::kSave;
  });
  if (tail.Entries.empty()) return std::nullopt;
  return std::move(tail.Entries.back());
}

std::string NetworkRefusal(const NetworkMessage& message, const ConfigRecord& config,
                           std::time_t now) {
  if (message.key.utcTime > now + kLongestLead) {
    return "it is dated " + UtcTimestamp(message.key.utcTime) +
           ", more than a day ahead of this BBS's clock";
  }
  std::string refused = NotACallersMessage(message.lines, config.MaxLines);
  if (!refused.empty()) return refused;
  if (message.nameShown) {
    if (message.author.empty()) return "it shows its author but names none";
    refused = NameRefusal("its author's name", message.author, kLongestNetworkAuthor);
    if (!refused.empty()) return refused;
  }
  return NameRefusal("its BBS's name", message.bbsName, ftn::kLongestBbsName);
}

}  // namespace tac::board
