#include "board/operations.h"

#include <fcntl.h>

#include <cerrno>
#include <span>
#include <utility>

#include "board/change.h"
#include "board/message_rules.h"
#include "records/byte_fields.h"
#include "records/change_source.h"
#include "records/dos_text.h"
#include "records/failure.h"
#include "records/file_descriptor.h"
#include "records/plain_file.h"
#include "records/record_file.h"
#include "records/shared_files.h"
#include "records/whole_file.h"

namespace tac::board {
namespace {

ChangeObserver& Observer() {
  static ChangeObserver observer;
  return observer;
}

std::string StatusHead(const std::string& path, const StatusRecord& status) {
  return WithHead(path, RecordText(EncodeStatus(status)));
}

StatusRecord ReadStatus(const SharedFiles& files) {
  return DecodeStatus(ReadRecordBytes(files.status, StatusRecord::kSize, WhenMissing::kCreate));
}

// The lines gvtacbrd.txt holds now (none when it is missing).
std::vector<std::string> StoredText(const SharedFiles& files) {
  return SplitDosLines(ReadWholeFileIfExists(files.message).value_or(""));
}

// The history's entry for a change: the message it leaves current, or for a removal and
// a reset the message it takes away. A logon's count is no change of the message.
std::optional<HistoryEntry> EntryFor(const SharedFiles& files, const Change& change) {
  switch (change.kind) {
    case ChangeKind::kSaved:
      return MessageEntry(MessageChange::kSave, change.after, *change.text);
    case ChangeKind::kRestored:
      return MessageEntry(MessageChange::kRestore, change.after, *change.text);
    case ChangeKind::kRevived:
      // With no message present nothing is shown again: no change of the message.
      if (!HoldsMessage(change.after)) break;
      return MessageEntry(MessageChange::kRevive, change.after, StoredText(files));
    case ChangeKind::kRemoved:
      return MessageEntry(MessageChange::kRemove, change.before, StoredText(files));
    case ChangeKind::kReset: {
      std::vector<std::string> text;
      if (change.before.MsgPresent == 1) text = StoredText(files);
      return MessageEntry(MessageChange::kReset, change.before, text);
    }
    case ChangeKind::kCounted:
      break;
  }
  return std::nullopt;
}

// Every change of the message goes through here: the files replaced and the history's
// entry appended as one change, then the change reported, still under the lock.
void Commit(const BoardLock& lock, const Change& change, std::vector<Replacement> replacements) {
  if (std::optional<HistoryEntry> entry = EntryFor(lock.files(), change)) {
    ReplaceFilesWithHistory(*lock.writer(), std::move(replacements), std::move(*entry));
  } else {
    ReplaceFiles(*lock.writer(), replacements);
  }
  if (Observer()) Observer()(change);
}

// A change of the status record alone, and with it the text when `lines` is given.
void CommitStatus(const BoardLock& lock, ChangeKind kind, const StatusRecord& before,
                  const StatusRecord& after, const std::vector<std::string>* lines) {
  const SharedFiles& files = lock.files();
  std::vector<Replacement> replacements;
  if (lines) replacements.push_back({files.message, JoinDosLines(*lines)});
  replacements.push_back({files.status, StatusHead(files.status, after)});
  Commit(lock, {kind, before, after, lines}, std::move(replacements));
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

void ObserveChanges(ChangeObserver observer) {
  Observer() = std::move(observer);
}

StatusRecord SavePublic(const StatusRecord& current, std::string_view author, bool nameShown,
                        const std::vector<std::string>& lines) {
  const StatusRecord status = NewMessage(current, author, nameShown, lines);
  const BoardLock lock = BoardLock::Writer();
  CommitStatus(lock, ChangeKind::kSaved, current, status, &lines);
  return status;
}

StatusRecord Revive() {
  const BoardLock lock = BoardLock::Writer();
  const StatusRecord before = ReadStatus(lock.files());
  StatusRecord status = before;
  status.TimesShown = 1;
  status.Expired = 0;
  CommitStatus(lock, ChangeKind::kRevived, before, status, nullptr);
  return status;
}

Counted CountShowing(const std::optional<Showing>& shown, int16_t showLimit) {
  const BoardLock lock = BoardLock::Writer();
  const SharedFiles& files = lock.files();
  const StatusRecord before = ReadStatus(files);
  StatusRecord stored = before;
  if (shown && SameMessage(stored, files.message, shown->status, shown->text)) {
    CountOneShowing(stored, showLimit);
  }
  CommitStatus(lock, ChangeKind::kCounted, before, stored, nullptr);
  return {stored, before.FirstSeen == 0 && stored.FirstSeen == 1};
}

void Reset(const ConfigRecord& config) {
  const StatusRecord noMessage;  // all zero: no message, no lines
  const BoardLock lock = BoardLock::Writer();
  const SharedFiles& files = lock.files();
  StatusRecord before;
  try {
    before = ReadStatus(files);
  } catch (const Failure&) {
    // A status that cannot be read is replaced all the same.
  }
  Commit(lock, {ChangeKind::kReset, before, noMessage, nullptr},
         {{files.config, std::string(RecordText(EncodeConfig(config)))},
          {files.status, std::string(RecordText(EncodeStatus(noMessage)))}});
}

std::optional<StatusRecord> Remove() {
  const BoardLock lock = BoardLock::Writer();
  const StatusRecord before = ReadStatus(lock.files());
  if (before.MsgPresent != 1) return std::nullopt;
  StatusRecord status = before;
  status.MsgPresent = 0;
  CommitStatus(lock, ChangeKind::kRemoved, before, status, nullptr);
  return before;
}

std::string Restore(std::string_view author, bool nameShown,
                    const std::vector<std::string>& lines) {
  const BoardLock lock = BoardLock::Writer();
  const ConfigRecord config = DecodeConfig(AsBytes(ReadWholeFile(lock.files().config)));
  if (std::string why = NotACallersMessage(lines, config.MaxLines); !why.empty()) return why;
  const StatusRecord before = ReadStatus(lock.files());
  // Built on the record the file holds, so its spare byte stays.
  const StatusRecord restored = NewMessage(before, author, nameShown, lines);
  CommitStatus(lock, ChangeKind::kRestored, before, restored, &lines);
  return "";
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
  ReplaceFiles(*lock_.writer(), {{path, WithHead(path, RecordText(EncodeConfig(config)))}});
  config_ = config;
}

}  // namespace tac::board
