// The door's start-up, from the configuration to the first screen and the main menu.
#include "board/message_rules.h"
#include "door/door.h"
#include "door/door_startup.h"
#include "records/byte_fields.h"

namespace tac {

void Door::Run(const std::string& commandLine) {
  TerminalSettings& s = t_.settings;
  s.AnsiColour = kPcAnsiColours;
  s.ScreenCols = 80;
  s.ScreenRows = 25;

  if (!LoadConfiguration(session.Config, session.Status)) {
    // LocalOn is still 0 here, so the message goes straight to the console.
    // The program's last words stay on the sysop's terminal after it ends.
    t_.console().LeaveOwnScreen();
    t_.console().ClearScreen();
    t_.console().Write(kSetupMissingText);
    t_.console().NewLine();
    t_.EndProgram(kFailedEnd);
  }
  session.MessageLines = Message::Blank(session.Config.MaxLines);

  const std::string command = UpperCase(commandLine);
  if (command.empty()) {
    HandStart();
  } else {
    HostStart(command);
  }
  AskAnsi();

  if (board::HoldsMessage(session.Status)) ReloadCurrentMessage();
  ArmSessionLimits();

  ShowHeader();
  ShowMessageScreen(session.CurrentMessage, session.CallerLevel);
  t_.SetColour(PcColour::kYellow, PcColour::kBlack);
  MainMenu();
}

}  // namespace tac
