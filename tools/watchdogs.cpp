// The session watchdogs: the port opened for the session, the carrier, the time limit,
// the minute change, idle minutes, pauses and the program's end.
#include <algorithm>
#include <array>
#include <cmath>

#include "console/end_signals.h"
#include "tools/idle_minutes.h"
#include "tools/number_text.h"
#include "tools/program_end.h"
#include "tools/terminal.h"

namespace tac {
LineRequest DoorLine(int16_t hardwareFlow) {
  return {.dataBits = 0, .flow = static_cast<int16_t>(hardwareFlow != 0 ? 2 : 0)};
}

void Terminal::OpenLine(int16_t port, LineRequest request) {
  const bool remote = !settings.LocalMode;
  // Speed 0 keeps the line settings the BBS left on the port.
  serial_.SerialOpen(remote ? port : 0, 0, request.dataBits, 0, 0, request.flow);
  serial_.SerialCarrierWatch(remote ? 1 : 0);
}

void Terminal::OpenModem(int16_t hardwareFlow, int16_t port) {
  OpenLine(port, DoorLine(hardwareFlow));
}

bool Terminal::CarrierLost() {
  // SIGTERM and SIGHUP end a session the same way a dropped line does.
  if (EndSignalReceived()) return true;
  return !settings.LocalMode && serial_.SerialNoCarrier() != 0;
}

bool Terminal::TimeExpired() {
  return MinutesNow() > settings.SessionEnd;
}

bool Terminal::MinuteTick() {
  const int32_t now = MinutesNow();
  const bool changed = now != settings.LastMinute;
  settings.LastMinute = now;
  return changed;
}

void Terminal::IdleMinute() {
  const IdleStep step =
      CountIdleMinute(settings.IdleCount, settings.IdleLimit, IdleRule::kBellsAtLimit);
  if (step == IdleStep::kWarn) {
    const char bell = 7;
    const std::string_view ring(&bell, 1);
    PutText(ring);
    Pause(1);
    PutText(ring);
    Pause(1);
    PutText(ring);
  } else if (step == IdleStep::kEnd) {
    EndProgram();
  }
}

void Terminal::ResetIdle() {
  settings.IdleCount = 0;
}

void Terminal::Pause(int16_t seconds) {
  const auto start = static_cast<int32_t>(RoundHalfEven(clock_.SecondsSinceMidnight()));
  // The clock counts on past midnight, so the target is reached across a day change too.
  const int32_t target = start + seconds;
  // Keys typed meanwhile stay queued for the next read. Any event ends the pause.
  Wait(*this, {.keys = KeyWatch::kNone, .until = static_cast<double>(target)}).Next();
}

void Terminal::EndProgram(int status) {
  // Harmless when no port is open; otherwise the port goes back as the BBS left it.
  serial_.SerialClose();
  throw ProgramEnd{status};
}

int32_t Terminal::MinutesNow() {
  const double now = clock_.SecondsSinceMidnight();
  lastWatchdogLook_ = now;
  return MinutesAt(now);
}

double Terminal::SecondsToWatchdogs(double now) const {
  // Reckoned from the watchdogs' last look at the clock, not from now: a minute that
  // began between their look and this wait has not been seen yet, and is due at once.
  const double looked = lastWatchdogLook_ >= 0 ? std::min(lastWatchdogLook_, now) : now;
  // MinutesNow rounds to whole seconds, so the next minute starts half a second early.
  const double nextMinute = (MinutesAt(looked) + 1.0) * 60.0 - 0.5;
  return nextMinute - now;
}

void Terminal::WaitRound(double untilSeconds, bool watchInput) {
  // A key held back while a send waited is read in the next round.
  if (watchInput && !heldLocalKeys_.empty()) return;
  const double now = clock_.SecondsSinceMidnight();
  // The watchdogs' answers change only at a minute boundary: the time limit, the minute
  // display and the idle minutes.
  double timeout = SecondsToWatchdogs(now);
  if (untilSeconds >= 0) timeout = std::min(timeout, untilSeconds - now);
  // A hang-up of the line wakes the wait even when its keys are left queued.
  SleepOn({serial_.WaitDescriptor(), watchInput}, watchInput, timeout);
}

void Terminal::SleepOn(WaitSource line, bool watchKeys, double timeout) {
  if (const double look = serial_.CarrierLookSeconds(); look > 0) timeout = std::min(timeout, look);
  if (const double due = console_.SecondsToHeldKey(); watchKeys && due >= 0) {
    timeout = std::min(timeout, due);  // a lone ESC becomes a key without another byte
  }
  const std::array<WaitSource, 4> sources{{
      line,
      {watchKeys ? console_.WaitDescriptor() : -1},
      {serial_.CarrierDescriptor()},
      {EndSignalDescriptor()},
  }};
  clock_.WaitFor(std::max(timeout, kShortestWait), sources);
}

}  // namespace tac
