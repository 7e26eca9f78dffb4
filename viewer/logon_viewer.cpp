#include "viewer/logon_viewer.h"

#include <fcntl.h>

#include <cstdint>
#include <exception>
#include <string_view>
#include <vector>

#include "records/byte_fields.h"
#include "records/dos_path.h"
#include "records/dos_text.h"
#include "records/failure.h"
#include "records/file_descriptor.h"
#include "records/record_file.h"
#include "records/shared_files.h"
#include "records/stop_point.h"
#include "tools/shown_name.h"
#include "viewer/callers_file.h"

namespace tac {
namespace {

constexpr int32_t kViewerMinutes = 2;

bool IsYes(char answer) {
  return answer == 'Y' || answer == 'y';
}

std::string WithoutTrailingBlanks(std::string text) {
  const size_t last = text.find_last_not_of(' ');
  text.erase(last == std::string::npos ? 0 : last + 1);
  return text;
}

// The status file is opened for reading and writing, as the showing ends by writing it:
// one that cannot be written fails here, before anything is shown, instead of after a
// showing that could never be counted.
void OpenStatusForUpdate() {
  const std::string path = ResolveDosName(kStatusFileName);
  FileDescriptor fd(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
  if (!fd.valid()) ThrowErrno("cannot open", path);
}

bool IsCurrent(const StatusRecord& status) {
  return status.MsgPresent == 1 && status.Expired == 0;
}

// Whether the record on disk still describes the message this logon showed.
bool SameMessage(const StatusRecord& stored, const ViewerState& state,
                 const std::string& messagePath) {
  const StatusRecord& shown = state.status;
  if (stored.Author != shown.Author || stored.NameShown != shown.NameShown ||
      stored.MsgPresent != shown.MsgPresent || stored.LineCount != shown.LineCount) {
    return false;
  }
  try {
    return ReadDosTextFile(messagePath) == state.text;
  } catch (const std::exception&) {
    return false;  // the text is gone: not the message shown
  }
}

void ShowHeader(Terminal& t) {
  t.SetColour(PcColour::kBlue, PcColour::kBlack);
  t.PutText("", OutputMode::kClearScreenFirst);
  t.PutText("Tac");
  t.SetColour(PcColour::kGreen, PcColour::kBlack);
  t.PutText("board ");
  t.SetColour(PcColour::kRed, PcColour::kBlack);
  t.PutText("for Gavelin BBS!]---------------------");
}

void ShowLines(Terminal& t, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) t.PutText(line, OutputMode::kNewLineFirst);
}

void ShowCurrentMessage(Terminal& t, ViewerState& state) {
  const StatusRecord& status = state.status;
  t.SetColour(PcColour::kCyan, PcColour::kBlack);
  t.PutText("This message was sent by: ", OutputMode::kNewLineFirst);
  t.SetColour(PcColour::kLightBlue, PcColour::kBlack);
  if (status.NameShown == 1) {
    // Stored as the host gave it; shown without its control bytes.
    t.PutText(ShownName(WithoutTrailingBlanks(status.Author)));
  } else {
    t.PutText(kSecretAuthorText);
  }
  t.PutText("", OutputMode::kNewLineFirst);
  t.SetColour(PcColour::kGreen, PcColour::kBlack);
  if (state.textFailure) std::rethrow_exception(state.textFailure);
  ShowLines(t, state.text);

  // The count is 16 bits on disk: one more than it can hold is a failure, not a wrap to
  // a negative count that would never pass the limit again.
  if (status.TimesShown == INT16_MAX) throw Failure(kOverflow, "TimesShown cannot count on");
  state.shown = true;
  if (status.FirstSeen == 0 && status.NameShown == 1) {
    t.SetColour(PcColour::kLightGreen, PcColour::kBlack);
    t.PutText("", OutputMode::kNewLineFirst);
    t.PutText(kFirstViewerText, OutputMode::kNewLineFirst);
  }
}

void ShowDefaultMessage(Terminal& t) {
  if (FileLength(kDefaultMessageFileName, WhenMissing::kCreate) == 0) {
    DeleteFile(kDefaultMessageFileName);
    t.SetColour(PcColour::kCyan, PcColour::kBlack);
    t.PutText("", OutputMode::kNewLineFirst);
    t.PutText("This message was sent by me:", OutputMode::kNewLineFirst);
    t.PutText(kNoMessageText, OutputMode::kNewLineFirst);
    return;
  }
  // In the header's colour, still set.
  ShowLines(t, ReadDosTextFile(kDefaultMessageFileName));
}

// Any key from either side ends the wait, the caller's winning; the key is not used.
void WaitForAnyKey(Terminal& t) {
  for (;;) {
    std::string key = t.ReadLocalKey();
    const int16_t code = t.serial().SerialReadByte();
    if (code != 0) key.assign(1, static_cast<char>(code));
    if (t.CarrierLost() == 1) t.EndProgram();
    if (t.TimeExpired() == 1) t.EndProgram();
    if (!key.empty()) return;
    t.WaitRound();
  }
}

}  // namespace

ViewerState StartViewer(Terminal& t) {
  TerminalSettings& s = t.settings;
  s.AnsiColour = kPcAnsiColours;
  s.SessionEnd = t.MinutesNow() + kViewerMinutes;

  // Only the set-up makes the configuration: without one the viewer has nothing to show
  // and ends quietly, making no file (no lock, no status).
  if (!FileExists(kConfigFileName)) throw Failure(kFileNotFound, "no configuration");

  ViewerState state;
  {
    // The status and the text it describes, read as one pair: no save lands in between.
    const SharedFilesLock lock;
    state.config = DecodeConfig(
        ReadRecordBytes(kConfigFileName, ConfigRecord::kViewerPrefix, WhenMissing::kFail));
    OpenStatusForUpdate();
    state.status =
        DecodeStatus(ReadRecordBytes(kStatusFileName, StatusRecord::kSize, WhenMissing::kCreate));
    if (IsCurrent(state.status)) {
      try {
        state.text = ReadDosTextFile(kMessageFileName);
      } catch (const std::exception&) {
        state.textFailure = std::current_exception();
      }
    }
  }

  // A callers.tmp that is missing or cannot be read leaves what was found so far.
  const CallerFlags caller = ScanCallerFile(kCallersFileName);
  if (caller.ansi) s.AnsiOn = 1;
  if (caller.local) s.LocalMode = 1;

  s.EchoOn = 1;
  s.LocalOn = IsYes(state.config.LocalDisplay) ? 1 : 0;

  if (s.LocalMode == 0) {
    // Speed 0 keeps the line settings the BBS left on the port.
    t.serial().SerialOpen(state.config.ComPort, 0, 8, 0, 0, 3);
    t.serial().SerialCarrierWatch(1);
  } else {
    t.serial().SerialOpen(0, 0, 8, 0, 0, 3);
    t.serial().SerialCarrierWatch(0);
  }
  return state;
}

void ShowLogonMessage(Terminal& t, ViewerState& state) {
  ShowHeader(t);
  if (IsCurrent(state.status)) {
    ShowCurrentMessage(t, state);
  } else if (IsYes(state.config.UseDefault)) {
    ShowDefaultMessage(t);
  }
}

void CountShowing(const ViewerState& state) {
  const SharedFilesLock lock;
  const SharedFiles& files = lock.files();
  StatusRecord stored =
      DecodeStatus(ReadRecordBytes(files.status, StatusRecord::kSize, WhenMissing::kCreate));
  if (state.shown && SameMessage(stored, state, files.message)) {
    if (stored.TimesShown == INT16_MAX) throw Failure(kOverflow, "TimesShown cannot count on");
    ++stored.TimesShown;
    if (stored.TimesShown > state.config.ShowLimit) stored.Expired = 1;
    if (stored.FirstSeen == 0 && stored.NameShown == 1) stored.FirstSeen = 1;
  }
  ReplaceFiles(lock, {{files.status, WithHead(files.status, RecordText(EncodeStatus(stored)))}});
}

void FinishViewer(Terminal& t, const ViewerState& state) {
  StopPoint("count");
  CountShowing(state);
  t.Pause(2);
  t.PutText(kPressAnyKeyText, OutputMode::kNewLineFirst, Position{20, 10});
  WaitForAnyKey(t);
  t.PutText(kClosingText, OutputMode::kClearScreenFirst, Position{14, 13});
  // The caller's terminal is left in this colour for the BBS.
  t.SetColour(PcColour::kLightCyan, PcColour::kBlack);
  t.PutText("", OutputMode::kNewLineFirst);
  t.EndProgram();
}

void RunLogonViewer(Terminal& t) {
  try {
    ViewerState state = StartViewer(t);
    ShowLogonMessage(t, state);
    FinishViewer(t, state);
  } catch (const std::exception&) {
    // Failure and anything else unexpected; ProgramEnd is no std::exception and passes.
    // Quiet for the caller, but a failure the BBS can log.
    t.EndProgram(kFailedEnd);
  }
  t.EndProgram();
}

}  // namespace tac
