#include "board/snapshot.h"

#include <fcntl.h>

#include "board/board_lock.h"
#include "board/history_file.h"
#include "board/message_rules.h"
#include "records/cp437_text.h"
#include "records/dos_path.h"
#include "records/dos_text.h"
#include "records/failure.h"
#include "records/plain_file.h"

namespace tac::board {
namespace {

// The status file is opened for reading and writing by a reader that ends by writing
// it: one that cannot be written fails before anything is shown, instead of after a
// showing that could never be counted.
void OpenStatusForUpdate() {
  OpenPlainFile(ResolveDosName(kStatusFileName), O_RDWR | O_CREAT);
}

BoardLock Hold(Access access) {
  switch (access) {
    case Access::kWrite:
      return BoardLock::Writer();
    case Access::kWriteIfAble:
      try {
        return BoardLock::Writer();
      } catch (const LockTimeout&) {
        throw;
      } catch (const Failure&) {
        return BoardLock::Reader();
      }
    case Access::kReadOnly:
      break;
  }
  return BoardLock::Reader();
}

}  // namespace

// The history is appended in the same change as the text, under the lock held, so the
// two agree unless the history was cut or edited: then the lines differ and the message
// is taken as this BBS's own.
std::optional<NetworkOrigin> TextOrigin(const std::string& path,
                                        const std::vector<std::string>& text) {
  HistoryTail tail;
  try {
    tail = ReadHistoryTail(path, 1, [](const HistoryEntry& entry) {
      return entry.Change == MessageChange::kSave || entry.Change == MessageChange::kRestore;
    });
  } catch (const std::exception&) {
    // Only a note beside the message: a history that cannot be read shows none.
    return std::nullopt;
  }
  if (tail.Entries.empty() || tail.Entries.back().Lines != text) return std::nullopt;
  return tail.Entries.back().Origin;
}

bool HoldsCurrentMessage(const StatusRecord& status) {
  return HoldsMessage(status) && !IsExpired(status);
}

Snapshot TakeSnapshot(const SnapshotRequest& request) {
  const BoardLock lock = Hold(request.access);
  Snapshot snapshot;
  snapshot.unfinishedChange = lock.unfinishedChange();
  snapshot.config =
      DecodeConfig(ReadRecordBytes(kConfigFileName, request.configBytes, WhenMissing::kFail));
  if (request.status == WhenMissing::kCreate) OpenStatusForUpdate();
  if (request.statusMayBeMissing && !FileExists(kStatusFileName)) {
    snapshot.statusMissing = true;
  } else {
    snapshot.status =
        DecodeStatus(ReadRecordBytes(kStatusFileName, StatusRecord::kSize, request.status));
  }
  const bool wanted = request.text == TextWanted::kPresent   ? HoldsMessage(snapshot.status)
                      : request.text == TextWanted::kCurrent ? HoldsCurrentMessage(snapshot.status)
                                                             : false;
  if (wanted) {
    try {
      snapshot.text = ReadDosTextFile(kMessageFileName);
    } catch (const std::exception&) {
      snapshot.textFailure = std::current_exception();
    }
    if (request.origin && !snapshot.textFailure) {
      snapshot.origin = TextOrigin(lock.files().history, snapshot.text);
    }
  }
  if (request.defaultMessage && FileExists(kDefaultMessageFileName)) {
    snapshot.defaultMessage = EditorTextToCp437(ReadEditedTextFile(kDefaultMessageFileName));
  }
  return snapshot;
}

std::optional<std::vector<std::string>> ReadDefaultMessage() {
  // A missing file reads as an empty one without being made: made through a node's link,
  // the empty file would stay in the Tacboard directory and the link be what is deleted.
  if (!FileExists(kDefaultMessageFileName)) return std::nullopt;
  if (FileLength(kDefaultMessageFileName, WhenMissing::kFail) == 0) {
    DeleteFile(kDefaultMessageFileName);
    return std::nullopt;
  }
  return EditorTextToCp437(ReadEditedTextFile(kDefaultMessageFileName));
}

}  // namespace tac::board
