#pragma once
// The door GVTACBRD: its session state, the start-up and the main menu. Each screen is a
// unit of its own that is handed the part of the session it uses; the Door's members of
// the same names hand it over. One Door lives for the whole run.
#include <cstdint>
#include <string>
#include <vector>

#include "door/door_keys.h"
#include "door/door_session.h"
#include "tools/terminal.h"

namespace tac {

class Door final : public DoorKeys {
 public:
  explicit Door(Terminal& terminal) : t_(terminal) {}
  Door(const Door&) = delete;
  Door& operator=(const Door&) = delete;

  DoorSession session;
  int16_t KeyIdleCount = 0;  // minute changes WaitKey has seen since the last key

  // Start-up, after the error report is armed: configuration, session set-up, the
  // current message, the first screen and the main menu. Never returns normally: every
  // way out ends in EndProgram (or a Failure for the error report).
  [[noreturn]] void Run(const std::string& commandLine);

  // Session set-up.
  void HostStart(const std::string& doorInfoFile);
  void HandStart();
  void AskAnsi();
  void ArmSessionLimits();

  // Key wait and ways out.
  std::string WaitKey() override;
  void WaitAnyKey() override;
  int16_t CountKeyIdle(int16_t argument);  // 1 resets; anything else counts one minute
  [[noreturn]] void QuitWithCredits();
  [[noreturn]] void TimeOverEnd() override;

  // Header and time display.
  void ShowHeader();
  void ShowTimeLeft();

  // Main screen and loop.
  void ShowMessageScreen(const std::vector<std::string>& lines, int16_t level);
  void ShowSaveMode();
  [[noreturn]] void MainMenu();
  // CurrentMessage rebuilt with LineCount lines and read from gvtacbrd.txt.
  void ReloadCurrentMessage();

  // Message work.
  void EditMessage();
  void ReviewMessage();
  void SaveMessage();
  void ReactivateMessage();

  // The caller counts as the sysop when the level equals SysopLevel exactly (a level the
  // host gave outside 16 bits equals none).
  bool IsSysop() const {
    return session.CallerLevelFits && session.CallerLevel == session.Config.SysopLevel;
  }
  // The number of lines of the message written in this session (0 before the first edit).
  int16_t EnteredLineCount() const { return session.MessageLines.Count(); }

  Terminal& terminal() { return t_; }

 private:
  Terminal& t_;
};

}  // namespace tac
