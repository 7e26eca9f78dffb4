#pragma once
// The terminal and session toolkit shared by the door and the viewer: output to the
// caller and the local screen in one call, merged key input with a line editor, and the
// session watchdogs. Built on the SerialPort, Console and Clock interfaces.
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/pc_colour.h"
#include "serial/serial_port.h"
#include "tools/clock.h"
#include "tools/line_input.h"
#include "tools/output_layout.h"
#include "tools/program_end.h"
#include "tools/terminal_settings.h"
#include "tools/wait.h"

namespace tac {

// What a program asks of the caller's line when it opens it. The port is opened at speed
// 0, which keeps the line settings the BBS left on it (data bits and parity with them),
// so the door and the viewer differ only in what they ask: the door no data bits and
// RTS/CTS when the BBS reports hardware flow, the viewer 8 data bits and both flows.
struct LineRequest {
  int16_t dataBits = 0;
  int16_t flow = 0;
};
LineRequest DoorLine(int16_t hardwareFlow);
inline constexpr LineRequest kViewerLine{8, 3};

// A key read from both sides at once, and whose it is.
struct KeyRead {
  std::string key;
  KeySide side = KeySide::kNone;
};

class Terminal : private SendWaiter {
 public:
  // Hands the port's stalled sends to this terminal's wait (see WaitForRoom).
  Terminal(SerialPort& serial, Console& console, Clock& clock);
  ~Terminal() override;
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  TerminalSettings settings;

  // Output layer: PutText writes to the caller (PutRemote) and then to the local screen
  // (PutLocal); the halves are called alone where the two sides show different things.
  void SetColour(PcColour fg, PcColour bg);
  void PutText(std::string_view text, OutputMode mode = OutputMode::kPlain,
               Position at = kAtCursor);
  void PutRemote(std::string_view text, OutputMode mode = OutputMode::kPlain,
                 Position at = kAtCursor);
  void PutLocal(std::string_view text, OutputMode mode = OutputMode::kPlain,
                Position at = kAtCursor);

  // Key and line input. A key is "" (none), one character, or code 0 and an extended code.
  // ReadKeys reads the local keyboard and the line once each, never waiting; the
  // caller's key wins, a local key read with it is dropped. With `hotKey` the sysop's hot
  // key ends the program. PollKey is ReadKeys(true)'s key.
  KeyRead ReadKeys(bool hotKey);
  std::string PollKey();
  // One key of the local keyboard ("" for none): those held back while a send waited
  // come first.
  std::string ReadLocalKey();
  std::string GetKey(bool echo);
  void InputLine(std::string& text, KeyCode endKey, int16_t maxLen, int16_t minLen, LineMode mode);
  void ClearCarryOver();

  // Session watchdogs.
  // Opens `port` for a remote session and watches its carrier; a local session opens no
  // port and watches none.
  void OpenLine(int16_t port, LineRequest request);
  // The door's line: OpenLine with DoorLine(hardwareFlow).
  void OpenModem(int16_t hardwareFlow, int16_t port);
  bool CarrierLost();
  bool TimeExpired();
  bool MinuteTick();
  void IdleMinute();
  void ResetIdle();
  void Pause(int16_t seconds);
  // Ends the program with this exit status (kNormalEnd or kFailedEnd).
  [[noreturn]] void EndProgram(int status = kNormalEnd);

  int32_t MinutesNow();

  // Gives up the processor for the rest of one wait round: until a key or a hang-up on
  // either side, a carrier change, an end signal, the next minute boundary (when the
  // watchdogs' answers can change) or `untilSeconds` (a time of day in seconds, when not
  // negative). The sleep is reckoned on the program's clock, so a sped-up clock speeds
  // it up too. Every wait loop of the programs calls it when a round found nothing.
  // A wait that leaves typed keys queued passes watchInput false, so a waiting key does
  // not wake it round after round (a hang-up still does).
  void WaitRound(double untilSeconds = -1, bool watchInput = true);

  SerialPort& serial() { return serial_; }
  Console& console() { return console_; }
  Clock& clock() { return clock_; }

 private:
  // While a send waits for a full line to take more, the session goes on around it: the
  // sysop's hot key ends the program, other local keys are held for the next read, a lost
  // carrier gives the send up, and so does an expired time limit once the line has taken
  // nothing for a while (a slow line still gets the closing screen). The sleep ends for
  // any of these, for room on the line and at the next minute boundary.
  bool WaitForRoom(int fd, double stalledSeconds, double seconds) override;
  // Seconds from the clock's `now` to the next minute boundary after the watchdogs' last
  // look at the clock, when their answers can change (0 or less: due now).
  double SecondsToWatchdogs(double now) const;
  // The sleep both waits share: on `line`, the local keys (when `watchKeys`), a carrier
  // change and an end signal, for at most `timeout` and no longer than the carrier's next
  // look or a held key's due time.
  void SleepOn(WaitSource line, bool watchKeys, double timeout);
  // Never a zero timeout, so a wait cannot spin.
  static constexpr double kShortestWait = 0.001;
  // The local key is the sysop's hot key (it ends the program).
  bool IsHotKey(const std::string& key) const;

  SerialPort& serial_;
  Console& console_;
  Clock& clock_;
  std::deque<std::string> heldLocalKeys_;
  double lastWatchdogLook_ = -1;  // the clock at the last MinutesNow, in seconds
};

}  // namespace tac
