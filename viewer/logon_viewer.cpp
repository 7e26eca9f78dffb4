#include "viewer/logon_viewer.h"

#include <cstdlib>
#include <string_view>

#include <cstdint>
#include <exception>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "board/logon_time.h"
#include "board/message_rules.h"
#include "board/operations.h"
#include "board/snapshot.h"
#include "records/config_record.h"
#include "records/failure.h"
#include "records/record_file.h"
#include "records/stop_point.h"
#include "tools/shown_name.h"
#include "viewer/callers_file.h"

namespace tac {
namespace {

std::string WithoutTrailingBlanks(std::string text) {
  const size_t last = text.find_last_not_of(' ');
  text.erase(last == std::string::npos ? 0 : last + 1);
  return text;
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
  if (board::ShowsAuthor(status)) {
    // Stored as the host gave it; shown without its control bytes.
    t.PutText(ShownName(WithoutTrailingBlanks(status.Author)));
  } else {
    t.PutText(kSecretAuthorText);
  }
  if (state.origin) {
    // On the row left blank above the lines, cut to end before the screen's last column.
    constexpr size_t kNameWidth = 79 - std::char_traits<char>::length(kOriginText);
    t.SetColour(PcColour::kCyan, PcColour::kBlack);
    t.PutText(kOriginText, OutputMode::kNewLineFirst);
    t.SetColour(PcColour::kLightBlue, PcColour::kBlack);
    t.PutText(ShownName(board::OriginBbsName(*state.origin, kNameWidth)));
  } else {
    t.PutText("", OutputMode::kNewLineFirst);
  }
  t.SetColour(PcColour::kGreen, PcColour::kBlack);
  if (state.textFailure) std::rethrow_exception(state.textFailure);
  ShowLines(t, state.text);

  // The count is 16 bits on disk: one more than it can hold is a failure, not a wrap to
  // a negative count that would never pass the limit again.
  board::CheckCountCanGoOn(status);
  state.shown = true;
  if (!state.counts) return;
  // Counted at once, so that of callers shown the message together exactly one, the one
  // whose count sets FirstSeen under the lock, is told it was the first.
  StopPoint("count");
  const bool first = CountShowing(state);
  state.counted = true;
  if (first) {
    t.SetColour(PcColour::kLightGreen, PcColour::kBlack);
    t.PutText("", OutputMode::kNewLineFirst);
    t.PutText(kFirstViewerText, OutputMode::kNewLineFirst);
  }
}

void ShowDefaultMessage(Terminal& t) {
  const std::optional<std::vector<std::string>> lines = board::ReadDefaultMessage();
  if (!lines) {
    t.SetColour(PcColour::kCyan, PcColour::kBlack);
    t.PutText("", OutputMode::kNewLineFirst);
    t.PutText("This message was sent by me:", OutputMode::kNewLineFirst);
    t.PutText(kNoMessageText, OutputMode::kNewLineFirst);
    return;
  }
  // In the header's colour, still set.
  ShowLines(t, *lines);
}

// Any key from either side ends the wait, the caller's winning; the key is not used.
void WaitForAnyKey(Terminal& t) {
  const WaitEvent event = Wait(t, {.keys = KeyWatch::kKeys}).Next();
  if (event.kind != WaitEventKind::kKey) t.EndProgram();
}

}  // namespace

ViewerState StartViewer(Terminal& t) {
  TerminalSettings& s = t.settings;
  s.AnsiColour = kPcAnsiColours;
  s.SessionEnd = board::LastLogonMinute(t.MinutesNow());

  // Only the set-up makes the configuration: without one the viewer has nothing to show
  // and ends quietly, making no file (no lock, no status).
  if (!FileExists(kConfigFileName)) throw Failure(kFileNotFound, "no configuration");

  // The status and the text it describes, read as one pair: no save lands in between.
  // The status is made when missing and must be writable, as the showing ends by
  // writing it.
  board::Snapshot snapshot = board::TakeSnapshot({.configBytes = ConfigRecord::kViewerPrefix,
                                                  .status = WhenMissing::kCreate,
                                                  .text = board::TextWanted::kCurrent,
                                                  .origin = true});
  ViewerState state;
  state.config = snapshot.config;
  state.status = snapshot.status;
  state.text = std::move(snapshot.text);
  state.textFailure = snapshot.textFailure;
  state.origin = std::move(snapshot.origin);
  const char* counting = std::getenv(kNoCountVariable);
  state.counts = counting == nullptr || std::string_view(counting) != "no";

  // A callers.tmp that is missing or cannot be read leaves what was found so far.
  const CallerFlags caller = ScanCallerFile(kCallersFileName);
  if (caller.ansi) s.AnsiOn = true;
  if (caller.local) s.LocalMode = true;

  s.EchoOn = true;
  s.LocalOn = LocalDisplayOn(state.config, LocalScreenOf::kViewer);

  t.OpenLine(state.config.ComPort, kViewerLine);
  return state;
}

void ShowLogonMessage(Terminal& t, ViewerState& state) {
  ShowHeader(t);
  if (board::HoldsCurrentMessage(state.status)) {
    ShowCurrentMessage(t, state);
  } else if (DefaultMessageShown(state.config)) {
    ShowDefaultMessage(t);
  }
}

bool CountShowing(const ViewerState& state) {
  std::optional<board::Showing> shown;
  if (state.shown) shown = board::Showing{state.status, state.text};
  return board::CountShowing(shown, state.config.ShowLimit).firstToSee;
}

void FinishViewer(Terminal& t, const ViewerState& state) {
  if (!state.counted && state.counts) {
    StopPoint("count");
    CountShowing(state);
  }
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
