// Session set-up and the door's run from start-up to the first screen and out.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "door/door_startup.h"
#include "door/run_door.h"
#include "tests/unit/door/door_fixture.h"

namespace tac::testing {
namespace {

using SessionSetupTest = DoorTest;

TEST_F(SessionSetupTest, DoorMinutesCapsTheHostsTime) {
  struct Case {
    int16_t doorMinutes;
    const char* hostMinutes;
    int16_t minutes;
  } cases[] = {
      {0, "30", 30}, {5, "30", 5}, {30, "5", 5}, {9, "9", 9}, {0, "44.5", 44}, {1, "0", 0},
  };
  for (const Case& c : cases) {
    Fresh f{clock};
    f.door.session.Config = config;
    f.door.session.Config.DoorMinutes = c.doorMinutes;
    WriteDoorInfo("JOHN SMITH", 50, c.hostMinutes, "TRUE");
    f.door.HostStart("GVMAIN.DAT");
    EXPECT_EQ(f.door.session.MinutesLeft, c.minutes) << c.doorMinutes << " / " << c.hostMinutes;
    EXPECT_EQ(f.t.settings.SessionEnd, kStartMinute + c.minutes) << c.doorMinutes;
  }
}

TEST_F(SessionSetupTest, HostStartTakesTheCallerAndOpensThePort) {
  WriteDoorInfo("JOHN SMITH", 50, "30", "TRUE", "2400", "2", "TRUE");
  door.session.Config = config;
  door.HostStart("GVMAIN.DAT");
  EXPECT_EQ(door.session.CallerName, "JOHN SMITH");
  EXPECT_EQ(door.session.CallerLevel, 50);
  EXPECT_EQ(door.session.DoorPort, 2);
  EXPECT_EQ(door.session.HardwareFlow, 2);
  EXPECT_EQ(t.settings.AnsiOn, 1);
  EXPECT_EQ(t.settings.LocalMode, 0);
  EXPECT_EQ(t.settings.LocalOn, 1);
  EXPECT_EQ(t.settings.EchoOn, 1);
  ASSERT_EQ(serial.opens.size(), 1u);
  EXPECT_EQ(serial.opens[0].port, 2);
  EXPECT_EQ(serial.opens[0].speed, 0);
  EXPECT_EQ(serial.opens[0].flow, 2);
  EXPECT_EQ(serial.carrierWatch, 1);
  // F12 and the idle limit wait for the message to be loaded.
  EXPECT_EQ(t.settings.HotKey, 0);
  EXPECT_EQ(t.settings.IdleLimit, 0);
}

TEST_F(SessionSetupTest, LocalFlagAndLocalDisplay) {
  WriteDoorInfo("JOHN SMITH", 50, "30", "TRUE", "0.0");
  door.session.Config = config;
  door.session.Config.LocalDisplay = 'y';  // only "Y" shows the session locally
  door.HostStart("GVMAIN.DAT");
  EXPECT_EQ(t.settings.LocalMode, 1);
  EXPECT_EQ(t.settings.LocalOn, 0);
  ASSERT_EQ(serial.opens.size(), 1u);
  EXPECT_EQ(serial.opens[0].port, 0);  // a local session opens no port
  EXPECT_EQ(serial.carrierWatch, 0);
}

TEST_F(SessionSetupTest, LocalDisplayClearsTheConsoleAndShowsTheCursor) {
  for (char display : {'Y', 'N', 'y'}) {
    Fresh f{clock};
    f.door.session.Config = config;
    f.door.session.Config.LocalDisplay = display;
    f.console.screen.MoveCursor(5, 5);
    f.console.screen.Write("BBS SCREEN");
    f.console.screen.SetCursorVisible(false);
    WriteDoorInfo("JOHN SMITH", 50, "30", "TRUE");
    f.door.HostStart("GVMAIN.DAT");
    const bool shown = display == 'Y';
    EXPECT_EQ(f.console.screen.RowText(5).empty(), shown) << display;
    EXPECT_EQ(f.console.screen.cursorVisible(), shown) << display;
    if (shown) {
      EXPECT_EQ(f.console.screen.row(), 1);
      EXPECT_EQ(f.console.screen.col(), 1);
    }
  }
}

TEST_F(SessionSetupTest, AnsiQuestion) {
  struct Case {
    const char* key;
    bool ends;
    int16_t ansi;
  } cases[] = {{"A", false, 1}, {"a", false, 1}, {"C", false, 0},
               {"c", false, 0}, {"x", true, 0},  {"\r", true, 0}};
  for (const Case& c : cases) {
    Fresh f{clock};
    f.door.session.Config = config;
    OpenCallerLine(f.t, 0);
    f.serial.Type(c.key);
    EXPECT_EQ(Ends([&] { f.door.AskAnsi(); }), c.ends) << c.key;
    EXPECT_EQ(f.t.settings.AnsiOn, c.ansi) << c.key;
    const std::string question =
        "\r\nThis program runs best with the use of ansi."
        "\r\nPress <A> to use ANSI or <C> to continue without ANSI."
        "\r\nAny other key will quit Tacboard.\r\n";
    EXPECT_EQ(f.serial.sent.substr(0, question.size()), question) << c.key;
    EXPECT_EQ(f.serial.sent.find("Returning you to") != std::string::npos, c.ends) << c.key;
    EXPECT_EQ(f.serial.sent.find('\x1b'), std::string::npos) << c.key;
  }
}

TEST_F(SessionSetupTest, NoQuestionWhenTheHostReportsAnsi) {
  door.session.Config = config;
  t.settings.AnsiOn = 1;
  t.OpenModem(0, 1);
  door.AskAnsi();
  EXPECT_EQ(serial.sent, "");
}

// Whole runs through the error report, as main runs them.
using DoorRunTest = DoorTest;

TEST_F(DoorRunTest, MissingSetupShowsTheMessageAndCreatesNothing) {
  EXPECT_EQ(RunDoor(t, "GVMAIN.DAT"), 1);
  EXPECT_EQ(Row(1), kSetupMissingText);
  EXPECT_TRUE(serial.opens.empty());
  EXPECT_TRUE(ListDirectory(dir.path()).empty());
}

TEST_F(DoorRunTest, MissingDoorInformationShowsThreeLinesLocally) {
  for (const char* commandLine : {"NONE.DAT", "GVMAIN.DAT EXTRA", "EMPTY.DAT"}) {
    config.LocalDisplay = 'N';  // shown on the console all the same
    WriteSetup();
    WriteDoorInfo("JOHN SMITH", 50, "30", "TRUE");
    WriteFileBytes("empty.dat", "");
    Fresh f{clock};
    EXPECT_EQ(RunDoor(f.t, commandLine), 1);
    EXPECT_EQ(f.console.screen.RowText(1),
              "Cannot find or open GVDOORS.DAT,GVFILE.DAT,GVMAIN.DAT,or GVMSG.DAT");
    EXPECT_EQ(f.console.screen.RowText(2),
              "Please add the name of the user information data file in the command line");
    EXPECT_EQ(f.console.screen.RowText(3), "Example: GVTACBRD GVMAIN.DAT");
    EXPECT_TRUE(f.serial.opens.empty());
    EXPECT_EQ(f.serial.sent, "");
  }
}

TEST_F(DoorRunTest, MissingMessageTextIsErrorFiftyThree) {
  status.MsgPresent = 1;
  status.LineCount = 2;
  WriteSetup();
  WriteDoorInfo("JOHN SMITH", 50, "30", "TRUE");
  EXPECT_EQ(RunDoor(t, "GVMAIN.DAT"), 1);
  // The error report goes to the local console only, in grey; the port is handed back.
  std::string text = console.screen.RowText(console.screen.row() - 1);
  EXPECT_EQ(text, "Error  53");
  EXPECT_EQ(console.written.substr(console.written.size() - 10), "Error  53 ");
  const Cell& cell = console.screen.At(console.screen.row() - 1, 1);
  EXPECT_EQ(cell.fg, 7);
  EXPECT_EQ(cell.bg, 8);
  EXPECT_EQ(serial.sent.find("Error"), std::string::npos);
  EXPECT_EQ(serial.closes, 1);
}

TEST_F(DoorRunTest, MessageTextThatIsNoPlainFileIsAnError) {
  // A FIFO would stall the door before its first screen, deaf to a hang-up.
  status.MsgPresent = 1;
  status.LineCount = 2;
  WriteSetup();
  WriteDoorInfo("JOHN SMITH", 50, "30", "TRUE");
  ASSERT_EQ(mkfifo("gvtacbrd.txt", 0644), 0);
  EXPECT_EQ(RunDoor(t, "GVMAIN.DAT"), 1);
  EXPECT_EQ(console.screen.RowText(console.screen.row() - 1), "Error  64");
  EXPECT_EQ(serial.sent.find("Previous Message:"), std::string::npos);
  EXPECT_EQ(serial.closes, 1);
}

TEST_F(DoorRunTest, MessagePresentZeroReadsNoText) {
  status.MsgPresent = 0;
  status.LineCount = 3;
  WriteSetup();
  WriteFileBytes("gvtacbrd.txt", "SHOULD NOT SHOW\r\n");
  WriteDoorInfo("JOHN SMITH", 50, "30", "TRUE");
  CallerTypesAt(kStart + 1, "Q");
  EXPECT_EQ(RunDoor(t, "gvmain.dat"), 0);
  EXPECT_NE(serial.sent.find("No Message Available"), std::string::npos);
  EXPECT_EQ(serial.sent.find("SHOULD NOT SHOW"), std::string::npos);
}

TEST_F(DoorRunTest, RemoteAnsiStartShowsTheMainScreenAndQuits) {
  WriteMessage({"Hello all", "second line"});
  WriteSetup();
  WriteDoorInfo("JOHN SMITH", 50, "30", "TRUE");
  ScreenModel screen;
  std::string sent;
  SnapshotAt(kStart + 0.5, screen, sent);
  CallerTypesAt(kStart + 1, "q");
  EXPECT_EQ(RunDoor(t, "GVMAIN.DAT"), 0);

  EXPECT_EQ(At(screen, 2, 1).substr(0, 25), "Tacboard for Gavelin BBS!");
  EXPECT_EQ(At(screen, 3, 5), "Previous Message:");
  EXPECT_EQ(screen.RowText(4), "Hello all");
  EXPECT_EQ(screen.RowText(5), "second line");
  EXPECT_EQ(At(screen, 13, 20), "E]  Enter a message");
  EXPECT_EQ(At(screen, 16, 20), "Q]  Abort and quit back to BBS");
  EXPECT_EQ(At(screen, 17, 20), "T]  Toggle as message or telegram");
  EXPECT_EQ(At(screen, 19, 17), "Message will be saved for the public");
  EXPECT_EQ(At(screen, 2, 69), "TL:30");
  // The caller (level 50) is not the sysop: the author line is local only.
  EXPECT_EQ(screen.RowText(20), "Sysop info: Message author is ANN LEE");
  EXPECT_EQ(sent.find("Message author"), std::string::npos);
  EXPECT_NE(sent.find("\x1b[3;5fPrevious Message:"), std::string::npos);
  EXPECT_NE(sent.find("\x1b[2;69fTL:30"), std::string::npos);
  // The first screen ends in yellow.
  const size_t timeLeft = sent.find("TL:30");
  ASSERT_NE(timeLeft, std::string::npos);
  EXPECT_EQ(sent.find("\x1b[1;33;40m", timeLeft), timeLeft + 5);

  EXPECT_EQ(At(console.screen, 20, 10), "Returning you to Night Owl BBS");
  EXPECT_NE(serial.sent.find("\x1b[20;10fReturning you to Night Owl BBS"), std::string::npos);
  EXPECT_EQ(serial.closes, 1);
}

TEST_F(DoorRunTest, LineCountFromAGarbledRecordShowsOnlyWhatTheFileHolds) {
  // A status record claiming 32767 lines beside a two-line text: the caller gets the two
  // lines and the menu, not 32767 empty lines.
  WriteMessage({"Hello all", "second line"});
  status.LineCount = 32767;
  WriteSetup();
  WriteDoorInfo("JOHN SMITH", 50, "30", "TRUE");
  std::string sent;
  ScreenModel screen;
  SnapshotAt(kStart + 0.5, screen, sent);
  CallerTypesAt(kStart + 1, "q");
  EXPECT_EQ(RunDoor(t, "GVMAIN.DAT"), 0);
  const size_t from = sent.find("Previous Message:");
  const size_t to = sent.find("E]  Enter a message");
  ASSERT_NE(from, std::string::npos);
  ASSERT_NE(to, std::string::npos);
  EXPECT_EQ(Count(sent.substr(from, to - from), "\r\n"), 4u);  // two lines, an empty one, the menu
  EXPECT_EQ(screen.RowText(4), "Hello all");
  EXPECT_EQ(screen.RowText(5), "second line");
  EXPECT_EQ(At(screen, 13, 20), "E]  Enter a message");
}

TEST_F(DoorRunTest, TheMainScreenShowsTheFewestOfTheCountTheFileAndMaxLines) {
  // Both counts come from files; the text shown is bounded by each of them and by the
  // lines gvtacbrd.txt holds.
  struct Case {
    int16_t lineCount;
    int16_t maxLines;
    std::vector<std::string> shown;
  } cases[] = {
      {2, 9, {"one", "two"}},                           // the count
      {4, 9, {"one", "two", "three", "four"}},          // all of it
      {32767, 9, {"one", "two", "three", "four"}},      // the file
      {32767, 32767, {"one", "two", "three", "four"}},  // the file
      {9, 3, {"one", "two", "three"}},                  // MaxLines
      {0, 9, {}},
      {-5, 9, {}},
      {4, -1, {}},
  };
  for (const Case& c : cases) {
    WriteMessage({"one", "two", "three", "four"});
    status.LineCount = c.lineCount;
    config.MaxLines = c.maxLines;
    WriteSetup();
    WriteDoorInfo("JOHN SMITH", 50, "30", "TRUE");
    Fresh f{clock};
    ScreenModel seen;
    clock.At(clock.SecondsSinceMidnight() + 0.5, [&] { seen = f.console.screen; });
    clock.At(clock.SecondsSinceMidnight() + 1, [&f] { f.serial.Type("q"); });
    EXPECT_EQ(RunDoor(f.t, "GVMAIN.DAT"), 0) << c.lineCount << " / " << c.maxLines;
    std::vector<std::string> rows;
    for (int row = 4; row < 13 && !seen.RowText(row).empty(); ++row) {
      rows.push_back(seen.RowText(row));
    }
    EXPECT_EQ(rows, c.shown) << c.lineCount << " / " << c.maxLines;
    EXPECT_EQ(At(seen, 13, 20), "E]  Enter a message") << c.lineCount << " / " << c.maxLines;
  }
}

TEST_F(DoorRunTest, SysopCallerGetsTheAuthorLine) {
  WriteMessage({"Hello all"});
  WriteSetup();
  for (int level : {int{kSysop}, kSysop + 1}) {
    Fresh f{clock};
    WriteDoorInfo("JOHN SMITH", level, "30", "TRUE");
    clock.At(clock.SecondsSinceMidnight() + 1, [&f] { f.serial.Type("Q"); });
    EXPECT_EQ(RunDoor(f.t, "GVMAIN.DAT"), 0);
    EXPECT_EQ(
        f.serial.sent.find("\x1b[20;1fSysop info: Message author is ANN LEE") != std::string::npos,
        level == kSysop)
        << level;
  }
}

TEST_F(DoorRunTest, ALevelBeyondSixteenBitsIsNeverTheSysop) {
  // With SysopLevel 32767, a host level of 40000 (clamped to 32767 on the way in) gets
  // neither the author line nor the reactivation key.
  config.SysopLevel = 32767;
  status.TimesShown = 7;
  status.Expired = 1;
  WriteMessage({"Hello all"});
  WriteSetup();
  struct Case {
    int level;
    bool sysop;
  } cases[] = {{32767, true}, {40000, false}, {-40000, false}, {32766, false}};
  for (const Case& c : cases) {
    WriteSetup();
    Fresh f{clock};
    WriteDoorInfo("JOHN SMITH", c.level, "30", "TRUE");
    const double now = clock.SecondsSinceMidnight();
    clock.At(now + 1, [&f] { f.serial.Type("!"); });
    clock.At(now + 2, [&f] { f.serial.Type("Q"); });
    EXPECT_EQ(RunDoor(f.t, "GVMAIN.DAT"), 0);
    EXPECT_EQ(f.serial.sent.find("Sysop info: Message author is ANN LEE") != std::string::npos,
              c.sysop)
        << c.level;
    const StatusRecord after =
        DecodeStatus(ReadRecordBytes("gvtacbrd.dat", StatusRecord::kSize, WhenMissing::kFail));
    EXPECT_EQ(after.TimesShown, c.sysop ? 1 : 7) << c.level;
  }
}

TEST_F(DoorRunTest, AuthorLineShowsNoControlBytes) {
  status.Author = FixedText("EVIL\x1b[5m\x07ONE\x99", 30);
  WriteMessage({"Hello all"});
  WriteSetup();
  WriteDoorInfo("JOHN SMITH", kSysop, "30", "TRUE");
  CallerTypesAt(kStart + 1, "Q");
  ScreenModel screen;
  std::string sent;
  SnapshotAt(kStart + 0.5, screen, sent);
  EXPECT_EQ(RunDoor(t, "GVMAIN.DAT"), 0);
  EXPECT_NE(sent.find("\x1b[20;1fSysop info: Message author is EVIL?[5m?ONE\x99"),
            std::string::npos);
  EXPECT_EQ(screen.RowText(20), "Sysop info: Message author is EVIL?[5m?ONE\x99");
}

TEST_F(DoorRunTest, RemoteWithoutAnsiGetsPlainText) {
  WriteSetup();
  WriteDoorInfo("JOHN SMITH", 50, "30", "FALSE");
  CallerTypesAt(kStart + 1, "c");
  CallerTypesAt(kStart + 2, "Q");
  EXPECT_EQ(RunDoor(t, "GVMAIN.DAT"), 0);
  EXPECT_EQ(serial.sent.find('\x1b'), std::string::npos);
  EXPECT_NE(serial.sent.find("This program runs best with the use of ansi."), std::string::npos);
  EXPECT_NE(serial.sent.find("\r\nTime Left:30"), std::string::npos);
  EXPECT_NE(serial.sent.find("Returning you to Night Owl BBS"), std::string::npos);
  // The notice blanked in black is never sent without ANSI.
  EXPECT_EQ(serial.sent.find("saved as a telegram"), std::string::npos);
}

TEST_F(DoorRunTest, HandStartChecksTheName) {
  WriteSetup();
  WriteUsers({"MARY JONES", "JOHN SMITH"});
  struct Case {
    const char* typed;
    bool known;
  } cases[] = {{"john smith\r", true},
               {"John Smith  \r", true},
               {"nobody\r", false},
               {" john smith\r", false},
               {"\r", false}};
  for (const Case& c : cases) {
    Fresh f{clock};
    f.console.Type(c.typed);
    ScreenModel seen;
    clock.At(clock.SecondsSinceMidnight() + 1, [&] {
      seen = f.console.screen;
      f.console.Type("q");
    });
    EXPECT_EQ(RunDoor(f.t, ""), c.known ? 0 : 1) << c.typed;
    EXPECT_EQ(f.console.written.substr(0, 19), "What is your name? ") << c.typed;
    if (c.known) {
      EXPECT_EQ(At(seen, 3, 5), "Previous Message:") << c.typed;
      EXPECT_EQ(At(seen, 2, 69), "TL:60") << c.typed;
      // A hand start is the sysop: the author line would show; F12 armed; no port.
      EXPECT_EQ(f.t.settings.HotKey, 134);
      EXPECT_EQ(At(f.console.screen, 20, 10), "Returning you to Night Owl BBS");
    } else {
      EXPECT_EQ(f.console.screen.RowText(2), "You must be a valid user on the BBS...") << c.typed;
      EXPECT_EQ(f.console.written.find("Previous Message:"), std::string::npos) << c.typed;
    }
    ASSERT_EQ(f.serial.opens.size(), 1u);
    EXPECT_EQ(f.serial.opens[0].port, 0);
  }
}

TEST_F(DoorRunTest, HandStartHourOverAtTheNamePromptLooksTheEmptyNameUp) {
  // Nobody types: after the hour the line input hands back the empty name.
  struct Case {
    std::vector<std::string> users;
    bool known;
  } cases[] = {{{"MARY JONES"}, false}, {{"MARY JONES", ""}, true}};
  for (const Case& c : cases) {
    WriteSetup();
    WriteUsers(c.users);
    Fresh f{clock};
    EXPECT_EQ(RunDoor(f.t, ""), c.known ? 0 : 1);
    EXPECT_EQ(f.console.written.substr(0, 19), "What is your name? ");
    EXPECT_EQ(f.console.written.find("You must be a valid user on the BBS...") != std::string::npos,
              !c.known);
    EXPECT_EQ(f.console.written.find("Previous Message:") != std::string::npos, c.known);
  }
}

TEST_F(DoorRunTest, HandStartWithoutAnIndexRefuses) {
  WriteSetup();
  console.Type("john smith\r");
  EXPECT_EQ(RunDoor(t, ""), 1);
  EXPECT_EQ(Row(2), "You must be a valid user on the BBS...");
  EXPECT_FALSE(FileExists("WORK/GVUSERS.PTR"));
}

TEST_F(DoorRunTest, LocalHotKeyEndsAtOnce) {
  WriteSetup();
  WriteDoorInfo("JOHN SMITH", 50, "30", "TRUE");
  clock.At(kStart + 1, [this] { console.TypeExtended(134); });
  EXPECT_EQ(RunDoor(t, "GVMAIN.DAT"), 0);
  EXPECT_EQ(serial.sent.find("Returning you to"), std::string::npos);
  EXPECT_EQ(serial.closes, 1);
  EXPECT_LT(clock.SecondsSinceMidnight(), kStart + 1.5);
}

TEST_F(DoorRunTest, DroppedCarrierEndsWithoutClosingScreen) {
  WriteSetup();
  WriteDoorInfo("JOHN SMITH", 50, "30", "TRUE");
  clock.At(kStart + 1, [this] { serial.carrier = false; });
  EXPECT_EQ(RunDoor(t, "GVMAIN.DAT"), 0);
  EXPECT_EQ(serial.sent.find("Returning you to"), std::string::npos);
  EXPECT_EQ(serial.closes, 1);
  EXPECT_LT(clock.SecondsSinceMidnight(), kStart + 1.5);
}

TEST_F(DoorRunTest, DroppedCarrierAtTheAnsiQuestion) {
  WriteSetup();
  WriteDoorInfo("JOHN SMITH", 50, "30", "FALSE");
  clock.At(kStart + 1, [this] { serial.carrier = false; });
  EXPECT_EQ(RunDoor(t, "GVMAIN.DAT"), 0);
  EXPECT_EQ(serial.sent.find("Returning you to"), std::string::npos);
  EXPECT_EQ(serial.closes, 1);
}

TEST_F(DoorRunTest, OneMinuteLeftEndsWithTheClosingScreen) {
  WriteDoorInfo("JOHN SMITH", 50, "1", "TRUE");
  config.IdleMinutes = 9;
  WriteSetup();
  EXPECT_EQ(RunDoor(t, "GVMAIN.DAT"), 0);
  EXPECT_NE(serial.sent.find("\x1b[2;69fTL:1"), std::string::npos);
  EXPECT_NE(serial.sent.find("\x1b[2;69fTL:0"), std::string::npos);
  EXPECT_NE(serial.sent.find("Returning you to Night Owl BBS"), std::string::npos);
  // The session ends when minute 602 begins (10:01:59.5 rounds to 10:02:00).
  EXPECT_GE(clock.SecondsSinceMidnight(), kStart + 109);
  EXPECT_LT(clock.SecondsSinceMidnight(), kStart + 113);
}

TEST_F(DoorRunTest, SaveAfterTheStatusFileWasDeletedWritesItAnew) {
  // gvtacbrd.dat deleted while the caller is in the door: before the message is entered,
  // or between the editor and the save. The save writes the record to a new file.
  for (const double deletedAt : {kStart + 1.5, kStart + 3.5}) {
    WriteMessage({"Hello all"});
    WriteSetup();
    WriteDoorInfo("JOHN SMITH", 50, "30", "TRUE");
    std::filesystem::remove("gvtacbrd.his");
    FakeSerialPort line;
    FakeConsole screen;
    Terminal term{line, screen, clock};
    const double start = clock.SecondsSinceMidnight();
    clock.At(start + deletedAt - kStart, [] { std::filesystem::remove("gvtacbrd.dat"); });
    clock.At(start + 2, [&line] { line.Type("E"); });
    clock.At(start + 3, [&line] { line.Type("new words\r/M\r"); });
    clock.At(start + 4, [&line] { line.Type("S"); });
    clock.At(start + 5, [&line] { line.Type("y"); });
    clock.At(start + 6, [&line] { line.Type("n"); });
    clock.At(start + 9, [&line] { line.Type("Q"); });
    EXPECT_EQ(RunDoor(term, "GVMAIN.DAT"), 0) << deletedAt;
    EXPECT_EQ(screen.written.find("Error"), std::string::npos);
    EXPECT_NE(line.sent.find("Message saved"), std::string::npos);
    EXPECT_EQ(ReadFileBytes("gvtacbrd.txt"), "new words\r\n");
    const std::string dat = ReadFileBytes("gvtacbrd.dat");
    ASSERT_EQ(dat.size(), StatusRecord::kSize);
    EXPECT_EQ(dat.substr(0, 30), FixedText("JOHN SMITH", 30));
    EXPECT_EQ(dat[30], 1);  // NameShown
    EXPECT_EQ(dat[36], 1);  // MsgPresent
    EXPECT_EQ(dat[37], 1);  // one line
    EXPECT_NE(ReadFileBytes("gvtacbrd.his").find("\"lines\":[\"new words\"]"), std::string::npos);
  }
}

}  // namespace
}  // namespace tac::testing
