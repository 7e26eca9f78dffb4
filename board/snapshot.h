#pragma once
// The public message as one consistent picture: the configuration, the status record,
// the text the status describes and the sysop's default message, all read under the
// shared files' lock, so no change lands in between.
#include <cstddef>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "board/history_entry.h"
#include "records/config_record.h"
#include "records/record_file.h"
#include "records/status_record.h"

namespace tac::board {

enum class Access {
  // The lock taken (its file made when missing); an interrupted change is finished or
  // undone first. Needs the right to write the directory.
  kWrite,
  // kWrite, or kReadOnly where the writer's lock cannot be had for want of write rights
  // (a read-only directory: nobody can change the files there either).
  kWriteIfAble,
  // Writes nothing and needs no write right: the lock taken on its file as it is (none
  // when there is no lock file), nothing finished or undone; an unfinished change is
  // reported in the snapshot instead.
  kReadOnly,
};

enum class TextWanted {
  kPresent,  // for a status that holds a message, expired or not
  kCurrent,  // for a current message only (see HoldsCurrentMessage)
  kNone,
};

struct SnapshotRequest {
  Access access = Access::kWrite;
  // How much of gvtacbrd.cfg is read; the rest reads as zeros.
  size_t configBytes = ConfigRecord::kSize;
  // A missing gvtacbrd.dat: a failure (kFail), or made empty (kCreate). With kCreate the
  // status is first opened for writing, so a reader that writes it later fails here.
  WhenMissing status = WhenMissing::kFail;
  // With kFail, a missing gvtacbrd.dat is no failure but told in the snapshot
  // (statusMissing), its status all zeros: for a reader that keeps its own copy then.
  bool statusMayBeMissing = false;
  // For which status the text is read.
  TextWanted text = TextWanted::kPresent;
  // The default message is read too (never made or removed).
  bool defaultMessage = false;
  // Where the text came from is read too, for a screen that shows it.
  bool origin = false;
};

struct Snapshot {
  ConfigRecord config;
  StatusRecord status;
  // The lines of gvtacbrd.txt, when the status holds a message; or why they could not
  // be read (the caller reports it only where the lines would be shown).
  std::vector<std::string> text;
  std::exception_ptr textFailure;
  // The lines of gvtacbrd.dft when asked for and present.
  std::optional<std::vector<std::string>> defaultMessage;
  // gvtacbrd.dat was missing (only with statusMayBeMissing).
  bool statusMissing = false;
  // Read-only only: a change was left half done; the files are as it left them.
  bool unfinishedChange = false;
  // With `origin` asked for: the BBS the text came from, when it came from another one.
  // Read from the history's last entry that put a text in place, kept only when that
  // entry's lines are the text read; none for this BBS's own message, and none when the
  // history cannot tell.
  std::optional<NetworkOrigin> origin;
};

// Whether the status holds a message that is still shown at logon.
bool HoldsCurrentMessage(const StatusRecord& status);

// Reads the snapshot in the current directory (DOS names, links followed). Throws a
// Failure: the configuration (and with kFail the status) missing or unreadable, or
// LockTimeout when another program holds the lock too long.
Snapshot TakeSnapshot(const SnapshotRequest& request = {});

// The origin of `text`, from the last entry of the history at `path` that put a text in
// place (a save, taken in or not, or a restore); none for this BBS's own message, or when
// that entry's lines are not the text. For a reader holding the lock.
std::optional<NetworkOrigin> TextOrigin(const std::string& path,
                                        const std::vector<std::string>& text);

// The default message as the viewer shows it: nullopt when gvtacbrd.dft is empty or
// missing (an empty one is removed, a missing one left so). Throws a Failure when it
// cannot be read.
std::optional<std::vector<std::string>> ReadDefaultMessage();

}  // namespace tac::board
