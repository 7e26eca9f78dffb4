// gvtacbrd run as the BBS (or the sysop by hand) runs it: the console on a pty, the
// caller on a second pty linked as COM1.
#include <gtest/gtest.h>
#include <termios.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "board/network_message.h"
#include "board/operations.h"
#include "records/byte_fields.h"
#include "records/config_record.h"
#include "records/status_record.h"
#include "tests/e2e/harness/e2e_session.h"
#include "tests/support/board_files.h"
#include "tests/support/temp_dir.h"

namespace tac {
namespace {

using namespace std::chrono_literals;
using testing::WriteFileBytes;

const std::string kClosing = "Returning you to Night Owl BBS";
const std::string kTitle = "Tacboard for Gavelin BBS! ]------ 1.5 ------------";
const std::string kPublic = "Message will be saved for the public";
const std::string kTelegram = "Message will be saved as a telegram";
const std::string kIdleWarning = "You have 1 minute to press a key";

struct Setup {
  int16_t idleMinutes = 3;
  bool message = true;
  bool messageText = true;
};

void WriteSetup(const Setup& setup = {}) {
  ConfigRecord c = testing::SampleConfig();
  c.IdleMinutes = setup.idleMinutes;
  testing::WriteConfigFile("gvtacbrd.cfg", c);

  StatusRecord s;
  s.Author = FixedText("ANN LEE", 30);
  s.NameShown = 1;
  s.MsgPresent = setup.message ? 1 : 0;
  s.LineCount = setup.message ? 2 : 0;
  testing::WriteStatusFile("gvtacbrd.dat", s);
  if (setup.messageText)
    WriteFileBytes("gvtacbrd.txt", "Welcome to the board!\r\nSecond line.\r\n");

  std::filesystem::create_directories("work");
  std::string index;
  for (std::string name : {"MARY JONES", "JOHN SMITH"}) {
    index += static_cast<char>(name.size());
    index += FixedText(name, 30);
  }
  WriteFileBytes("work/gvusers.ptr", index);
}

void WriteDoorInfo(int level, const std::string& minutes, const std::string& ansi) {
  std::vector<std::string> lines(21, "x");
  lines[1] = "JOHN SMITH";
  lines[4] = "2400";
  lines[5] = "1";
  lines[6] = minutes;
  lines[9] = ansi;
  lines[10] = std::to_string(level);
  lines[20] = "FALSE";
  std::string bytes;
  for (const auto& line : lines) bytes += line + "\r\n";
  WriteFileBytes("gvmain.dat", bytes);
}

e2e::E2eOptions DoorOptions(const testing::TempDir& dir, bool caller,
                            std::vector<std::string> args = {"gvmain.dat"}) {
  e2e::E2eOptions options;
  options.program = "gvtacbrd";
  options.work_dir = dir.path();
  options.caller = caller;
  options.args = std::move(args);
  return options;
}

// The text of a row from a column on.
std::string At(const e2e::VtScreen& screen, int row, int col) {
  std::string text = screen.RowText(row);
  return static_cast<size_t>(col - 1) < text.size() ? text.substr(static_cast<size_t>(col - 1))
                                                    : std::string();
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) ++n;
  return n;
}

bool SameTermios(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && cfgetispeed(&a) == cfgetispeed(&b) &&
         cfgetospeed(&a) == cfgetospeed(&b);
}

// The menu drops what the caller typed while the door was busy, so a key typed just as a
// screen is finished may be lost: type it again until it shows its effect.
bool PressUntil(e2e::E2eSession& s, const std::string& key, const std::function<bool()>& done) {
  // Generous rounds: a loaded machine can take a while to redraw.
  for (int attempt = 0; attempt < 20; ++attempt) {
    s.TypeRemote(key);
    if (s.WaitUntil(done, 1000ms)) return true;
  }
  return false;
}

// The main screen as both sides show it.
void ExpectMainScreen(const e2e::VtScreen& screen, const std::string& minutes,
                      const std::string& dump) {
  EXPECT_EQ(At(screen, 2, 1).substr(0, kTitle.size()), kTitle) << dump;
  EXPECT_EQ(At(screen, 3, 5), "Previous Message:") << dump;
  EXPECT_EQ(screen.RowText(4), "Welcome to the board!") << dump;
  EXPECT_EQ(At(screen, 13, 20), "E]  Enter a message") << dump;
  EXPECT_EQ(At(screen, 14, 20), "R]  Review message") << dump;
  EXPECT_EQ(At(screen, 15, 20), "S]  Save message") << dump;
  EXPECT_EQ(At(screen, 16, 20), "Q]  Abort and quit back to BBS") << dump;
  EXPECT_EQ(At(screen, 19, 17), kPublic) << dump;
  EXPECT_EQ(At(screen, 2, 69), "TL:" + minutes) << dump;
  // The title's colours: "Tac" blue, "board" green, the rest red, the credit cyan on blue.
  EXPECT_EQ(e2e::PcForeground(screen.Cell(2, 1)), 1) << dump;
  EXPECT_EQ(e2e::PcForeground(screen.Cell(2, 4)), 2) << dump;
  EXPECT_EQ(e2e::PcForeground(screen.Cell(2, 10)), 4) << dump;
  EXPECT_EQ(e2e::PcBackground(screen.Cell(2, 53)), 1) << dump;
  EXPECT_EQ(e2e::PcForeground(screen.Cell(19, 17)), 14) << dump;
}

TEST(GvtacbrdE2e, HandStartRefusesAnUnknownName) {
  testing::TempDir dir;
  WriteSetup();
  e2e::E2eSession s(DoorOptions(dir, false, {}));
  ASSERT_TRUE(s.WaitForLocal("What is your name?")) << s.Dump();
  s.TypeLocal("nobody\r");
  EXPECT_TRUE(s.WaitForLocal("You must be a valid user on the BBS...")) << s.Dump();
  EXPECT_TRUE(e2e::ExitedWith(s.WaitExit(), 1)) << s.Dump();
  EXPECT_FALSE(s.LocalScreen().Contains("Previous Message:")) << s.Dump();
}

TEST(GvtacbrdE2e, HandStartWithAKnownNameInOtherCase) {
  testing::TempDir dir;
  WriteSetup();
  e2e::E2eSession s(DoorOptions(dir, false, {}));
  ASSERT_TRUE(s.WaitForLocal("What is your name?")) << s.Dump();
  s.TypeLocal("John Smith\r");
  ASSERT_TRUE(s.WaitForLocal(kPublic)) << s.Dump();
  ASSERT_TRUE(s.WaitForLocal("TL:60")) << s.Dump();
  ExpectMainScreen(s.LocalScreen(), "60", s.Dump());
  // A hand start is the sysop: the author line shows.
  EXPECT_EQ(s.LocalScreen().RowText(20), "Sysop info: Message author is ANN LEE") << s.Dump();
  s.TypeLocal("q");
  EXPECT_TRUE(s.WaitForLocal(kClosing)) << s.Dump();
  EXPECT_TRUE(s.LocalScreen().Contains("Thanks for using Tacboard for Gavelin")) << s.Dump();
  EXPECT_TRUE(e2e::ExitedWith(s.WaitExit(), 0)) << s.Dump();
  auto now = s.ConsoleTermios();
  ASSERT_TRUE(now.has_value());
  EXPECT_TRUE(SameTermios(*now, s.ConsoleTermiosAtStart()));
}

TEST(GvtacbrdE2e, RemoteAnsiCallerSeesTheMainScreen) {
  testing::TempDir dir;
  WriteSetup();
  WriteDoorInfo(50, "30", "TRUE");
  e2e::E2eSession s(DoorOptions(dir, true));
  ASSERT_TRUE(s.WaitForRemote(kPublic) && s.WaitForRemote("TL:30")) << s.Dump();
  ASSERT_TRUE(s.WaitForLocal("TL:30")) << s.Dump();
  ExpectMainScreen(s.RemoteScreen(), "30", s.Dump());
  ExpectMainScreen(s.LocalScreen(), "30", s.Dump());
  EXPECT_TRUE(s.RemoteScreen().Contains("T]  Toggle as message or telegram")) << s.Dump();
  // Level 50 is not the sysop: the author line is the local screen's only.
  EXPECT_FALSE(Has(s.RemoteRaw(), "Message author")) << s.Dump();
  EXPECT_EQ(s.LocalScreen().RowText(20), "Sysop info: Message author is ANN LEE") << s.Dump();

  auto notice = [&](const std::string& text) {
    return [&s, text] {
      return At(s.RemoteScreen(), 19, 17).rfind(text, 0) == 0 &&
             At(s.LocalScreen(), 19, 17).rfind(text, 0) == 0;
    };
  };
  EXPECT_TRUE(PressUntil(s, "t", notice(kTelegram))) << s.Dump();
  EXPECT_TRUE(PressUntil(s, "T", notice(kPublic))) << s.Dump();

  const int remoteBells = s.RemoteScreen().BellCount();
  const int localBells = s.LocalScreen().BellCount();
  EXPECT_TRUE(PressUntil(s, "\r", [&] {
    return s.RemoteScreen().BellCount() > remoteBells && s.LocalScreen().BellCount() > localBells;
  })) << s.Dump();
  // Nothing else changed.
  EXPECT_EQ(At(s.RemoteScreen(), 19, 17).substr(0, kPublic.size()), kPublic) << s.Dump();

  EXPECT_TRUE(PressUntil(s, "Q", [&] { return s.RemoteScreen().Contains(kClosing); })) << s.Dump();
  EXPECT_TRUE(s.WaitForLocal(kClosing)) << s.Dump();
  EXPECT_TRUE(e2e::ExitedWith(s.WaitExit(), 0)) << s.Dump();
  auto line = s.CallerTermios();
  ASSERT_TRUE(line.has_value());
  EXPECT_TRUE(SameTermios(*line, s.CallerTermiosAtStart()));
}

TEST(GvtacbrdE2e, AuthorLineReachesOnlyTheSysop) {
  for (int level : {100, 101}) {
    testing::TempDir dir;
    WriteSetup();
    WriteDoorInfo(level, "30", "TRUE");
    e2e::E2eSession s(DoorOptions(dir, true));
    ASSERT_TRUE(s.WaitForRemote("TL:30")) << s.Dump();
    EXPECT_EQ(s.RemoteScreen().RowText(20) == "Sysop info: Message author is ANN LEE", level == 100)
        << level << s.Dump();
    EXPECT_TRUE(PressUntil(s, "q", [&] { return s.RemoteScreen().Contains(kClosing); }))
        << s.Dump();
    EXPECT_TRUE(e2e::ExitedWith(s.WaitExit(), 0)) << s.Dump();
  }
}

TEST(GvtacbrdE2e, CallerWithoutAnsiGetsPlainText) {
  testing::TempDir dir;
  WriteSetup();
  WriteDoorInfo(50, "30", "FALSE");
  e2e::E2eSession s(DoorOptions(dir, true));
  ASSERT_TRUE(s.WaitForRemote("Any other key will quit Tacboard.")) << s.Dump();
  EXPECT_TRUE(s.RemoteScreen().Contains("This program runs best with the use of ansi."));
  EXPECT_TRUE(s.RemoteScreen().Contains("Press <A> to use ANSI or <C> to continue without ANSI."));
  s.TypeRemote("c");
  ASSERT_TRUE(s.WaitForRemote(kPublic)) << s.Dump();
  ASSERT_TRUE(s.WaitUntil([&] { return Count(s.RemoteScreen().Text(), "Time Left:30") == 2; }))
      << s.Dump();
  EXPECT_TRUE(s.RemoteScreen().Contains("Previous Message:")) << s.Dump();
  EXPECT_TRUE(s.RemoteScreen().Contains(kPublic)) << s.Dump();
  EXPECT_TRUE(PressUntil(s, "q", [&] { return s.RemoteScreen().Contains(kClosing); })) << s.Dump();
  EXPECT_TRUE(e2e::ExitedWith(s.WaitExit(), 0)) << s.Dump();
  EXPECT_FALSE(Has(s.RemoteRaw(), "\x1b")) << s.Dump();
  // The local screen keeps its short form at row 2.
  EXPECT_TRUE(Has(s.LocalRaw(), "TL:30")) << s.Dump();
}

TEST(GvtacbrdE2e, RefusingTheAnsiQuestionEnds) {
  testing::TempDir dir;
  WriteSetup();
  WriteDoorInfo(50, "30", "FALSE");
  e2e::E2eSession s(DoorOptions(dir, true));
  ASSERT_TRUE(s.WaitForRemote("Any other key will quit Tacboard.")) << s.Dump();
  s.TypeRemote("x");
  EXPECT_TRUE(s.WaitForRemote(kClosing)) << s.Dump();
  EXPECT_TRUE(e2e::ExitedWith(s.WaitExit(), 0)) << s.Dump();
  EXPECT_FALSE(Has(s.RemoteRaw(), "Previous Message:")) << s.Dump();
}

TEST(GvtacbrdE2e, IdleCallerIsWarnedThenSentBack) {
  if (!e2e::FaketimeAvailable()) GTEST_SKIP() << "faketime is not installed";
  testing::TempDir dir;
  WriteSetup({.idleMinutes = 3});
  WriteDoorInfo(50, "30", "TRUE");
  e2e::E2eOptions options = DoorOptions(dir, true);
  options.faketime = true;
  e2e::E2eSession s(options);
  ASSERT_TRUE(s.WaitForRemote(kIdleWarning, 15s)) << s.Dump();
  ASSERT_TRUE(s.WaitForRemote(kClosing, 15s)) << s.Dump();
  EXPECT_TRUE(e2e::ExitedWith(s.WaitExit(), 0)) << s.Dump();
  // The time display is drawn with the screen and at every minute change: the warning
  // comes after the second change, the closing screen after the third.
  const std::string raw = s.RemoteRaw();
  const std::string beforeWarning = raw.substr(0, raw.find(kIdleWarning));
  const std::string beforeClosing = raw.substr(0, raw.find(kClosing));
  EXPECT_EQ(Count(beforeWarning, "TL:"), 3u) << s.Dump();
  EXPECT_EQ(Count(beforeClosing, "TL:"), 4u) << s.Dump();
}

TEST(GvtacbrdE2e, LastMinuteEndsWithTheClosingScreen) {
  if (!e2e::FaketimeAvailable()) GTEST_SKIP() << "faketime is not installed";
  testing::TempDir dir;
  WriteSetup({.idleMinutes = 9});
  WriteDoorInfo(50, "1", "TRUE");
  e2e::E2eOptions options = DoorOptions(dir, true);
  options.faketime = true;
  e2e::E2eSession s(options);
  ASSERT_TRUE(s.WaitForRemote("TL:1")) << s.Dump();
  ASSERT_TRUE(s.WaitForRemote(kClosing, 15s)) << s.Dump();
  EXPECT_TRUE(Has(s.RemoteRaw(), "TL:0")) << s.Dump();
  EXPECT_TRUE(e2e::ExitedWith(s.WaitExit(), 0)) << s.Dump();
}

TEST(GvtacbrdE2e, DroppedCarrierEndsWithoutClosingScreen) {
  testing::TempDir dir;
  WriteSetup();
  WriteDoorInfo(50, "30", "TRUE");
  e2e::E2eSession s(DoorOptions(dir, true));
  ASSERT_TRUE(s.WaitForLocal("TL:30")) << s.Dump();
  const auto start = std::chrono::steady_clock::now();
  s.HangUp();
  EXPECT_TRUE(e2e::ExitedWith(s.WaitExit(), 0)) << s.Dump();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
  EXPECT_FALSE(s.LocalScreen().Contains(kClosing)) << s.Dump();
  auto console = s.ConsoleTermios();
  ASSERT_TRUE(console.has_value());
  EXPECT_TRUE(SameTermios(*console, s.ConsoleTermiosAtStart()));
}

TEST(GvtacbrdE2e, HangUpSignalEndsLikeADroppedLineAndRestoresTheLine) {
  testing::TempDir dir;
  WriteSetup();
  WriteDoorInfo(50, "30", "TRUE");
  e2e::E2eSession s(DoorOptions(dir, true));
  ASSERT_TRUE(s.WaitForRemote("TL:30")) << s.Dump();
  s.Kill(SIGHUP);
  EXPECT_TRUE(e2e::ExitedWith(s.WaitExit(), 0)) << s.Dump();
  EXPECT_FALSE(s.RemoteScreen().Contains(kClosing)) << s.Dump();
  auto line = s.CallerTermios();
  ASSERT_TRUE(line.has_value());
  EXPECT_TRUE(SameTermios(*line, s.CallerTermiosAtStart()));
}

TEST(GvtacbrdE2e, LocalF12EndsAtOnce) {
  testing::TempDir dir;
  WriteSetup();
  WriteDoorInfo(50, "30", "TRUE");
  e2e::E2eSession s(DoorOptions(dir, true));
  ASSERT_TRUE(s.WaitForLocal("TL:30")) << s.Dump();
  s.TypeLocal("\x1b[24~");
  EXPECT_TRUE(e2e::ExitedWith(s.WaitExit(2s), 0)) << s.Dump();
  EXPECT_FALSE(s.RemoteScreen().Contains(kClosing)) << s.Dump();
}

TEST(GvtacbrdE2e, EmptyDirectoryGetsTheSetUpMessage) {
  testing::TempDir dir;
  e2e::E2eSession s(DoorOptions(dir, false));
  EXPECT_TRUE(
      s.WaitForLocal("You must run GVTACSET.EXE before running GVTACBRD.EXE or TACSHOWR.EXE"))
      << s.Dump();
  EXPECT_TRUE(e2e::ExitedWith(s.WaitExit(), 1)) << s.Dump();
  EXPECT_TRUE(testing::ListDirectory(dir.path()).empty());
}

TEST(GvtacbrdE2e, MissingDoorInformationFile) {
  testing::TempDir dir;
  WriteSetup();
  e2e::E2eSession s(DoorOptions(dir, true, {"gvmain.dat", "extra"}));
  EXPECT_TRUE(s.WaitForLocal("Example: GVTACBRD GVMAIN.DAT")) << s.Dump();
  EXPECT_TRUE(s.LocalScreen().Contains(
      "Cannot find or open GVDOORS.DAT,GVFILE.DAT,GVMAIN.DAT,or GVMSG.DAT"));
  EXPECT_TRUE(e2e::ExitedWith(s.WaitExit(), 1)) << s.Dump();
  EXPECT_EQ(s.RemoteRaw(), "") << s.Dump();
}

TEST(GvtacbrdE2e, MissingMessageTextIsReportedAsError53) {
  testing::TempDir dir;
  WriteSetup({.messageText = false});
  WriteDoorInfo(50, "30", "TRUE");
  e2e::E2eSession s(DoorOptions(dir, true));
  EXPECT_TRUE(s.WaitForLocalRaw("Error  53 ")) << s.Dump();
  EXPECT_TRUE(e2e::ExitedWith(s.WaitExit(), 1)) << s.Dump();
  EXPECT_FALSE(Has(s.RemoteRaw(), "Error")) << s.Dump();
  auto line = s.CallerTermios();
  ASSERT_TRUE(line.has_value());
  EXPECT_TRUE(SameTermios(*line, s.CallerTermiosAtStart()));
}

// The local console as a sysop's terminal today has it.

TEST(GvtacbrdE2e, LocalBackspaceKeyErasesAtTheNamePrompt) {
  // Today's terminals send 127, their erase character, for Backspace; 8 works as ever.
  for (const char* erase : {"\x7f", "\b"}) {
    SCOPED_TRACE(static_cast<int>(erase[0]));
    testing::TempDir dir;
    WriteSetup();
    e2e::E2eSession s(DoorOptions(dir, false, {}));
    ASSERT_TRUE(s.WaitForLocal("What is your name?")) << s.Dump();
    s.TypeLocal(std::string("John Smithxy") + erase + erase);
    EXPECT_TRUE(s.WaitUntil([&] {
      return s.LocalScreen().RowText(1).starts_with("What is your name? John Smith ");
    })) << s.Dump();
    s.TypeLocal("\r");
    EXPECT_TRUE(s.WaitForLocal(kPublic)) << s.Dump();
    s.TypeLocal("\x1b[24~");
    EXPECT_TRUE(e2e::ExitedWith(s.WaitExit(), 0)) << s.Dump();
  }
}

// The door started from a shell that has just printed a line.
e2e::E2eOptions FromAShell(const testing::TempDir& dir) {
  e2e::E2eOptions options = DoorOptions(dir, true);
  options.args = {"-c", "printf 'sysop$ gvtacbrd\\r\\n'; exec \"$0\" gvmain.dat",
                  e2e::ProgramPath("gvtacbrd")};
  options.program = "/bin/sh";
  return options;
}

TEST(GvtacbrdE2e, EveryWayOutLeavesTheSysopsTerminalAsItWas) {
  struct Case {
    const char* way;
    std::function<void(e2e::E2eSession&)> end;
  } cases[] = {
      {"F12", [](e2e::E2eSession& s) { s.TypeLocal("\x1b[24~"); }},
      {"Q", [](e2e::E2eSession& s) { s.TypeRemote("Q"); }},
      {"hang-up", [](e2e::E2eSession& s) { s.HangUp(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.way);
    testing::TempDir dir;
    WriteSetup();
    WriteDoorInfo(50, "30", "TRUE");
    e2e::E2eSession s(FromAShell(dir));
    ASSERT_TRUE(s.WaitForLocal("TL:30")) << s.Dump();
    c.end(s);
    EXPECT_TRUE(e2e::ExitedWith(s.WaitExit(20s), 0)) << s.Dump();
    EXPECT_EQ(s.LocalScreen().RowText(1), "sysop$ gvtacbrd") << s.Dump();
    for (int row = 2; row <= 25; ++row) EXPECT_EQ(s.LocalScreen().RowText(row), "") << s.Dump();
  }
}

TEST(GvtacbrdE2e, TheErrorReportStaysAfterTheEnd) {
  testing::TempDir dir;
  WriteSetup({.messageText = false});
  WriteDoorInfo(50, "30", "TRUE");
  e2e::E2eSession s(FromAShell(dir));
  EXPECT_TRUE(e2e::ExitedWith(s.WaitExit(), 1)) << s.Dump();
  EXPECT_EQ(s.LocalScreen().RowText(1), "sysop$ gvtacbrd") << s.Dump();
  EXPECT_EQ(s.LocalScreen().RowText(2), "Error  53 ") << s.Dump();
}

TEST(GvtacbrdE2e, ASmallLocalTerminalGetsOneLineAndTheCallerTheWholeDoor) {
  testing::TempDir dir;
  WriteSetup();
  WriteDoorInfo(50, "30", "TRUE");
  e2e::E2eOptions options = DoorOptions(dir, true);
  options.console_rows = 20;
  options.console_cols = 70;
  e2e::E2eSession s(options);
  ASSERT_TRUE(s.WaitForRemote("TL:30")) << s.Dump();
  ExpectMainScreen(s.RemoteScreen(), "30", s.Dump());
  s.TypeLocal("\x1b[24~");  // the sysop's keys still work
  EXPECT_TRUE(e2e::ExitedWith(s.WaitExit(), 0)) << s.Dump();
  EXPECT_EQ(s.LocalRaw(), "Tacboard needs a terminal of 80 x 25; this one is 70 x 20.\r\n")
      << s.Dump();
}

// A message from another BBS names it beside the heading; one of this BBS, or one whose
// text no longer matches its entry, shows the heading alone, the screen otherwise alike.
TEST(GvtacbrdE2e, AMessageFromAnotherBbsIsNamedBesideTheHeading) {
  enum class Kind { kLocalSave, kNetwork, kNetworkAnonymous, kNetworkTextChanged };
  struct Case {
    const char* name;
    Kind kind;
    std::string row3;
    std::string row20;  // the sysop's line on the local screen
  };
  const std::string named = "Sysop info: Message author is ANN LEE";
  const Case cases[] = {
      {"this BBS's own save", Kind::kLocalSave, "    Previous Message:", named},
      {"from another BBS", Kind::kNetwork, "    Previous Message:  from another BBS: Far Away BBS",
       named},
      {"anonymous, from another BBS", Kind::kNetworkAnonymous,
       "    Previous Message:  from another BBS: Far Away BBS",
       "Sysop info: Message author is anonymous, known only at its own BBS"},
      {"its text changed since", Kind::kNetworkTextChanged, "    Previous Message:", named},
  };
  const std::time_t now = std::time(nullptr);
  std::string localRemote;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    WriteSetup();
    WriteDoorInfo(50, "30", "TRUE");
    const std::vector<std::string> lines = {"Welcome to the board!", "Second line."};
    if (c.kind == Kind::kLocalSave) {
      board::SavePublic(testing::ReadStatusFile(), "ANN LEE", true, lines);
    } else {
      board::NetworkMessage message;
      message.key = {now, *ftn::ParseFtnAddress("21:1/102"), 1};
      message.bbsName = "Far Away BBS";
      message.author = c.kind == Kind::kNetworkAnonymous ? "" : "ANN LEE";
      message.nameShown = c.kind != Kind::kNetworkAnonymous;
      message.lines = lines;
      ASSERT_EQ(board::TakeInNetworkMessage(message, {21, 1, 101, 9}, now).outcome,
                board::TakeInOutcome::kStands);
      if (c.kind == Kind::kNetworkTextChanged) {
        WriteFileBytes("gvtacbrd.txt", "Welcome to the board!\r\nSecond line!\r\n");
      }
    }
    e2e::E2eSession s(DoorOptions(dir, true));
    ASSERT_TRUE(s.WaitForRemote(kPublic) && s.WaitForRemote("TL:30")) << s.Dump();
    ASSERT_TRUE(s.WaitForLocal("TL:30")) << s.Dump();
    for (const e2e::VtScreen* screen : {&s.RemoteScreen(), &s.LocalScreen()}) {
      EXPECT_EQ(screen->RowText(3), c.row3) << s.Dump();
      EXPECT_EQ(screen->RowText(4), "Welcome to the board!") << s.Dump();
    }
    EXPECT_EQ(s.LocalScreen().RowText(20), c.row20) << s.Dump();
    // Every other row as this BBS's own message shows it.
    std::string remote = s.RemoteScreen().Text();
    remote.replace(remote.find(c.row3), c.row3.size(), "    Previous Message:");
    if (c.kind == Kind::kLocalSave) localRemote = remote;
    if (c.kind == Kind::kNetwork) {
      EXPECT_EQ(remote, localRemote);
    }
    EXPECT_TRUE(PressUntil(s, "q", [&] { return s.RemoteScreen().Contains(kClosing); }))
        << s.Dump();
    EXPECT_TRUE(e2e::ExitedWith(s.WaitExit(), 0)) << s.Dump();
  }
}

}  // namespace
}  // namespace tac
