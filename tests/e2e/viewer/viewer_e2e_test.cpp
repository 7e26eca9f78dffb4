// tacshowr run as the BBS runs it at logon: the console on a pty, the caller on COM1.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "board/network_message.h"
#include "board/operations.h"
#include "records/config_record.h"
#include "records/status_record.h"
#include "tests/e2e/harness/e2e_session.h"
#include "tests/support/board_files.h"
#include "tests/support/temp_dir.h"

namespace tac {
namespace {

using namespace std::chrono_literals;
using testing::ReadFileBytes;
using testing::WriteFileBytes;

const std::string kPrompt = "Press any key to continue...";
const std::string kClosing = "This message was sent by TACBOARD for GAVELIN BBS!";
const std::string kFirst = "You are the first to see this message!";

void WriteConfig(int16_t showLimit, char useDefault, char localDisplay = 'Y',
                 int16_t maxLines = 0) {
  ConfigRecord r;
  r.ShowLimit = showLimit;
  r.MaxLines = maxLines;
  r.ComPort = 1;
  r.UseDefault = useDefault;
  r.LocalDisplay = localDisplay;
  testing::WriteConfigFile("gvtacbrd.cfg", r);
}

void WriteMessage(const std::string& author, uint8_t nameShown) {
  StatusRecord r;
  r.Author = author + std::string(30 - author.size(), ' ');
  r.NameShown = nameShown;
  r.MsgPresent = 1;
  r.LineCount = 2;
  testing::WriteStatusFile("gvtacbrd.dat", r);
  WriteFileBytes("gvtacbrd.txt", "Meeting on Friday\r\nBring snacks\r\n");
}

StatusRecord ReadStatus() {
  std::string bytes = ReadFileBytes("gvtacbrd.dat");
  return DecodeStatus(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

e2e::E2eOptions ViewerOptions(const testing::TempDir& dir) {
  e2e::E2eOptions options;
  options.program = "tacshowr";
  options.work_dir = dir.path();
  options.caller = true;
  return options;
}

// One whole logon: the caller reads the screen, presses a key, and the viewer ends.
struct Logon {
  bool exitedWith0 = false;
  std::string remote;  // the caller's screen at the prompt
  std::string local;   // the local screen at the prompt
  std::string remoteRaw;
  std::string localAfter;
  std::string dump;
};

Logon RunLogon(const testing::TempDir& dir) {
  e2e::E2eSession s(ViewerOptions(dir));
  Logon logon;
  const bool prompted = s.WaitForRemote(kPrompt) && s.WaitForLocal(kPrompt);
  logon.remote = s.RemoteScreen().Text();
  logon.local = s.LocalScreen().Text();
  if (prompted) {
    s.TypeRemote("x");
    s.WaitForRemote(kClosing);
  }
  logon.exitedWith0 = e2e::ExitedWith(s.WaitExit(), 0);
  logon.remoteRaw = s.RemoteRaw();
  logon.localAfter = s.LocalScreen().Text();
  logon.dump = s.Dump();
  return logon;
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(TacshowrE2e, MessageShownAtTwoLogonsThenTheDefaultThenTheBuiltInText) {
  testing::TempDir dir;
  WriteConfig(1, 'Y');
  WriteMessage("Ann Example", 1);
  WriteFileBytes("callers.tmp", "Ann Example\r\nANSI\r\n");

  const Logon first = RunLogon(dir);
  EXPECT_TRUE(first.exitedWith0) << first.dump;
  for (const std::string* screen : {&first.remote, &first.local}) {
    EXPECT_TRUE(Has(*screen, "Tacboard for Gavelin BBS!]---")) << *screen;
    EXPECT_TRUE(Has(*screen, "This message was sent by: Ann Example")) << *screen;
    EXPECT_TRUE(Has(*screen, "Meeting on Friday\nBring snacks")) << *screen;
    EXPECT_TRUE(Has(*screen, kFirst)) << *screen;
  }
  EXPECT_TRUE(Has(first.remoteRaw, "\x1b[14;13f" + kClosing)) << first.dump;
  // The caller's terminal is left in colour 11 for the BBS.
  EXPECT_EQ(first.remoteRaw.substr(first.remoteRaw.size() - 12), "\x1b[1;36;40m\r\n");
  EXPECT_EQ(ReadStatus().TimesShown, 1);
  EXPECT_EQ(ReadStatus().Expired, 0);

  const Logon second = RunLogon(dir);
  EXPECT_TRUE(second.exitedWith0) << second.dump;
  EXPECT_TRUE(Has(second.remote, "Bring snacks")) << second.dump;
  EXPECT_FALSE(Has(second.remote, kFirst)) << second.dump;
  EXPECT_EQ(ReadStatus().TimesShown, 2);
  EXPECT_EQ(ReadStatus().Expired, 1);

  // CP437 art with LF-only lines.
  WriteFileBytes("gvtacbrd.dft", "\xC9\xCD\xCD\xBB\n\xBA Welcome \xBA\n\xC8\xCD\xCD\xBC\n");
  const Logon third = RunLogon(dir);
  EXPECT_TRUE(third.exitedWith0) << third.dump;
  EXPECT_FALSE(Has(third.remote, "Bring snacks")) << third.dump;
  EXPECT_TRUE(Has(third.local, "\u2551 Welcome \u2551")) << third.dump;
  EXPECT_TRUE(Has(third.remoteRaw, "\r\n\xBA Welcome \xBA\r\n")) << third.dump;
  EXPECT_EQ(ReadStatus().TimesShown, 2);

  WriteFileBytes("gvtacbrd.dft", "");
  const Logon fourth = RunLogon(dir);
  EXPECT_TRUE(fourth.exitedWith0) << fourth.dump;
  EXPECT_TRUE(Has(fourth.remote,
                  "This message was sent by me:\nSorry, no messages... why don't you leave one?"))
      << fourth.dump;
  EXPECT_FALSE(testing::ListDirectory(dir.path()).empty());
  for (const std::string& name : testing::ListDirectory(dir.path())) {
    EXPECT_NE(name, "gvtacbrd.dft");
  }
}

// A BBS leaves the caller's cursor wherever its logon text ended; every clear the viewer
// sends takes it home, so the screen starts on row 1 of a VT100-style terminal.
// A sysop's terminal whose locale is not UTF-8 gets ASCII alone: the art's frame drawn
// with + - |, while the caller still gets the CP437 bytes.
TEST(TacshowrE2e, ALocaleWithoutUtf8GetsTheBoxLinesInAscii) {
  testing::TempDir dir;
  WriteConfig(1, 'Y');
  WriteFileBytes("callers.tmp", "ANSI\r\n");
  WriteFileBytes("gvtacbrd.dft", "\xC9\xCD\xCD\xBB\n\xBA caf\x82 \xBA\n\xC8\xCD\xCD\xBC\n");
  for (const char* locale : {"C", "POSIX", "en_US.ISO-8859-1"}) {
    SCOPED_TRACE(locale);
    e2e::E2eOptions options = ViewerOptions(dir);
    options.env = {std::string("LC_ALL=") + locale};
    e2e::E2eSession s(options);
    ASSERT_TRUE(s.WaitForLocal(kPrompt)) << s.Dump();
    EXPECT_TRUE(s.LocalScreen().Contains("+--+")) << s.Dump();
    EXPECT_TRUE(s.LocalScreen().Contains("| caf? |")) << s.Dump();
    const std::string local = s.LocalRaw();
    EXPECT_EQ(std::count_if(local.begin(), local.end(),
                            [](char c) { return static_cast<unsigned char>(c) >= 0x80; }),
              0)
        << e2e::Printable(local);
    EXPECT_TRUE(Has(s.RemoteRaw(), "\r\n\xBA caf\x82 \xBA\r\n")) << s.Dump();
    s.TypeRemote("x");
    EXPECT_TRUE(e2e::ExitedWith(s.WaitExit(), 0)) << s.Dump();
  }
}

// The sysop's terminal changes size while the viewer waits: grown to 80 x 25 the picture
// appears, grown further it is drawn again whole, and shrunk below 80 x 25 the size line
// takes its place.
TEST(TacshowrE2e, ATerminalThatChangesSizeIsDrawnAgain) {
  testing::TempDir dir;
  WriteConfig(1, 'Y');
  WriteFileBytes("callers.tmp", "ANSI\r\n");
  WriteMessage("Ann Lee", 1);
  e2e::E2eOptions options = ViewerOptions(dir);
  options.console_rows = 20;
  options.console_cols = 60;
  e2e::E2eSession s(options);
  ASSERT_TRUE(s.WaitForRemote(kPrompt)) << s.Dump();
  ASSERT_TRUE(s.WaitForLocal("Tacboard needs a terminal of 80 x 25; this one is 60 x 20."))
      << s.Dump();
  EXPECT_FALSE(s.LocalScreen().Contains("Meeting on Friday")) << s.Dump();

  s.ResizeConsole(25, 80);
  ASSERT_TRUE(s.WaitForLocal("Meeting on Friday")) << s.Dump();
  EXPECT_TRUE(s.LocalScreen().Contains(kPrompt)) << s.Dump();
  EXPECT_TRUE(s.LocalScreen().Contains("Tacboard for Gavelin BBS!]---")) << s.Dump();

  const size_t drawn = s.LocalRaw().size();
  s.ResizeConsole(30, 100);
  EXPECT_TRUE(s.WaitUntil([&] {
    const std::string raw = s.LocalRaw();
    return raw.find("Meeting on Friday", drawn) != std::string::npos &&
           raw.find(kPrompt, drawn) != std::string::npos;
  })) << s.Dump();

  s.ResizeConsole(24, 80);
  ASSERT_TRUE(s.WaitForLocal("this one is 80 x 24.")) << s.Dump();
  EXPECT_FALSE(s.LocalScreen().Contains("Meeting on Friday")) << s.Dump();
  s.TypeRemote("x");
  EXPECT_TRUE(e2e::ExitedWith(s.WaitExit(), 0)) << s.Dump();
}

TEST(TacshowrE2e, EveryClearSendsTheCursorHome) {
  testing::TempDir dir;
  WriteConfig(3, 'N');
  WriteMessage("Ann Example", 1);
  WriteFileBytes("callers.tmp", "Ann Example\r\nANSI\r\n");
  const Logon logon = RunLogon(dir);
  ASSERT_TRUE(logon.exitedWith0) << logon.dump;

  size_t clears = 0;
  for (size_t at = logon.remoteRaw.find("\x1b[2J"); at != std::string::npos;
       at = logon.remoteRaw.find("\x1b[2J", at + 1)) {
    ++clears;
    EXPECT_EQ(logon.remoteRaw.substr(at, 7), "\x1b[2J\x1b[H") << e2e::Printable(logon.remoteRaw);
  }
  EXPECT_EQ(clears, 2u);

  // The caller's terminal as the BBS left it: text down to row 11, the cursor on row 12.
  e2e::VtScreen caller;
  for (int row = 1; row <= 11; ++row) caller.Feed("BBS logon line " + std::to_string(row) + "\r\n");
  ASSERT_EQ(caller.CursorRow(), 12);
  const size_t prompt = logon.remoteRaw.find(kPrompt);
  ASSERT_NE(prompt, std::string::npos);
  caller.Feed(logon.remoteRaw.substr(0, prompt + kPrompt.size()));
  EXPECT_EQ(caller.RowText(1), "Tacboard for Gavelin BBS!]---------------------") << caller.Text();
  EXPECT_EQ(caller.RowText(2), "This message was sent by: Ann Example") << caller.Text();
  EXPECT_EQ(caller.FindRow("BBS logon line"), 0) << caller.Text();
}

TEST(TacshowrE2e, SecretPostShowsQuestionMarksAndNoFirstViewerNote) {
  testing::TempDir dir;
  WriteConfig(5, 'N');
  WriteMessage("Ann Example", 0);
  WriteFileBytes("callers.tmp", "ANSI\r\n");
  const Logon logon = RunLogon(dir);
  EXPECT_TRUE(logon.exitedWith0) << logon.dump;
  EXPECT_TRUE(Has(logon.remote, "This message was sent by: ??????????")) << logon.dump;
  EXPECT_FALSE(Has(logon.remote, "Ann")) << logon.dump;
  EXPECT_FALSE(Has(logon.remote, "first to see")) << logon.dump;
  EXPECT_EQ(ReadStatus().FirstSeen, 0);
  EXPECT_EQ(ReadStatus().TimesShown, 1);
}

TEST(TacshowrE2e, WithoutAnsiTheCallerGetsThreeLineEnds) {
  testing::TempDir dir;
  WriteConfig(1, 'N');
  WriteMessage("Ann Example", 1);
  WriteFileBytes("callers.tmp", "Ann Example\r\nansi\r\n");
  const Logon logon = RunLogon(dir);
  EXPECT_TRUE(logon.exitedWith0) << logon.dump;
  const std::string& raw = logon.remoteRaw;
  EXPECT_EQ(raw.find('\x1b'), std::string::npos) << logon.dump;
  EXPECT_EQ(raw.rfind("\r\n\r\n\r\nTacboard for Gavelin BBS!", 0), 0u) << logon.dump;
  EXPECT_TRUE(Has(raw, "\r\n" + kPrompt + "\r\n\r\n\r\n" + kClosing + "\r\n")) << logon.dump;
}

// Under a file-size limit, with SIGXFSZ as the system leaves it, the count cannot be
// written: the viewer ends quietly as after any failure, gvtacbrd.dat stays as it was, and
// the line and the terminal are handed back.
TEST(TacshowrE2e, AFileSizeLimitEndsQuietlyHandingEverythingBack) {
  testing::TempDir dir;
  WriteConfig(5, 'N');
  WriteMessage("Ann Example", 1);
  WriteFileBytes("callers.tmp", "ANSI\r\n");
  const std::string before = ReadFileBytes("gvtacbrd.dat");
  e2e::E2eOptions options = ViewerOptions(dir);
  options.program = "/usr/bin/prlimit";
  options.args = {"--fsize=16", e2e::ProgramPath("tacshowr")};
  e2e::E2eSession s(options);
  EXPECT_TRUE(e2e::ExitedWith(s.WaitExit(), 1)) << s.Dump();
  EXPECT_TRUE(Has(s.RemoteRaw(), "Bring snacks")) << s.Dump();
  EXPECT_FALSE(Has(s.RemoteRaw(), kPrompt)) << s.Dump();
  EXPECT_EQ(ReadFileBytes("gvtacbrd.dat"), before);
  const auto line = s.CallerTermios();
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(line->c_lflag, s.CallerTermiosAtStart().c_lflag);
  EXPECT_EQ(line->c_cflag, s.CallerTermiosAtStart().c_cflag);
  const auto console = s.ConsoleTermios();
  ASSERT_TRUE(console.has_value());
  EXPECT_EQ(console->c_lflag, s.ConsoleTermiosAtStart().c_lflag);
}

TEST(TacshowrE2e, TheSysopsTerminalIsLeftAsItWas) {
  // With local display the viewer draws on a screen of its own and leaves it; without,
  // it sends the sysop's terminal nothing at all.
  for (char localDisplay : {'Y', 'N'}) {
    SCOPED_TRACE(localDisplay);
    testing::TempDir dir;
    WriteConfig(1, 'Y', localDisplay);
    WriteMessage("Ann Example", 1);
    WriteFileBytes("callers.tmp", "ANSI\r\n");
    e2e::E2eSession s(ViewerOptions(dir));
    ASSERT_TRUE(s.WaitForRemote(kPrompt)) << s.Dump();
    if (localDisplay == 'Y') {
      ASSERT_TRUE(s.WaitForLocal(kPrompt)) << s.Dump();
    }
    s.TypeRemote("x");
    EXPECT_TRUE(e2e::ExitedWith(s.WaitExit(), 0)) << s.Dump();
    EXPECT_EQ(s.LocalScreen().Text().find_first_not_of("\n "), std::string::npos) << s.Dump();
    if (localDisplay == 'N') {
      EXPECT_EQ(s.LocalRaw(), "") << s.Dump();
    }
  }
}

// The caller is left at the prompt; something other than a key must end the viewer.
void ExpectEndWithoutClosingLine(e2e::E2eSession& s) {
  const auto status = s.WaitExit(20s);
  EXPECT_TRUE(e2e::ExitedWith(status, 0)) << s.Dump();
  EXPECT_FALSE(Has(s.LocalRaw(), kClosing)) << s.Dump();
  EXPECT_TRUE(Has(s.LocalRaw(), kPrompt)) << s.Dump();
  EXPECT_FALSE(Has(s.RemoteRaw(), kClosing)) << s.Dump();
  EXPECT_EQ(ReadStatus().TimesShown, 1);
}

TEST(TacshowrE2e, DroppedCarrierEndsTheWait) {
  testing::TempDir dir;
  WriteConfig(1, 'N');
  WriteMessage("Ann Example", 1);
  WriteFileBytes("callers.tmp", "ANSI\r\n");
  e2e::E2eSession s(ViewerOptions(dir));
  ASSERT_TRUE(s.WaitForRemote(kPrompt)) << s.Dump();
  s.HangUp();
  ExpectEndWithoutClosingLine(s);
}

// The Esc key alone is a key too: no further byte comes to wake the wait, the key is
// complete once the time for a longer sequence has passed.
TEST(TacshowrE2e, LocalEscEndsTheWait) {
  testing::TempDir dir;
  WriteConfig(1, 'Y');
  WriteMessage("Ann Example", 1);
  WriteFileBytes("callers.tmp", "ANSI\r\n");
  e2e::E2eSession s(ViewerOptions(dir));
  ASSERT_TRUE(s.WaitForRemote(kPrompt) && s.WaitForLocal(kPrompt)) << s.Dump();
  ASSERT_TRUE(s.TypeLocal("\x1b"));
  EXPECT_TRUE(s.WaitForRemote(kClosing, 5s)) << s.Dump();
  EXPECT_TRUE(e2e::ExitedWith(s.WaitExit(), 0)) << s.Dump();
}

TEST(TacshowrE2e, TwoMinuteLimitEndsTheWait) {
  if (!e2e::FaketimeAvailable()) GTEST_SKIP() << "faketime is not installed";
  testing::TempDir dir;
  WriteConfig(1, 'N');
  WriteMessage("Ann Example", 1);
  WriteFileBytes("callers.tmp", "ANSI\r\n");
  e2e::E2eOptions options = ViewerOptions(dir);
  options.faketime = true;  // two to three minutes pass in two to three seconds
  e2e::E2eSession s(options);
  ASSERT_TRUE(s.WaitForRemote(kPrompt)) << s.Dump();
  ExpectEndWithoutClosingLine(s);
}

// A message from another BBS names it on the row below the author, which a message of
// this BBS leaves blank: the rest of the screen is the same, row for row.
TEST(TacshowrE2e, AMessageFromAnotherBbsNamesItBelowTheAuthor) {
  const std::time_t now = std::time(nullptr);
  const std::vector<std::string> lines = {"Meeting on Friday", "Bring snacks"};
  struct Case {
    const char* name;
    bool network;
    bool nameShown;
    const char* bbsName;
    std::string row3;
    std::string row4;
  };
  const Case cases[] = {
      {"this BBS's own", false, true, "", "This message was sent by: Ann Example", ""},
      {"from another BBS", true, true, "Far Away BBS", "This message was sent by: Ann Example",
       "It came from another BBS: Far Away BBS"},
      {"anonymous, from a BBS that gave no name", true, false, "",
       "This message was sent by: ??????????", "It came from another BBS: 21:1/102.7"},
      {"from a BBS of a long name, cut before the last column", true, true,
       "The Very Long Named Bulletin Board System Of The Far North",
       "This message was sent by: Ann Example",
       "It came from another BBS: The Very Long Named Bulletin Board System Of The Far"},
  };
  std::string localScreen;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    WriteConfig(5, 'Y', 'Y', 4);
    WriteMessage("Ann Example", 1);
    WriteFileBytes("callers.tmp", "ANSI\r\n");
    if (c.network) {
      board::NetworkMessage message;
      message.key = {now, *ftn::ParseFtnAddress("21:1/102.7"), 1};
      message.bbsName = c.bbsName;
      message.author = c.nameShown ? "Ann Example" : "";
      message.nameShown = c.nameShown;
      message.lines = lines;
      ASSERT_EQ(board::TakeInNetworkMessage(message, {21, 1, 101, 9}, now).outcome,
                board::TakeInOutcome::kStands);
    } else {
      board::SavePublic(ReadStatus(), "Ann Example", true, lines);
    }
    const Logon logon = RunLogon(dir);
    EXPECT_TRUE(logon.exitedWith0) << logon.dump;
    for (const std::string* screen : {&logon.remote, &logon.local}) {
      EXPECT_TRUE(
          Has(*screen, "---\n" + c.row3 + "\n" + c.row4 + "\nMeeting on Friday\nBring snacks\n"))
          << *screen;
    }
    if (!c.network) {
      localScreen = logon.remote;
      // Byte for byte the screen of a board that keeps no history.
      testing::TempDir plain;
      WriteConfig(5, 'Y', 'Y', 4);
      WriteMessage("Ann Example", 1);
      WriteFileBytes("callers.tmp", "ANSI\r\n");
      const Logon before = RunLogon(plain);
      EXPECT_EQ(logon.remoteRaw, before.remoteRaw);
    } else {
      // The name in the author's colour, its words in the heading's.
      EXPECT_TRUE(Has(logon.remoteRaw, "\x1b[0;36;40m\r\nIt came from another BBS: \x1b[1;34;40m"))
          << logon.dump;
      std::string expected = localScreen;
      expected.replace(expected.find(c.row3 + "\n\n") + c.row3.size() + 1, 0, c.row4);
      if (c.nameShown) {
        EXPECT_EQ(logon.remote, expected);
      }
    }
  }
}

}  // namespace
}  // namespace tac
