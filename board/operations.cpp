#include "board/operations.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <span>
#include <utility>

#include "board/change_source.h"
#include "board/history_file.h"
#include "board/history_trim.h"
#include "board/message_rules.h"
#include "board/network_message.h"
#include "board/snapshot.h"
#include "records/byte_fields.h"
#include "records/dos_text.h"
#include "records/failure.h"
#include "records/file_descriptor.h"
#include "records/file_replacement.h"
#include "records/plain_file.h"
#include "records/record_file.h"
#include "records/whole_file.h"

namespace tac::board {
namespace {

std::string StatusHead(const std::string& path, const StatusRecord& status) {
  return WithHead(path, RecordText(EncodeStatus(status)));
}

StatusRecord ReadStatus(const LockedFiles& files) {
  return DecodeStatus(ReadRecordBytes(files.status, StatusRecord::kSize, WhenMissing::kCreate));
}

// The status as gvtacbrd.dat holds it; nothing when the file is missing.
std::optional<StatusRecord> StoredStatus(const LockedFiles& files) {
  std::optional<FileDescriptor> fd = OpenPlainFileIfExists(files.status);
  if (!fd) return std::nullopt;
  const std::string bytes = ReadBytesAt(fd->get(), 0, StatusRecord::kSize, files.status);
  std::vector<uint8_t> record(StatusRecord::kSize, 0);
  std::copy(bytes.begin(), bytes.end(), record.begin());
  return DecodeStatus(record);
}

// The lines gvtacbrd.txt holds now (none when it is missing).
std::vector<std::string> StoredText(const LockedFiles& files) {
  return SplitDosLines(ReadWholeFileIfExists(files.message).value_or(""));
}

// The lock of a change that enters the history: a history past its bound is cut back
// first, without the lock, so that the change holds it briefly.
BoardLock ChangeLock() {
  TrimLongHistory();
  return BoardLock::Writer();
}

// Every change goes through here: the files replaced, and for a change of the message
// its history entry appended, as one change.
void Commit(const BoardLock& lock, std::optional<HistoryEntry> entry,
            std::vector<Replacement> replacements) {
  if (entry) {
    ReplaceFilesWithEntry(*lock.writer(), std::move(replacements), std::move(*entry));
  } else {
    ReplaceFiles(*lock.writer(), replacements);
  }
}

// A change of the status record alone, and with it the text when `lines` is given.
void CommitStatus(const BoardLock& lock, std::optional<HistoryEntry> entry,
                  const StatusRecord& after, const std::vector<std::string>* lines) {
  const LockedFiles& files = lock.files();
  std::vector<Replacement> replacements;
  if (lines) replacements.push_back({files.message, JoinDosLines(*lines)});
  replacements.push_back({files.status, StatusHead(files.status, after)});
  Commit(lock, std::move(entry), std::move(replacements));
}

// The set-up writes the configuration only where it may: a read-only one fails before
// anything is asked or announced. A missing one is not created here: it comes into
// being whole, at the end.
void CheckConfigWritable(const std::string& path) {
  FileDescriptor fd = TryOpenPlainFile(path, O_WRONLY);
  if (!fd.valid() && errno != ENOENT) ThrowErrno("cannot open", path);
}

std::span<const uint8_t> AsBytes(const std::string& bytes) {
  return std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

ConfigRecord StoredConfig(const LockedFiles& files) {
  return DecodeConfig(AsBytes(ReadWholeFile(files.config)));
}

// `base` holding a message not yet shown: the status of a save and of a restore.
StatusRecord NewMessage(const StatusRecord& base, std::string_view author, bool nameShown,
                        const std::vector<std::string>& lines) {
  StatusRecord status = base;
  status.Author = FixedText(author, 30);
  status.NameShown = nameShown ? 1 : 0;
  status.Expired = 0;
  status.TimesShown = 0;
  status.FirstSeen = 0;
  status.MsgPresent = 1;
  status.LineCount = static_cast<int16_t>(lines.size());
  return status;
}

}  // namespace

StatusRecord SavePublic(const StatusRecord& session, std::string_view author, bool nameShown,
                        const std::vector<std::string>& lines) {
  const BoardLock lock = ChangeLock();
  const StatusRecord status =
      NewMessage(StoredStatus(lock.files()).value_or(session), author, nameShown, lines);
  HistoryEntry entry = MessageEntry(MessageChange::kSave, status, lines);
  // Dated past the standing message, which may have come from a BBS whose clock is ahead:
  // the save stands at once, and the keys in the history only grow.
  std::time_t when = std::time(nullptr);
  if (std::optional<HistoryEntry> standing = StandingSave(lock.files().history)) {
    if (std::optional<std::time_t> time = ParseUtcTimestamp(standing->Time)) {
      when = std::max(when, *time + 1);
    }
  }
  entry.Time = UtcTimestamp(when);
  CommitStatus(lock, std::move(entry), status, &lines);
  return status;
}

StatusRecord Revive() {
  const BoardLock lock = ChangeLock();
  StatusRecord status = ReadStatus(lock.files());
  status.TimesShown = 1;
  status.Expired = 0;
  // With no message present nothing is shown again: no change of the message.
  std::optional<HistoryEntry> entry;
  if (HoldsMessage(status)) {
    entry = MessageEntry(MessageChange::kRevive, status, StoredText(lock.files()));
    entry->Origin = TextOrigin(lock.files().history, entry->Lines);
  }
  CommitStatus(lock, std::move(entry), status, nullptr);
  return status;
}

Counted CountShowing(const std::optional<Showing>& shown, int16_t showLimit) {
  const BoardLock lock = BoardLock::Writer();
  const LockedFiles& files = lock.files();
  const StatusRecord before = ReadStatus(files);
  StatusRecord stored = before;
  if (shown && SameMessage(stored, files.message, shown->status, shown->text)) {
    CountOneShowing(stored, showLimit);
  }
  // A logon's count is no change of the message: no entry.
  CommitStatus(lock, std::nullopt, stored, nullptr);
  return {stored, before.FirstSeen == 0 && stored.FirstSeen == 1};
}

void Reset(const ConfigRecord& config) {
  const StatusRecord noMessage;  // all zero: no message, no lines
  const BoardLock lock = ChangeLock();
  const LockedFiles& files = lock.files();
  StatusRecord before;
  try {
    before = ReadStatus(files);
  } catch (const Failure&) {
    // A status that cannot be read is replaced all the same.
  }
  std::vector<std::string> text;
  if (before.MsgPresent == 1) text = StoredText(files);
  Commit(lock, MessageEntry(MessageChange::kReset, before, text),
         {{files.config, std::string(RecordText(EncodeConfig(config)))},
          {files.status, std::string(RecordText(EncodeStatus(noMessage)))}});
}

std::optional<StatusRecord> Remove() {
  const BoardLock lock = ChangeLock();
  const StatusRecord before = ReadStatus(lock.files());
  if (before.MsgPresent != 1) return std::nullopt;
  StatusRecord status = before;
  status.MsgPresent = 0;
  HistoryEntry entry = MessageEntry(MessageChange::kRemove, before, StoredText(lock.files()));
  // The sysop's change of a message from another BBS names where it came from too.
  entry.Origin = TextOrigin(lock.files().history, entry.Lines);
  CommitStatus(lock, std::move(entry), status, nullptr);
  return before;
}

Restored Restore(int64_t id) {
  // The entry is looked for before the lock is taken, and under it found again where it
  // lay: the lock is held as briefly however long the history. (No cut first: the entry
  // asked for may be among the oldest.)
  FoundEntry search = FindHistoryEntry(LocateLockedFiles().history, id);
  const BoardLock lock = BoardLock::Writer();
  const std::string& path = lock.files().history;
  if (search.Entry) {
    const std::optional<HistoryEntry> there = HistoryEntryAt(path, search.Start);
    if (!there || EncodeHistoryLine(*there) != EncodeHistoryLine(*search.Entry)) {
      search = FindHistoryEntry(path, id);  // the history was written anew meanwhile
    }
  }
  Restored result;
  if (search.Tally.BrokenLines > 0) result.brokenNote = BrokenHistoryNote(search.Tally);
  const std::optional<HistoryEntry>& found = search.Entry;
  if (!found || found->Lines.empty()) return result;
  result.entry = *found;
  // The history is a file others of the BBS's group may write: only what a caller could
  // have entered is put back.
  result.refused = NotACallersMessage(found->Lines, StoredConfig(lock.files()).MaxLines);
  if (!result.refused.empty()) return result;
  // Built on the record the file holds, so its spare byte stays.
  const StatusRecord restored =
      NewMessage(ReadStatus(lock.files()), found->Author, found->NameShown, found->Lines);
  HistoryEntry entry = MessageEntry(MessageChange::kRestore, restored, found->Lines);
  // A message from another BBS put back still shows where it came from.
  entry.Origin = found->Origin;
  CommitStatus(lock, std::move(entry), restored, &found->Lines);
  return result;
}

TakenIn TakeInNetworkMessage(const NetworkMessage& message, const ftn::FtnAddress& ownAddress,
                             std::time_t now) {
  const BoardLock lock = ChangeLock();
  const LockedFiles& files = lock.files();
  TakenIn result;
  result.refused = NetworkRefusal(message, StoredConfig(files), now);
  if (!result.refused.empty()) {
    result.outcome = TakeInOutcome::kRefused;
    return result;
  }
  if (const std::optional<HistoryEntry> standing = StandingSave(files.history)) {
    const std::optional<MessageKey> key = SaveKey(*standing, ownAddress);
    const bool sameId = standing->Origin && standing->Origin->Address == message.key.origin &&
                        standing->Origin->Serial == message.key.serial;
    if (sameId || (key && message.key == *key)) {
      result.outcome = TakeInOutcome::kAlreadyTaken;
      return result;
    }
    if (key && message.key < *key) {
      result.outcome = TakeInOutcome::kOlder;
      return result;
    }
  }
  // An anonymous author's name never came: the status holds the secret mark alone.
  const std::string author = message.nameShown ? message.author : "";
  const StatusRecord status = NewMessage(StoredStatus(files).value_or(StatusRecord()), author,
                                         message.nameShown, message.lines);
  HistoryEntry entry;
  entry.Time = UtcTimestamp(message.key.utcTime);
  entry.Program = "gvhost";
  entry.By = message.bbsName.empty() ? ftn::FormatFtnAddress(message.key.origin) : message.bbsName;
  entry.Author = author;
  entry.NameShown = message.nameShown;
  entry.Lines = message.lines;
  entry.Origin = NetworkOrigin{message.key.origin, message.key.serial, message.bbsName};
  CommitStatus(lock, std::move(entry), status, &message.lines);
  result.outcome = TakeInOutcome::kStands;
  return result;
}

ConfigEdit::ConfigEdit() : lock_(BoardLock::Writer()) {
  const std::string& path = lock_.files().config;
  CheckConfigWritable(path);
  const std::optional<std::string> stored = ReadWholeFileIfExists(path);
  config_ = DecodeConfig(AsBytes(stored.value_or("")));
  exists_ = stored.has_value();
}

void ConfigEdit::Write(const ConfigRecord& config) {
  const std::string& path = lock_.files().config;
  // The switch changes no message: no entry.
  Commit(lock_, std::nullopt, {{path, WithHead(path, RecordText(EncodeConfig(config)))}});
  config_ = config;
}

HistoryContents ReadMessageHistory() {
  // Read under the lock, so a change in progress is either all there or not at all.
  const BoardLock lock = BoardLock::Reader();
  return ReadHistory(lock.files().history);
}

HistoryTail ReadMessageHistoryTail(size_t count,
                                   const std::function<bool(const HistoryEntry&)>& wanted) {
  const BoardLock lock = BoardLock::Reader();
  return ReadHistoryTail(lock.files().history, count, wanted);
}

void StreamMessageHistoryTwice(const std::function<void(const HistoryEntry&)>& first,
                               const std::function<void(const HistoryTally&)>& between,
                               const std::function<void(const HistoryEntry&)>& second) {
  const BoardLock lock = BoardLock::Reader();
  between(StreamHistory(lock.files().history, first));
  StreamHistory(lock.files().history, second);
}

}  // namespace tac::board
