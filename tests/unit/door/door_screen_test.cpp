// The door's screens, its key wait and the main menu's keys.
#include <gtest/gtest.h>

#include "records/failure.h"
#include "tests/unit/door/door_fixture.h"

namespace tac::testing {
namespace {

using ScreenTest = DoorTest;

// The telegram notice in yellow; the last letter of the longer public notice is left
// behind in black on black, invisible.
void ExpectTelegramNotice(const ScreenModel& screen) {
  const std::string notice = "Message will be saved as a telegram";
  EXPECT_EQ(DoorTest::At(screen, 19, 17).substr(0, notice.size()), notice);
  EXPECT_EQ(screen.At(19, 17).fg, 14);
  EXPECT_EQ(screen.At(19, 17 + static_cast<int>(notice.size())).fg, 0);
}

TEST_F(ScreenTest, HeaderInFourColours) {
  RemoteCaller(50);
  door.ShowHeader();
  EXPECT_EQ(Row(2), "Tacboard for Gavelin BBS! ]------ 1.5 ------------  Tacboard team");
  struct Case {
    int col, fg, bg;
  } cases[] = {{1, 1, 0},  {3, 1, 0},  {4, 2, 0},  {9, 2, 0},
               {10, 4, 0}, {51, 4, 0}, {52, 3, 1}, {66, 3, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(console.screen.At(2, c.col).fg, c.fg) << c.col;
    EXPECT_EQ(console.screen.At(2, c.col).bg, c.bg) << c.col;
  }
  // The credit ends before the time display at column 69.
  EXPECT_LT(Row(2).size(), 68u);
  EXPECT_EQ(serial.sent.substr(0, 26), "\x1b[0;34;40m\x1b[2J\x1b[H\x1b[2;1fTac");
  EXPECT_EQ(serial.sent.substr(serial.sent.size() - 10), "\x1b[1;37;40m");
}

TEST_F(ScreenTest, TimeLeftInBothForms) {
  struct Case {
    int16_t ansi;
    int32_t endOffset;  // SessionEnd minus the current minute
    const char* remote;
    const char* local;
  } cases[] = {
      {1, 30, "\r\n\x1b[2;69fTL:30", "TL:30"},
      {0, 30, "\r\nTime Left:30", "TL:30"},
      {1, 0, "\r\n\x1b[2;69fTL:0", "TL:0"},  // the last minute
      {0, -2, "\r\nTime Left:2", "TL:2"},    // past the end: no sign
  };
  for (const Case& c : cases) {
    Fresh f{clock};
    OpenCallerLine(f.t, c.ansi, c.endOffset);
    f.door.ShowTimeLeft();
    std::string remote = f.serial.sent.substr(c.ansi == 1 ? 10 : 0);  // after the colour
    EXPECT_EQ(remote, c.remote) << c.remote;
    // Positioned locally only when ANSI is on; the short form always.
    if (c.ansi == 1) {
      EXPECT_EQ(At(f.console.screen, 2, 69), c.local);
    } else {
      EXPECT_EQ(f.console.screen.RowText(2), c.local);
    }
  }
}

TEST_F(ScreenTest, MessageScreenForSysopAndOthers) {
  status.MsgPresent = 1;
  status.LineCount = 2;
  status.Expired = 1;
  struct Case {
    int16_t level;
    bool remoteAuthor;
  } cases[] = {{kSysop, true}, {kSysop + 1, false}, {kSysop - 1, false}};
  for (const Case& c : cases) {
    Fresh f{clock};
    f.door.session.Config = config;
    f.door.session.Status = status;
    OpenCallerLine(f.t);
    f.door.ShowMessageScreen({"", "Line one", "Line two"}, c.level);
    const ScreenModel& s = f.console.screen;
    EXPECT_EQ(At(s, 3, 5), "Previous Message:");
    EXPECT_EQ(s.RowText(4), "Line one");
    EXPECT_EQ(s.At(4, 1).fg, 3);
    EXPECT_EQ(s.RowText(5), "Line two");
    EXPECT_EQ(s.RowText(6), "This message is EXPIRED");
    EXPECT_EQ(s.RowText(20), "Sysop info: Message author is ANN LEE");
    EXPECT_EQ(f.serial.sent.find("\x1b[20;1fSysop info: Message author is ANN LEE\r\n") !=
                  std::string::npos,
              c.remoteAuthor);
    EXPECT_EQ(At(s, 13, 20), "E]  Enter a message");
    EXPECT_EQ(At(s, 14, 20), "R]  Review message");
    EXPECT_EQ(At(s, 15, 20), "S]  Save message");
    EXPECT_EQ(At(s, 16, 20), "Q]  Abort and quit back to BBS");
    EXPECT_EQ(At(s, 17, 20), "T]  Toggle as message or telegram");
    EXPECT_EQ(s.At(13, 20).fg, 15);
    EXPECT_EQ(At(s, 19, 17), "Message will be saved for the public");
    EXPECT_EQ(s.At(19, 17).fg, 14);
    EXPECT_EQ(At(s, 2, 69), "TL:30");
  }
}

TEST_F(ScreenTest, NoMessageAndNoTelegramLine) {
  for (char telegrams : {'N', 'y', '\0'}) {
    Fresh f{clock};
    f.door.session.Config = config;
    f.door.session.Config.Telegrams = telegrams;
    f.door.session.Status = status;
    f.door.session.Status.MsgPresent = 0;
    f.door.session.Status.LineCount = 2;
    OpenCallerLine(f.t);
    f.door.ShowMessageScreen({}, kSysop);
    EXPECT_EQ(f.console.screen.RowText(4), "No Message Available");
    EXPECT_EQ(f.console.screen.RowText(17), "");
    EXPECT_EQ(f.console.written.find("Message author"), std::string::npos);
  }
}

// The door labels as expired exactly what the logon no longer shows: every Expired byte
// but 0, a hand-made 2 too.
TEST_F(ScreenTest, ExpiredLabelForEveryByteButZero) {
  status.MsgPresent = 1;
  status.LineCount = 1;
  for (const int expired : {0, 1, 2, 255}) {
    status.Expired = static_cast<uint8_t>(expired);
    console.screen = ScreenModel();
    RemoteCaller(50);
    door.ShowMessageScreen({"", "Line one"}, 50);
    EXPECT_EQ(Row(4), "Line one");
    EXPECT_EQ(Row(5), expired == 0 ? "" : "This message is EXPIRED") << expired;
  }
}

TEST_F(ScreenTest, SaveModeBlanksTheOldNotice) {
  RemoteCaller(50);
  door.ShowSaveMode();
  EXPECT_EQ(serial.sent,
            "\x1b[0;30;40m\x1b[19;17fMessage will be saved as a telegram"
            "\x1b[1;33;40m\r\n\x1b[19;17fMessage will be saved for the public\x1b[1;37;40m");
  serial.sent.clear();
  door.session.TelegramMode = 1;
  door.ShowSaveMode();
  EXPECT_EQ(serial.sent,
            "\x1b[0;30;40m\x1b[19;17fMessage will be saved for the public"
            "\x1b[1;33;40m\r\n\x1b[19;17fMessage will be saved as a telegram\x1b[1;37;40m");
  ExpectTelegramNotice(console.screen);
}

TEST_F(ScreenTest, ClosingScreen) {
  config.BbsName = std::string(60, ' ');
  RemoteCaller(50);
  EXPECT_TRUE(Ends([&] { door.QuitWithCredits(); }));
  EXPECT_EQ(At(console.screen, 12, 22), "Thanks for using Tacboard for Gavelin");
  for (auto [row, col] : {std::pair{13, 7}, {14, 30}, {15, 7}, {16, 8}, {17, 18}}) {
    EXPECT_NE(At(console.screen, row, col), "") << row;
    EXPECT_NE(console.screen.At(row, col).glyph, ' ') << row;
  }
  EXPECT_EQ(At(console.screen, 20, 10), "Returning you to");
  EXPECT_EQ(console.screen.At(20, 10).fg, 11);
  EXPECT_EQ(serial.sent.substr(0, 7), "\x1b[2J\x1b[H");
  EXPECT_NE(serial.sent.find("\x1b[20;10fReturning you to \r\n"), std::string::npos);
  EXPECT_EQ(serial.closes, 1);
  // Two seconds' pause before the end.
  EXPECT_GE(clock.SecondsSinceMidnight(), kStart + 1.5);
}

using KeyWaitTest = DoorTest;

TEST_F(KeyWaitTest, IdleCountWarnsAtOneBelowTheLimitAndEndsAtIt) {
  RemoteCaller(50);
  EXPECT_EQ(door.CountKeyIdle(0), 0);
  EXPECT_EQ(serial.sent, "");
  EXPECT_EQ(door.CountKeyIdle(0), 0);
  EXPECT_EQ(serial.sent,
            "\r\n\x1b[23;1fYou have 1 minute to press a key\x1b[0;30;40m"
            "\r\n\x1b[23;1fYou have 1 minute to press a key\x1b[1;37;40m");
  EXPECT_GE(clock.SecondsSinceMidnight(), kStart + 1.5);  // the two seconds' pause
  EXPECT_EQ(console.screen.At(23, 1).fg, 0);              // blanked locally too
  EXPECT_EQ(door.CountKeyIdle(0), 1);
  EXPECT_EQ(door.CountKeyIdle(1), 0);
  EXPECT_EQ(door.KeyIdleCount, 0);
  EXPECT_EQ(door.CountKeyIdle(0), 0);

  // A limit of 1: no warning, the first count ends it.
  door.session.Config.IdleMinutes = 1;
  door.KeyIdleCount = 0;
  serial.sent.clear();
  EXPECT_EQ(door.CountKeyIdle(0), 1);
  EXPECT_EQ(serial.sent, "");
}

TEST_F(KeyWaitTest, WarningWithoutAnsiIsNotSentTwice) {
  RemoteCaller(50, 0);
  door.KeyIdleCount = 1;
  door.CountKeyIdle(0);
  EXPECT_EQ(serial.sent, "\r\nYou have 1 minute to press a key");
}

TEST_F(KeyWaitTest, IdleMinutesThreeWarnsAtTheSecondChangeAndEndsAtTheThird) {
  // 10:00:10: the first check reports a change at once (one idle minute), 10:01 the
  // second (the warning), 10:02 the third (the closing screen).
  RemoteCaller(50);
  std::string at60, at61;
  ScreenModel ignored;
  SnapshotAt(kStart + 45, ignored, at60);  // 10:00:55
  SnapshotAt(kStart + 55, ignored, at61);  // 10:01:05
  EXPECT_TRUE(Ends([&] { door.WaitKey(); }));
  EXPECT_EQ(at60.find("You have 1 minute"), std::string::npos);
  EXPECT_NE(at61.find("You have 1 minute"), std::string::npos);
  EXPECT_EQ(at61.find("Returning you to"), std::string::npos);
  EXPECT_NE(serial.sent.find("Returning you to Night Owl BBS"), std::string::npos);
  EXPECT_GE(clock.SecondsSinceMidnight(), 36119.5);
  EXPECT_LT(clock.SecondsSinceMidnight(), 36123.0);
  // Each minute change refreshed the time display.
  EXPECT_NE(serial.sent.find("TL:30"), std::string::npos);
  EXPECT_NE(serial.sent.find("TL:29"), std::string::npos);
  EXPECT_NE(serial.sent.find("TL:28"), std::string::npos);
}

TEST_F(KeyWaitTest, KeyAfterTheWarningStartsTheCountAgain) {
  RemoteCaller(50);
  CallerTypesAt(36070, "x");  // 10:01:10, after the warning
  EXPECT_EQ(door.WaitKey(), "x");
  EXPECT_EQ(door.KeyIdleCount, 0);
  serial.sent.clear();
  // 10:02 and 10:03 are the next two changes: a warning needs both again.
  std::string at;
  ScreenModel ignored;
  SnapshotAt(36170, ignored, at);  // 10:02:50
  EXPECT_TRUE(Ends([&] { door.WaitKey(); }));
  EXPECT_EQ(at.find("You have 1 minute"), std::string::npos);
  EXPECT_NE(serial.sent.find("You have 1 minute"), std::string::npos);
  EXPECT_GE(clock.SecondsSinceMidnight(), 36239.5);
}

// The hang-up comes between the wait's look at the carrier and its read: the door ends
// at once instead of sleeping to the next minute on a line it no longer watches.
TEST_F(KeyWaitTest, AHangUpFoundByTheReadEndsTheWaitAtOnce) {
  RemoteCaller(50);
  serial.hangUpOnRead = true;
  const double start = clock.SecondsSinceMidnight();
  EXPECT_TRUE(Ends([&] { door.WaitKey(); }));
  EXPECT_LT(clock.SecondsSinceMidnight(), start + 1.0);
}

TEST_F(KeyWaitTest, WaitNeverSpinsAndReturnsLocalKeys) {
  RemoteCaller(50);
  LocalTypesAt(kStart + 5, "k");
  EXPECT_EQ(door.WaitKey(), "k");
  // About one wait round per 100 ms.
  EXPECT_LE(clock.waits(), 60);
  clock.At(kStart + 6, [this] { console.TypeExtended(72); });
  EXPECT_EQ(door.WaitKey(), std::string("\0\x48", 2));
}

TEST_F(KeyWaitTest, WaitAnyKeyResetsFirst) {
  RemoteCaller(50);
  door.KeyIdleCount = 2;
  CallerTypesAt(kStart + 1, " ");
  door.WaitAnyKey();
  // The reset came first, so the first minute change counted 1, not 3: no end.
  EXPECT_EQ(door.KeyIdleCount, 0);
}

using MainMenuTest = DoorTest;

// Runs the main menu with the caller typing `keys` one a second from 10:00:11, and the
// local screen and bytes sent taken just before each key.
struct MenuRun {
  std::vector<ScreenModel> screens;
  std::vector<std::string> sent;
};

class MenuTest : public DoorTest {
 protected:
  MenuRun RunMenu(const std::vector<std::string>& keys, bool local = false) {
    MenuRun run;
    run.screens.resize(keys.size() + 1);
    run.sent.resize(keys.size() + 1);
    for (size_t i = 0; i < keys.size(); ++i) {
      double when = clock.SecondsSinceMidnight() + 1.0 + static_cast<double>(i);
      SnapshotAt(when - 0.05, run.screens[i], run.sent[i]);
      if (local) {
        clock.At(when, [this, key = keys[i]] { console.keys.push_back(key); });
      } else {
        CallerTypesAt(when, keys[i]);
      }
    }
    EXPECT_TRUE(Ends([&] { door.MainMenu(); }));
    run.screens.back() = console.screen;
    run.sent.back() = serial.sent;
    return run;
  }
};

TEST_F(MenuTest, TTwiceBringsTheNoticeBack) {
  RemoteCaller(50);
  MenuRun run = RunMenu({"t", "T", "q"});
  ExpectTelegramNotice(run.screens[1]);
  EXPECT_EQ(At(run.screens[2], 19, 17), "Message will be saved for the public");
  EXPECT_EQ(door.session.TelegramMode, 0);
  // Nothing but the notice was redrawn.
  EXPECT_EQ(Count(run.sent[2], "\x1b[2J"), 0u);
  EXPECT_EQ(Count(run.sent[3], "Returning you to Night Owl BBS"), 1u);
}

TEST_F(MenuTest, OtherKeysRingTheBellOnBothSides) {
  RemoteCaller(50);
  MenuRun run = RunMenu({"\r", "1", "x", "q"});
  EXPECT_EQ(Count(run.sent[3], "\a"), 3u);
  EXPECT_EQ(run.screens[3].bells(), 3);
}

TEST_F(MenuTest, LocalArrowKeyRingsTheBell) {
  RemoteCaller(50);
  MenuRun run = RunMenu({std::string("\0\x48", 2), "Q"}, true);
  EXPECT_EQ(Count(run.sent[1], "\a"), 1u);
  EXPECT_EQ(run.screens[1].bells(), 1);
}

TEST_F(MenuTest, RefusedKeysAreSilent) {
  config.Telegrams = 'y';
  config.SavingOff = 1;
  RemoteCaller(kSysop + 1);
  MenuRun run = RunMenu({"t", "o", "!", "q"});
  EXPECT_EQ(Count(run.sent[3], "\a"), 0u);
  EXPECT_EQ(run.screens[3].bells(), 0);
  EXPECT_EQ(door.session.TelegramMode, 0);
  EXPECT_EQ(door.session.Config.SavingOff, 1);
  EXPECT_EQ(run.sent[3], run.sent[0]);  // nothing at all was written
}

TEST_F(MenuTest, SysopLiftsTheSavingBanInMemoryOnly) {
  config.SavingOff = 1;
  WriteSetup();
  RemoteCaller(kSysop);
  std::string before = ReadFileBytes("gvtacbrd.cfg");
  RunMenu({"O", "q"});
  EXPECT_EQ(door.session.Config.SavingOff, 0);
  EXPECT_EQ(ReadFileBytes("gvtacbrd.cfg"), before);
}

TEST_F(MenuTest, TypedAheadModemInputIsDropped) {
  RemoteCaller(50);
  serial.Type("t");   // before the first round: dropped
  console.Type("T");  // the local keyboard is not cleared
  MenuRun run = RunMenu({"q"});
  EXPECT_EQ(door.session.TelegramMode, 1);
  EXPECT_GE(serial.discards, 2);
  EXPECT_EQ(Count(run.sent[1], "\a"), 0u);
}

TEST_F(MenuTest, SaveReloadsTheMessageWhenPresent) {
  WriteMessage({"new one", "new two"});
  WriteSetup();
  RemoteCaller(50);
  door.session.Status.MsgPresent = 1;
  door.session.Status.LineCount = 2;
  // Saving without a message written only tells so and waits for a key.
  MenuRun run = RunMenu({"S", " ", "q"});
  EXPECT_EQ(door.session.CurrentMessage, (std::vector<std::string>{"", "new one", "new two"}));
  EXPECT_EQ(run.screens[2].RowText(4), "new one");
  EXPECT_EQ(run.screens[2].RowText(5), "new two");
  EXPECT_EQ(At(run.screens[2], 3, 5), "Previous Message:");
}

// A door waits at the menu over an expired message while another node saves a new one:
// its next screen shows what is on disk, the new text with its own status.
TEST_F(MenuTest, TheNextScreenShowsTheMessageAnotherNodeSaved) {
  WriteMessage({"old text"});
  status.Expired = 1;
  WriteSetup();
  RemoteCaller(50);
  door.session.Status = status;
  door.session.CurrentMessage = {"", "old text"};
  clock.At(kStart + 0.5, [this] {
    WriteMessage({"fresh from node 2"});
    status.Expired = 0;
    status.TimesShown = 0;
    WriteSetup();
  });
  MenuRun run = RunMenu({"S", " ", "q"});
  const ScreenModel& next = run.screens[2];
  EXPECT_EQ(next.RowText(4), "fresh from node 2");
  for (int row = 1; row <= ScreenModel::kRows; ++row) {
    EXPECT_EQ(next.RowText(row).find("EXPIRED"), std::string::npos) << row;
  }
  EXPECT_EQ(door.session.Status.Expired, 0);
}

TEST_F(MenuTest, SaveWithTheMessageTextGoneIsAFailure) {
  status.MsgPresent = 1;
  status.LineCount = 2;
  WriteSetup();
  RemoteCaller(50);
  door.session.Status.MsgPresent = 1;
  door.session.Status.LineCount = 2;
  CallerTypesAt(kStart + 1, "s");
  CallerTypesAt(kStart + 2, " ");
  try {
    door.MainMenu();
    FAIL();
  } catch (const Failure& f) {
    EXPECT_EQ(f.code(), kFileNotFound);
  }
}

}  // namespace
}  // namespace tac::testing
