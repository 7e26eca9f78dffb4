// The door's key wait, which watches the carrier, the time limit and the caller's
// inactivity while it waits.
#include "door/door.h"
#include "tools/idle_minutes.h"

namespace tac {
namespace {

constexpr const char* kIdleWarning = "You have 1 minute to press a key";

}  // namespace

std::string Door::WaitKey() {
  Wait wait(t_, {.keys = KeyWatch::kKeysAndHotKey, .minute = true, .lookFirst = true});
  for (;;) {
    WaitEvent event = wait.Next();
    switch (event.kind) {
      case WaitEventKind::kCarrierLost:
        t_.EndProgram();
      case WaitEventKind::kTimeUp:
        TimeOverEnd();
      case WaitEventKind::kMinute:
        ShowTimeLeft();
        if (CountKeyIdle(0) == 1) QuitWithCredits();
        break;
      case WaitEventKind::kKey:
        CountKeyIdle(1);
        return event.key;
      case WaitEventKind::kPauseOver:
        break;
    }
  }
}

void Door::WaitAnyKey() {
  CountKeyIdle(1);
  WaitKey();
}

int16_t Door::CountKeyIdle(int16_t argument) {
  if (argument == 1) {
    KeyIdleCount = 0;
    return 0;
  }
  const IdleStep step =
      CountIdleMinute(KeyIdleCount, session.Config.IdleMinutes, IdleRule::kWarnBeforeLimit);
  if (step == IdleStep::kWarn) {
    t_.PutText(kIdleWarning, OutputMode::kNewLineFirst, Position{23, 1});
    t_.Pause(2);
    // Written again in black on black: blanked on an ANSI screen, never sent without.
    t_.SetColour(PcColour::kBlack, PcColour::kBlack);
    t_.PutText(kIdleWarning, OutputMode::kNewLineFirst, Position{23, 1});
    t_.SetColour(PcColour::kWhite, PcColour::kBlack);
  }
  return step == IdleStep::kEnd ? 1 : 0;
}

}  // namespace tac
