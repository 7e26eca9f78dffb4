// The coloured title line at the top of every door screen, and the time left.
#include "door/door.h"
#include "tools/number_text.h"

namespace tac {
namespace {

// Short enough to end before the time display at column 69.
constexpr const char* kAuthorCredit = " Tacboard team ";

// The release in the title, from the build: "1.5" for version 1.5.0.
constexpr const char* kTitleTail = "for Gavelin BBS! ]------ " TACBOARD_RELEASE " ------------ ";

}  // namespace

void Door::ShowHeader() {
  t_.SetColour(PcColour::kBlue, PcColour::kBlack);
  t_.PutText("Tac", OutputMode::kClearScreenFirst, Position{2, 1});
  t_.SetColour(PcColour::kGreen, PcColour::kBlack);
  t_.PutText("board ");
  t_.SetColour(PcColour::kRed, PcColour::kBlack);
  t_.PutText(kTitleTail);
  t_.SetColour(PcColour::kCyan, PcColour::kBlue);
  t_.PutText(kAuthorCredit);
  t_.SetColour(PcColour::kWhite, PcColour::kBlack);
}

void Door::ShowTimeLeft() {
  t_.SetColour(PcColour::kWhite, PcColour::kBlack);
  // Negative while time remains; IntText leaves the sign out, so this is the minutes left
  // (0 in the last minute, the minutes past the end after it).
  const std::string minutes =
      IntText(static_cast<int16_t>(t_.MinutesNow() - t_.settings.SessionEnd));
  if (!t_.settings.AnsiOn) {
    t_.PutRemote("Time Left:" + minutes, OutputMode::kNewLineFirst);
  } else {
    t_.PutRemote("TL:" + minutes, OutputMode::kNewLineFirst, Position{2, 69});
  }
  t_.PutLocal("TL:" + minutes, OutputMode::kNewLineFirst, Position{2, 69});
}

}  // namespace tac
