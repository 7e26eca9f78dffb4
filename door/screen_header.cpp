// The coloured title line at the top of every door screen, and the time left.
#include "door/door.h"
#include "tools/number_text.h"

namespace tac {
namespace {

// Short enough to end before the time display at column 69.
constexpr const char* kAuthorCredit = " Tacboard team ";

}  // namespace

void Door::ShowHeader() {
  t_.SetColour(1, 0);
  t_.PutText("Tac", 1, 2, 1);
  t_.SetColour(2, 0);
  t_.PutText("board ", 0, 0, 0);
  t_.SetColour(4, 0);
  t_.PutText("for Gavelin BBS! ]------ 1.5 ------------ ", 0, 0, 0);
  t_.SetColour(3, 1);
  t_.PutText(kAuthorCredit, 0, 0, 0);
  t_.SetColour(15, 0);
}

void Door::ShowTimeLeft() {
  t_.SetColour(15, 0);
  // Negative while time remains; IntText leaves the sign out, so this is the minutes left
  // (0 in the last minute, the minutes past the end after it).
  const std::string minutes =
      IntText(static_cast<int16_t>(t_.MinutesNow() - t_.settings.SessionEnd));
  if (t_.settings.AnsiOn == 0) {
    t_.PutRemote("Time Left:" + minutes, 2, 0, 0);
  } else {
    t_.PutRemote("TL:" + minutes, 2, 2, 69);
  }
  t_.PutLocal("TL:" + minutes, 2, 2, 69);
}

}  // namespace tac
