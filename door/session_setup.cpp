// Session set-up: a host start takes the caller from the host's door information file, a
// hand start asks the person at the keyboard for a name the BBS knows; then the ANSI
// question, and the session limits once the current message is loaded.
#include "board/change_source.h"
#include "console/extended_keys.h"
#include "door/door.h"
#include "door/door_info_file.h"
#include "door/user_index.h"
#include "records/byte_fields.h"
#include "records/config_record.h"

namespace tac {
namespace {

constexpr const char* kNoDoorInfoText[] = {
    "Cannot find or open GVDOORS.DAT,GVFILE.DAT,GVMAIN.DAT,or GVMSG.DAT",
    "Please add the name of the user information data file in the command line",
    "Example: GVTACBRD GVMAIN.DAT",
};
constexpr int16_t kHandStartMinutes = 60;
constexpr int16_t kNameLength = 30;

}  // namespace

void Door::HostStart(const std::string& doorInfoFile) {
  TerminalSettings& s = t_.settings;
  s.EchoOn = true;
  session.MessageSaved = false;
  s.LocalOn = LocalDisplayOn(session.Config, LocalScreenOf::kDoor);

  const int16_t count = CountLines(doorInfoFile);
  if (count == 0) {
    // Straight to the console: the sysop must see this whatever LocalDisplay says.
    Console& console = t_.console();
    console.LeaveOwnScreen();  // these lines stay after the door ends
    console.ClearScreen();
    for (const char* line : kNoDoorInfoText) {
      console.Write(line);
      console.NewLine();
    }
    t_.EndProgram(kFailedEnd);
  }
  std::vector<std::string> lines(static_cast<size_t>(count) + 1);
  ReadLines(doorInfoFile, lines);
  const DoorInfo info = ParseDoorInfo(lines);

  session.CallerName = info.CallerName;
  board::SetChangeSource({"gvtacbrd", NodeNumber(lines), info.CallerName});
  session.CallerLevel = info.SecurityLevel;
  session.CallerLevelFits = info.SecurityLevelFits;
  session.MinutesLeft = info.MinutesLeft;
  session.DoorPort = info.ComPort;
  session.HardwareFlow = info.HardwareFlow;
  s.AnsiOn = info.AnsiFlag;
  s.LocalMode = info.LocalFlag;

  // DoorMinutes 0 leaves the caller all the time the host allows.
  const int16_t cap = session.Config.DoorMinutes;
  if (cap != 0 && cap < session.MinutesLeft) session.MinutesLeft = cap;
  s.SessionEnd = t_.MinutesNow() + session.MinutesLeft;

  if (s.LocalOn) {
    t_.console().ClearScreen();
    t_.console().MoveCursor(1, 1);
    t_.console().ShowCursor(true);
  }
  t_.OpenModem(session.HardwareFlow, session.DoorPort);
}

void Door::HandStart() {
  TerminalSettings& s = t_.settings;
  s.SessionEnd = t_.MinutesNow() + kHandStartMinutes;
  s.LocalMode = true;
  s.LocalOn = true;
  s.AnsiOn = true;
  s.EchoOn = true;
  session.CallerLevel = session.Config.SysopLevel;
  t_.console().MoveCursor(1, 1);
  t_.console().ShowCursor(true);
  t_.OpenModem(0, 0);

  t_.PutLocal("What is your name? ", OutputMode::kClearScreenFirst);
  session.CallerName.clear();
  // When the hour runs out here the line comes back unchanged (empty) and is looked up
  // like any other: a name the index does not hold is told so before the door ends.
  t_.InputLine(session.CallerName, KeyCode::kEnter, kNameLength, 0, LineMode::kPrintable);

  if (!LookUpUser(session.Config.WorkPath, session.CallerName).found()) {
    t_.console().LeaveOwnScreen();  // the refusal stays after the door ends
    t_.PutLocal("You must be a valid user on the BBS...", OutputMode::kNewLineFirst);
    t_.EndProgram(kFailedEnd);
  }
  board::SetChangeSource({"gvtacbrd", std::nullopt, session.CallerName});
}

void Door::AskAnsi() {
  if (t_.settings.AnsiOn) return;
  t_.PutText("This program runs best with the use of ansi.", OutputMode::kNewLineFirst);
  t_.PutText("Press <A> to use ANSI or <C> to continue without ANSI.", OutputMode::kNewLineFirst);
  t_.PutText("Any other key will quit Tacboard.", OutputMode::kNewLineFirst);
  t_.PutText("", OutputMode::kNewLineFirst);
  const std::string key = UpperCase(WaitKey());
  if (key == "A") {
    t_.settings.AnsiOn = true;
  } else if (key != "C") {
    QuitWithCredits();
  }
}

void Door::ArmSessionLimits() {
  t_.settings.IdleLimit = session.Config.IdleMinutes;
  t_.settings.HotKey = kKeyF12;
}

}  // namespace tac
