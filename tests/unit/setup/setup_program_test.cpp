#include "setup/setup_program.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "records/config_record.h"
#include "tests/fakes/fake_clock.h"
#include "tests/fakes/fake_console.h"
#include "tests/fakes/transcript_console.h"
#include "tests/support/temp_dir.h"

namespace tac {
namespace {

using testing::TranscriptConsole;

// The keys for each question, in order; Enter is "\r".
struct Answers {
  std::string sysop = "Ann Sysop\r";
  std::string bbs = "Night Owl BBS\r";
  std::string showLimit = "5\r";
  std::string comPort = "2";
  std::string secret = "y";
  std::string doorMinutes = "5";
  std::string idle = "3";
  std::string lines = "4";
  std::string useDefault = "N";
  std::string level = "255\r";
  std::string local = "Y";
  std::string telegrams = "y";
  std::string work = "\r";
  std::string display = "D:\\BBS\\DISPLAY\r";

  std::string Keys() const {
    return sysop + bbs + showLimit + comPort + secret + doorMinutes + idle + lines + useDefault +
           level + local + telegrams + work + display;
  }
};

std::string Text(std::string_view value, size_t width) {
  std::string out(value);
  out.resize(width, ' ');
  return out;
}

std::string Int16(int value) {
  const auto u = static_cast<uint16_t>(value);
  return {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
}

// The record the default answers give, laid out by hand.
std::string ExpectedRecord() {
  return Text("Ann Sysop", 40) + Int16(255) + Text("Night Owl BBS", 60) + Int16(5) + Int16(2) +
         "Y" + Int16(5) + Int16(3) + Int16(4) + "N" + "Y" + "Y" + Text("C:\\GV\\WORK\\", 60) +
         Text("D:\\BBS\\DISPLAY\\", 60) + std::string(1, '\0');
}

const char* const kFullTranscript =
    "<clear>Gavelin Tacboard]----------- Configuration\n"
    "Please answer the following questions\n"
    "\n"
    "Sysops name Ann Sysop\n"
    "BBS name Night Owl BBS\n"
    "Show posts how many times before showing sysop's default post? 5\n"
    "\n"
    "For the SENDER, what comport should be used? \n"
    "Comport is set to  2 \n"
    "\n"
    "Allow callers to post without adding names? (Y/N) Y\n"
    "Time allowed in door (0 uses all of the callers time)  5 \n"
    "\n"
    "Inactivity limit in minutes (1-9)\n"
    "Inactivity set to  3 \n"
    "\n"
    "Number of lines allowed per post (1-9)\n"
    "Lines of input set to  4 \n"
    "\n"
    "Replace expired post with sysop's default? (Y/N)N\n"
    "Sysops Security Level ? 255\n"
    "\n"
    "These programs use direct screen writes, which have been found to work\n"
    "with Windows.  Select N or n to turn off local display.\n"
    "Local display (Y/N)? Y\n"
    "Activate telegram sending? Y\n"
    "Enter the path to your work directory.  C:\\GV\\WORK defaults \n"
    "? \n"
    "Set to C:\\GV\\WORK\\\n"
    "Warning: no such directory yet: /GV/WORK/\n"
    "\n"
    "Enter the path to your display directory.  C:\\GV\\DISPLAY defaults \n"
    "? D:\\BBS\\DISPLAY\n"
    "Set to D:\\BBS\\DISPLAY\\\n"
    "Warning: no such directory yet: /BBS/DISPLAY/\n"
    "\n"
    "\n"
    "Writing Configuration files:\n"
    "Writing Message Data:\n";

class SetupTest : public ::testing::Test {
 protected:
  int Run(const std::string& keys, std::string_view commandLine = "") {
    console.Type(keys);
    return RunSetup(console, clock, commandLine);
  }
  int RunFull(const Answers& answers) { return Run(answers.Keys()); }
  ConfigRecord Stored() { return DecodeConfig(Bytes(testing::ReadFileBytes("gvtacbrd.cfg"))); }
  static std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }
  // Expects `piece` somewhere in what was shown.
  void ExpectShown(const std::string& piece) {
    EXPECT_NE(console.transcript.find(piece), std::string::npos) << "missing:\n"
                                                                 << piece << "\nin:\n"
                                                                 << console.transcript;
  }

  testing::TempDir dir;
  TranscriptConsole console;
  testing::FakeClock clock;
};

TEST_F(SetupTest, FullRunShowsEveryQuestionAndWritesBothRecords) {
  // Old files of other lengths, and a message text that must stay.
  testing::WriteFileBytes("gvtacbrd.cfg", std::string(300, '\x01'));
  testing::WriteFileBytes("gvtacbrd.dat", std::string(50, '\x01'));
  testing::WriteFileBytes("gvtacbrd.txt", "old\r\n");

  EXPECT_EQ(RunFull(Answers{}), 0);
  EXPECT_EQ(console.transcript, kFullTranscript);
  EXPECT_EQ(testing::ReadFileBytes("gvtacbrd.cfg"), ExpectedRecord());
  EXPECT_EQ(testing::ReadFileBytes("gvtacbrd.dat"), std::string(39, '\0'));
  EXPECT_EQ(testing::ReadFileBytes("gvtacbrd.txt"), "old\r\n");
  EXPECT_TRUE(console.keys.empty());
}

TEST_F(SetupTest, FullRunSetsSavingBackOnAndCreatesMissingFiles) {
  std::string old = ExpectedRecord();
  old[236] = 1;
  testing::WriteFileBytes("gvtacbrd.cfg", old);
  EXPECT_EQ(RunFull(Answers{}), 0);
  EXPECT_EQ(testing::ReadFileBytes("gvtacbrd.cfg"), ExpectedRecord());
  EXPECT_EQ(testing::ReadFileBytes("gvtacbrd.dat"), std::string(39, '\0'));
}

TEST_F(SetupTest, TitleColours) {
  Run("");
  const ScreenModel& screen = console.Screen();
  EXPECT_EQ(screen.RowText(1), "Gavelin Tacboard]----------- Configuration");
  const std::string colours = "11111111444111111";  // "Gavelin Tacboard]"
  for (int col = 1; col <= static_cast<int>(colours.size()); ++col) {
    EXPECT_EQ(screen.At(1, col).fg, colours[col - 1] - '0') << "column " << col;
    EXPECT_EQ(screen.At(1, col).bg, 0);
  }
  EXPECT_EQ(screen.At(1, 42).fg, 1);
  EXPECT_EQ(screen.At(2, 1).fg, 15);
  EXPECT_EQ(screen.At(4, 1).fg, 15);  // "Sysops name"
}

TEST_F(SetupTest, InputEndingPartWayWritesNothing) {
  const Answers answers;
  const std::string all = answers.Keys();
  // Cut after nothing, inside the first answer, before the one-key answers, and one key
  // short of the end.
  for (size_t cut : {size_t{0}, size_t{3}, (answers.sysop + answers.bbs).size(), all.size() - 1}) {
    SCOPED_TRACE(cut);
    {
      testing::TempDir fresh;
      TranscriptConsole c;
      c.Type(all.substr(0, cut));
      EXPECT_EQ(RunSetup(c, clock, ""), 1);
      // A missing configuration is not left behind empty, nor a status file: only the
      // lock file the run took at its start.
      EXPECT_EQ(testing::ListDirectory(fresh.path()), std::vector<std::string>{"gvtacbrd.lck"});
      EXPECT_EQ(c.Screen().col(), 1);
    }
    {
      testing::TempDir existing;
      testing::WriteFileBytes("gvtacbrd.cfg", "cfg");
      testing::WriteFileBytes("gvtacbrd.dat", "dat");
      TranscriptConsole c;
      c.Type(all.substr(0, cut));
      EXPECT_EQ(RunSetup(c, clock, ""), 1);
      EXPECT_EQ(testing::ReadFileBytes("gvtacbrd.cfg"), "cfg");
      EXPECT_EQ(testing::ReadFileBytes("gvtacbrd.dat"), "dat");
    }
    {
      // Ctrl-C breaks off the run at the same place, although every answer follows it.
      testing::TempDir existing;
      testing::WriteFileBytes("gvtacbrd.cfg", "cfg");
      testing::WriteFileBytes("gvtacbrd.dat", "dat");
      TranscriptConsole c;
      c.Type(all.substr(0, cut) + "\x03" + all.substr(cut));
      EXPECT_EQ(RunSetup(c, clock, ""), 1);
      EXPECT_EQ(testing::ReadFileBytes("gvtacbrd.cfg"), "cfg");
      EXPECT_EQ(testing::ReadFileBytes("gvtacbrd.dat"), "dat");
    }
  }
}

TEST_F(SetupTest, ZeroShowLimitIsAskedAgainAndNegativeIsTaken) {
  Answers answers;
  answers.showLimit = "0\r\r0\r-5\r";
  EXPECT_EQ(RunFull(answers), 0);
  ExpectShown(
      "default post? 0\nCannot = 0\n? \nCannot = 0\n? 0\nCannot = 0\n? -5\n\n"
      "For the SENDER");
  EXPECT_EQ(Stored().ShowLimit, -5);
  EXPECT_EQ(testing::ReadFileBytes("gvtacbrd.cfg").substr(102, 2), "\xFB\xFF");
}

TEST_F(SetupTest, NonNumbersAndValuesPast16BitsAreAskedAgain) {
  Answers answers;
  answers.showLimit = "x\r40000\r2.5\r";
  answers.level = "1,2\r\"9\"\r-32769\r-300.4\r";
  EXPECT_EQ(RunFull(answers), 0);
  ExpectShown("default post? x\n? 40000\n? 2.5\n\nFor the SENDER");
  ExpectShown("Sysops Security Level ? 1,2\n? \"9\"\n? -32769\n? -300.4\n\nThese programs");
  EXPECT_EQ(Stored().ShowLimit, 2);
  EXPECT_EQ(Stored().SysopLevel, -300);
}

TEST_F(SetupTest, ComPortOutsideOneToFourWaitsForAnotherKey) {
  Answers answers;
  answers.comPort = "70\r4";
  EXPECT_EQ(RunFull(answers), 0);
  ExpectShown(
      "should be used? \n"
      "You must specify 1,2,3 or 4 \nYou must specify 1,2,3 or 4 \nYou must specify 1,2,3 or 4 \n"
      "Comport is set to  4 \n\n");
  EXPECT_EQ(Stored().ComPort, 4);
}

TEST_F(SetupTest, LetterForDoorMinutesReadsAsZero) {
  Answers answers;
  answers.doorMinutes = "a";
  EXPECT_EQ(RunFull(answers), 0);
  ExpectShown("callers time)  0 \n\n");
  EXPECT_EQ(testing::ReadFileBytes("gvtacbrd.cfg").substr(107, 2), std::string(2, '\0'));
}

TEST_F(SetupTest, ZeroIdleAndLineLimitsWaitForAnotherKey) {
  Answers answers;
  answers.idle = "\r09";
  answers.lines = "z1";
  EXPECT_EQ(RunFull(answers), 0);
  ExpectShown(
      "(1-9)\n1-9 are the only valid options\n1-9 are the only valid options\n"
      "Inactivity set to  9 \n\n");
  ExpectShown("per post (1-9)\n1-9 are the only valid options\nLines of input set to  1 \n\n");
  const ConfigRecord c = Stored();
  EXPECT_EQ(c.IdleMinutes, 9);
  EXPECT_EQ(c.MaxLines, 1);
}

TEST_F(SetupTest, YesNoKeysStoreTheirReading) {
  struct Case {
    std::string key;
    char letter;
  };
  const Case cases[] = {{"y", 'Y'}, {"Y", 'Y'}, {"n", 'N'}, {"\r", 'N'},
                        {"x", 'N'}, {" ", 'N'}, {"1", 'N'}};
  for (const Case& c : cases) {
    SCOPED_TRACE("key " + c.key);
    testing::TempDir own;
    TranscriptConsole screen;
    Answers answers;
    answers.secret = answers.useDefault = answers.local = answers.telegrams = c.key;
    screen.Type(answers.Keys());
    ASSERT_EQ(RunSetup(screen, clock, ""), 0);
    const std::string bytes = testing::ReadFileBytes("gvtacbrd.cfg");
    for (size_t offset : {106u, 113u, 114u, 115u}) EXPECT_EQ(bytes[offset], c.letter);
    const std::string l(1, c.letter);
    EXPECT_NE(screen.transcript.find("(Y/N) " + l + "\n"), std::string::npos);
    EXPECT_NE(screen.transcript.find("default? (Y/N)" + l + "\n"), std::string::npos);
    EXPECT_NE(screen.transcript.find("display (Y/N)? " + l + "\n"), std::string::npos);
    EXPECT_NE(screen.transcript.find("sending? " + l + "\n"), std::string::npos);
  }
}

TEST_F(SetupTest, FunctionKeysAreNotTyped) {
  // F1 inside the sysop's name is ignored; F1 as a yes/no answer reads as "N".
  const Answers answers;
  console.Type("A");
  console.TypeExtended(59);
  console.Type("B\r" + answers.bbs + answers.showLimit + answers.comPort);
  console.TypeExtended(59);
  const std::string rest = answers.Keys().substr(
      (answers.sysop + answers.bbs + answers.showLimit + answers.comPort + answers.secret).size());
  EXPECT_EQ(Run(rest), 0);
  ExpectShown("Sysops name AB\n");
  ExpectShown("(Y/N) N\n");
  EXPECT_EQ(testing::ReadFileBytes("gvtacbrd.cfg")[106], 'N');
}

TEST_F(SetupTest, PathRule) {
  struct Case {
    std::string typed;
    std::string shown;   // after "Set to "
    std::string stored;  // the 60-byte field, without padding
  };
  const std::string sixty = "C:\\" + std::string(57, 'D');
  const std::string seventy = "C:\\" + std::string(67, 'E');
  const Case cases[] = {
      {"", "C:\\GV\\DISPLAY\\", "C:\\GV\\DISPLAY\\"},
      {"    ", "C:\\GV\\DISPLAY\\", "C:\\GV\\DISPLAY\\"},
      {"  /srv/bbs  ", "/srv/bbs\\", "/srv/bbs\\"},
      {"D:\\TG\\", "D:\\TG\\", "D:\\TG\\"},
      {sixty, sixty + "\\", sixty},
      {sixty + "   ", sixty + "\\", sixty},
      {seventy, seventy.substr(0, 60) + "\\", seventy.substr(0, 60)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("typed \"" + c.typed + "\"");
    testing::TempDir own;
    TranscriptConsole screen;
    Answers answers;
    answers.display = c.typed + "\r";
    screen.Type(answers.Keys());
    ASSERT_EQ(RunSetup(screen, clock, ""), 0);
    EXPECT_NE(screen.transcript.find("\nSet to " + c.shown + "\n"), std::string::npos)
        << screen.transcript;
    EXPECT_EQ(testing::ReadFileBytes("gvtacbrd.cfg").substr(176, 60), Text(c.stored, 60));
  }
}

// A path to no directory is stored as typed, with a warning naming where it leads.
TEST_F(SetupTest, PathsToNoDirectoryAreWarnedOfAndKept) {
  ASSERT_EQ(mkdir("Work", 0755), 0);
  testing::WriteFileBytes("notes", "x");
  struct Case {
    std::string typed;
    std::string warning;  // empty: none
  };
  const std::string here = dir.path();
  const Case cases[] = {
      {"./", ""},
      {"work", ""},  // letter case aside, as every program finds it
      {"C:" + here + "\\WORK", ""},
      {here + "/display", "Warning: no such directory yet: " + here + "/display/"},
      {"notes", "Warning: no such directory yet: notes/"},
      {"C:\\BBS\\GONE", "Warning: no such directory yet: /BBS/GONE/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    TranscriptConsole screen;
    Answers answers;
    answers.work = c.typed + "\r";
    answers.display = here + "\r";
    screen.Type(answers.Keys());
    ASSERT_EQ(RunSetup(screen, clock, ""), 0);
    const std::string block = "\nSet to " + c.typed + "\\\n" +
                              (c.warning.empty() ? "" : c.warning + "\n") +
                              "\nEnter the path to your display directory.";
    EXPECT_NE(screen.transcript.find(block), std::string::npos) << screen.transcript;
    EXPECT_EQ(Stored().WorkPath.substr(0, c.typed.size()), c.typed);
  }
}

TEST_F(SetupTest, TextEntriesAreTakenWholeAndCutToTheField) {
  Answers answers;
  answers.sysop = std::string("  Smith, \"Bo\"  \r");
  answers.bbs = std::string(70, 'B') + "\r";
  EXPECT_EQ(RunFull(answers), 0);
  ExpectShown("BBS name " + std::string(70, 'B') + "\n");
  const std::string bytes = testing::ReadFileBytes("gvtacbrd.cfg");
  EXPECT_EQ(bytes.substr(0, 40), Text("Smith, \"Bo\"", 40));
  EXPECT_EQ(bytes.substr(42, 60), std::string(60, 'B'));
}

TEST_F(SetupTest, HugeEntryStopsTakingKeysAt255) {
  Answers answers;
  answers.bbs = std::string(5000, 'B') + "\r";
  EXPECT_EQ(RunFull(answers), 0);
  ExpectShown("BBS name " + std::string(255, 'B') + "\nShow posts");
  EXPECT_EQ(testing::ReadFileBytes("gvtacbrd.cfg").substr(42, 60), std::string(60, 'B'));
}

TEST_F(SetupTest, BackspaceErasesTheLastCharacter) {
  Answers answers;
  answers.sysop =
      "\x7f"
      "Anx\bn\x7f\x7fnn\r";
  EXPECT_EQ(RunFull(answers), 0);
  ExpectShown("Sysops name Anx\b \bn\b \b\b \bnn\n");
  EXPECT_EQ(testing::ReadFileBytes("gvtacbrd.cfg").substr(0, 4), "Ann ");
}

// The switch: only the byte at offset 236 changes, whatever the rest holds.
TEST_F(SetupTest, SwitchChangesOnlySavingOff) {
  struct Case {
    std::string commandLine;
    char before;
    char after;
    std::string shown;
  };
  const Case cases[] = {
      {"ON", 1, 0, "Message Saving Turned On\n"},    {"on", 1, 0, "Message Saving Turned On\n"},
      {"  On", 1, 0, "Message Saving Turned On\n"},  {"OFF", 0, 1, "Messages Saving Turned Off\n"},
      {"off", 0, 1, "Messages Saving Turned Off\n"}, {" oFF", 1, 1, "Messages Saving Turned Off\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("command line \"" + c.commandLine + "\"");
    testing::TempDir own;
    std::string old;
    for (int i = 0; i < 250; ++i) old += static_cast<char>(i * 7 + 3);
    old[236] = c.before;
    testing::WriteFileBytes("gvtacbrd.cfg", old);
    TranscriptConsole screen;
    EXPECT_EQ(RunSetup(screen, clock, c.commandLine), 0);
    std::string expected = old;
    expected[236] = c.after;
    EXPECT_EQ(testing::ReadFileBytes("gvtacbrd.cfg"), expected);
    EXPECT_EQ(screen.transcript, "<clear>" + c.shown);
    EXPECT_EQ(testing::ListDirectory(own.path()),
              (std::vector<std::string>{"gvtacbrd.cfg", "gvtacbrd.lck"}));
  }
}

TEST_F(SetupTest, SwitchWithoutConfigurationReportsItMissingAndWritesNothing) {
  testing::WriteFileBytes("gvtacbrd.dat", std::string(39, '\0'));
  ASSERT_EQ(symlink("gone/gvtacbrd.cfg", "GVTACBRD.CFG"), 0);  // a link to nothing is none
  for (const char* commandLine : {"OFF", "on"}) {
    SCOPED_TRACE(commandLine);
    TranscriptConsole screen;
    EXPECT_EQ(RunSetup(screen, clock, commandLine), 1);
    EXPECT_EQ(screen.transcript, "<clear> 53 \n");
    EXPECT_EQ(testing::ListDirectory(dir.path()),
              (std::vector<std::string>{"GVTACBRD.CFG", "gvtacbrd.dat"}));
  }
}

TEST_F(SetupTest, OtherCommandLinesRunTheFullSetUp) {
  for (const char* commandLine : {"ON NOW", "OFFICE", "ON ", "-ON", ""}) {
    SCOPED_TRACE(commandLine);
    testing::TempDir own;
    TranscriptConsole screen;
    screen.Type(Answers{}.Keys());
    EXPECT_EQ(RunSetup(screen, clock, commandLine), 0);
    EXPECT_EQ(screen.transcript, kFullTranscript);
  }
}

TEST_F(SetupTest, WriteFailurePrintsItsNumberOnALineOfItsOwn) {
  // A directory where the status file belongs cannot be replaced.
  ASSERT_EQ(mkdir("gvtacbrd.dat", 0755), 0);
  testing::WriteFileBytes("gvtacbrd.dat/keep", "x");
  EXPECT_EQ(RunFull(Answers{}), 1);
  const std::string shown = console.transcript;
  const std::string tail = "Writing Configuration files:\nWriting Message Data:\n";
  ASSERT_NE(shown.find(tail), std::string::npos) << shown;
  const std::string after = shown.substr(shown.find(tail) + tail.size());
  EXPECT_EQ(after, " 75 \n");
  // The two files change together or not at all: no configuration appears either.
  EXPECT_EQ(testing::ListDirectory(dir.path()),
            (std::vector<std::string>{"gvtacbrd.dat", "gvtacbrd.lck"}));
}

TEST_F(SetupTest, UnreadableConfigurationPrintsItsNumber) {
  ASSERT_EQ(mkdir("gvtacbrd.cfg", 0755), 0);
  EXPECT_EQ(RunSetup(console, clock, "OFF"), 1);
  EXPECT_EQ(console.transcript, "<clear> 75 \n");
}

TEST_F(SetupTest, ReadOnlyConfigurationFailsBeforeAnythingIsAskedOrAnnounced) {
  // Root is not stopped by the marks.
  if (geteuid() == 0) GTEST_SKIP() << "root writes into a read-only file";
  struct Case {
    const char* what;
    const char* readOnly;  // made read-only before the run
    std::vector<std::string> left;
  };
  // A read-only directory takes no lock file: nothing is written unlocked either.
  const Case cases[] = {{"file", "gvtacbrd.cfg", {"gvtacbrd.cfg", "gvtacbrd.lck"}},
                        {"directory", ".", {"gvtacbrd.cfg"}}};
  for (const Case& c : cases) {
    for (const char* commandLine : {"ON", "OFF", ""}) {
      SCOPED_TRACE(std::string(c.what) + ", command line \"" + commandLine + "\"");
      testing::TempDir own;
      testing::WriteFileBytes("gvtacbrd.cfg", std::string(237, 'c'));
      ASSERT_EQ(chmod(c.readOnly, 0555), 0);
      TranscriptConsole screen;
      screen.Type(Answers{}.Keys());
      EXPECT_EQ(RunSetup(screen, clock, commandLine), 1);
      EXPECT_EQ(screen.transcript, "<clear> 70 \n");
      EXPECT_EQ(testing::ReadFileBytes("gvtacbrd.cfg"), std::string(237, 'c'));
      EXPECT_EQ(testing::ListDirectory(own.path()), c.left);
      chmod(".", 0755);
    }
  }
}

}  // namespace
}  // namespace tac
