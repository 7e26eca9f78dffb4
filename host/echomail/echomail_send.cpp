#include "host/echomail/echomail_send.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "board/message_rules.h"
#include "board/network_message.h"
#include "board/operations.h"
#include "ftn/echo_message.h"
#include "ftn/packet.h"
#include "host/echomail/packet_drop.h"
#include "host/files/board_paths.h"
#include "host/logs/sysop_log.h"
#include "records/byte_fields.h"
#include "records/failure.h"
#include "records/file_lock.h"

namespace tac::host {
namespace {

using board::HistoryEntry;

// The history read from its end, in reads that reach back four times as far each time,
// until the search has what it needs or the history's first entry is read.
Unsent SearchHistory(const std::optional<SentMark>& mark, const std::string& since) {
  for (size_t count = 16;; count *= 4) {
    const board::HistoryTail tail = board::ReadMessageHistoryTail(count, {});
    UnsentSearch search(mark, since);
    bool stopped = false;
    for (auto entry = tail.Entries.rbegin(); entry != tail.Entries.rend() && !stopped; ++entry) {
      stopped = !search.Take(*entry);
    }
    if (stopped || tail.Tally.FromStart || tail.Entries.size() < count) {
      return std::move(search).Result();
    }
  }
}

// The time sharing began, for a first pass: the settings file's last change. Saves before
// it are not sent.
std::string SharingSince() {
  struct stat st;
  if (lstat(kEchomailSettingsName, &st) != 0) return board::UtcTimestamp(0);
  return board::UtcTimestamp(st.st_mtime);
}

std::string BbsNameOf(const EchomailSettings& settings, const ConfigRecord& config) {
  if (!settings.bbsName.empty()) return settings.bbsName;
  return TrimTrailingBlanks(std::string(config.BbsName.c_str()));
}

ftn::EchoMessage EchoMessageOf(const HistoryEntry& save, std::time_t utcTime,
                               const EchomailSettings& settings, const std::string& bbsName) {
  ftn::EchoMessage message;
  message.area = settings.area;
  message.origin = settings.address;
  message.serial = board::LocalSerial(save);
  message.utcTime = utcTime;
  message.anonymous = !save.NameShown;
  if (save.NameShown) message.author = save.Author;
  message.bbsName = bbsName;
  message.lines = save.Lines;
  return message;
}

// Marks the history's newest entry as sent, sending nothing: saves made while sending is
// off are never sent later.
void PassOver(const std::optional<SentMark>& mark) {
  const board::HistoryTail tail = board::ReadMessageHistoryTail(1, {});
  if (tail.Entries.empty()) return;
  const SentMark newest{tail.Entries.back().Id, tail.Entries.back().Time};
  if (newest != mark) WriteSentMark(kSentMarkName, newest);
}

}  // namespace

bool IsLocalCallerSave(const HistoryEntry& entry) {
  return entry.Change == board::MessageChange::kSave && entry.Program == "gvtacbrd" &&
         !entry.Origin;
}

UnsentSearch::UnsentSearch(std::optional<SentMark> mark, std::string since)
    : mark_(std::move(mark)), since_(std::move(since)) {}

bool UnsentSearch::Take(const HistoryEntry& entry) {
  if (!found_.newest) found_.newest = SentMark{entry.Id, entry.Time};
  if (mark_ && !afresh_) {
    if (entry.Id == mark_->id && entry.Time == mark_->time) {
      found_.complete = true;
      return false;
    }
    // An id as low as the mark's with another time: this is a new history, none of
    // whose saves were sent.
    afresh_ = entry.Id <= mark_->id;
  }
  if (!mark_ && entry.Time < since_) {
    found_.complete = true;
    return false;
  }
  if (IsLocalCallerSave(entry)) found_.saves.push_back(entry);
  return true;
}

Unsent UnsentSearch::Result() && {
  std::reverse(found_.saves.begin(), found_.saves.end());
  return std::move(found_);
}

SendOutcome SendNewSaves(const EchomailSettings& settings, std::time_t now) {
  SendOutcome outcome;
  const FileLock lock(kSendLockName);
  const std::optional<SentMark> mark = ReadSentMark(kSentMarkName);
  const ConfigRecord config = ReadBoardConfig(".");
  if (!settings.send || !board::SavingAllowed(config)) {
    PassOver(mark);
    outcome.note = settings.send ? "saving is switched off (gvtacset OFF): nothing is sent"
                                 : "sending is off in gvtacbrd.ftn (send = no): nothing is sent";
    return outcome;
  }
  const Unsent unsent = SearchHistory(mark, SharingSince());
  const std::string bbsName = BbsNameOf(settings, config);
  const std::string inbound = SettingsPath(".", settings.inbound);
  // A link in the inbound's place is another's to plant: nothing is written through it.
  if (const std::string problem = DirectoryProblem(inbound); !problem.empty()) {
    throw Failure(kPathFileAccessError, "echomail: the inbound " + inbound + " " + problem);
  }
  std::optional<SentMark> sent = mark;
  uint32_t nextName = static_cast<uint32_t>(now);
  try {
    for (const HistoryEntry& save : unsent.saves) {
      const std::optional<std::time_t> utcTime = board::ParseUtcTimestamp(save.Time);
      if (!utcTime) {
        LogWarning("echomail: history entry " + std::to_string(save.Id) +
                   " has no time that reads; it is not sent");
        continue;
      }
      const ftn::EchoMessage message = EchoMessageOf(save, *utcTime, settings, bbsName);
      ftn::Packet packet;
      packet.header = {settings.address, settings.boss, settings.password, now};
      packet.messages.push_back(ftn::EncodeEchoMessage(message, settings.boss));
      const std::string path = DropPacket(inbound, ftn::EncodePacket(packet), nextName);
      char serial[9];
      std::snprintf(serial, sizeof serial, "%08x", message.serial);
      LogInfo("echomail: history entry " + std::to_string(save.Id) + " sent as MSGID " +
              ftn::FormatFtnAddress(settings.address) + " " + serial + " in " + path);
      outcome.packets.push_back(path);
      ++outcome.sent;
      sent = SentMark{save.Id, save.Time};
    }
  } catch (...) {
    if (sent && sent != mark) WriteSentMark(kSentMarkName, *sent);
    throw;
  }
  if (unsent.newest && unsent.newest != mark) WriteSentMark(kSentMarkName, *unsent.newest);
  return outcome;
}

}  // namespace tac::host
