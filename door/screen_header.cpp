// The coloured title line at the top of every door screen, and the time left.
#include "door/screen_header.h"

#include "tools/number_text.h"

namespace tac {
namespace {

// Short enough to end before the time display at column 69.
constexpr const char* kAuthorCredit = " Tacboard team ";

// The release in the title, from the build: "1.5" for version 1.5.0.
constexpr const char* kTitleTail = "for Gavelin BBS! ]------ " TACBOARD_RELEASE " ------------ ";

}  // namespace

void ShowHeader(Terminal& t) {
  t.SetColour(PcColour::kBlue, PcColour::kBlack);
  t.PutText("Tac", OutputMode::kClearScreenFirst, Position{2, 1});
  t.SetColour(PcColour::kGreen, PcColour::kBlack);
  t.PutText("board ");
  t.SetColour(PcColour::kRed, PcColour::kBlack);
  t.PutText(kTitleTail);
  t.SetColour(PcColour::kCyan, PcColour::kBlue);
  t.PutText(kAuthorCredit);
  t.SetColour(PcColour::kWhite, PcColour::kBlack);
}

void ShowTimeLeft(Terminal& t) {
  t.SetColour(PcColour::kWhite, PcColour::kBlack);
  // Negative while time remains; IntText leaves the sign out, so this is the minutes left
  // (0 in the last minute, the minutes past the end after it).
  const std::string minutes = IntText(static_cast<int16_t>(t.MinutesNow() - t.settings.SessionEnd));
  if (!t.settings.AnsiOn) {
    t.PutRemote("Time Left:" + minutes, OutputMode::kNewLineFirst);
  } else {
    t.PutRemote("TL:" + minutes, OutputMode::kNewLineFirst, Position{2, 69});
  }
  t.PutLocal("TL:" + minutes, OutputMode::kNewLineFirst, Position{2, 69});
}

}  // namespace tac
