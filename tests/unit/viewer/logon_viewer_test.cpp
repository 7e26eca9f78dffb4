#include "viewer/logon_viewer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "records/config_record.h"
#include "records/status_record.h"
#include "tests/fakes/fake_clock.h"
#include "tests/fakes/fake_console.h"
#include "tests/fakes/fake_serial_port.h"
#include "tests/support/board_files.h"
#include "tests/support/temp_dir.h"
#include "tools/program_end.h"

namespace tac {
namespace {

using testing::ReadFileBytes;
using testing::WriteFileBytes;

constexpr double kStart = 36000.0;  // 10:00:00
constexpr double kAfterPause = kStart + 5.0;
const std::string kEsc = "\x1b[";

// One logon: the viewer on fresh fakes, all settings zero, as the BBS starts it.
struct Logon {
  testing::FakeSerialPort serial;
  testing::FakeConsole console;
  testing::FakeClock clock{kStart};
  Terminal t{serial, console, clock};
  bool ended = false;
  int status = -1;
  ScreenModel localBeforeKey;  // the local screen as the key wait found it
  std::string sentBeforeKey;   // what the caller had received by then

  // The caller (or, with `local`, the sysop) presses a key at the given time; what both
  // screens show at that moment is kept.
  void KeyAt(double seconds, bool local = false) {
    clock.At(seconds, [this, local] {
      localBeforeKey = console.screen;
      sentBeforeKey = serial.sent;
      if (local) {
        console.Type("k");
      } else {
        serial.Type("k");
      }
    });
  }
  void Run() {
    try {
      RunLogonViewer(t);
    } catch (const ProgramEnd& end) {
      ended = true;
      status = end.status;
    }
  }
  bool SawClosingLine() const { return serial.sent.find(kClosingText) != std::string::npos; }
};

struct Settings {
  int16_t showLimit = 1;
  int16_t comPort = 1;
  char useDefault = 'Y';
  char localDisplay = 'Y';
};

void WriteConfig(const Settings& s) {
  ConfigRecord r;
  r.ShowLimit = s.showLimit;
  r.ComPort = s.comPort;
  r.UseDefault = s.useDefault;
  r.LocalDisplay = s.localDisplay;
  testing::WriteConfigFile("gvtacbrd.cfg", r);
}

StatusRecord NewMessage(const std::string& author, uint8_t nameShown, int16_t lines) {
  StatusRecord r;
  r.Author = author + std::string(30 - author.size(), ' ');
  r.NameShown = nameShown;
  r.MsgPresent = 1;
  r.LineCount = lines;
  return r;
}

void WriteStatus(const StatusRecord& r) {
  testing::WriteStatusFile("gvtacbrd.dat", r);
}

StatusRecord ReadStatus() {
  std::string bytes = ReadFileBytes("gvtacbrd.dat");
  return DecodeStatus(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

bool Contains(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
}

class ViewerTest : public ::testing::Test {
 protected:
  // A remote ANSI caller on COM1 with a message of two lines from Ann.
  void SetUpMessage(const Settings& s = {}, uint8_t nameShown = 1) {
    WriteConfig(s);
    WriteStatus(NewMessage("Ann", nameShown, 2));
    WriteFileBytes("gvtacbrd.txt", "line one\r\nline two\r\n");
    WriteFileBytes("callers.tmp", "Ann\r\nANSI\r\n");
  }

  testing::TempDir dir;
};

TEST_F(ViewerTest, FirstShowingSendsTheWholeScreenAndCountsIt) {
  SetUpMessage();
  Logon logon;
  logon.clock.At(kStart + 1.0, [&] {
    // During the pause: the status is already on disk, the prompt not yet sent.
    EXPECT_EQ(ReadStatus().TimesShown, 1);
    EXPECT_FALSE(Contains(logon.serial.sent, kPressAnyKeyText));
  });
  logon.KeyAt(kAfterPause);
  logon.Run();

  const std::string expected =
      kEsc + "0;34;40m" + kEsc + "2J" + kEsc + "H" + "Tac" + kEsc + "0;32;40m" + "board " + kEsc +
      "0;31;40m" + "for Gavelin BBS!]---------------------" + kEsc + "0;36;40m" +
      "\r\nThis message was sent by: " + kEsc + "1;34;40m" + "Ann" + "\r\n" + kEsc + "0;32;40m" +
      "\r\nline one" + "\r\nline two" + kEsc + "1;32;40m" + "\r\n" +
      "\r\nYou are the first to see this message! " + "\r\n" + kEsc + "20;10f" +
      "Press any key to continue..." + kEsc + "2J" + kEsc + "H" + kEsc + "14;13f" +
      "This message was sent by TACBOARD for GAVELIN BBS!" + kEsc + "1;36;40m" + "\r\n";
  EXPECT_EQ(logon.serial.sent, expected);
  EXPECT_TRUE(logon.ended);
  EXPECT_EQ(logon.status, 0);

  // The local screen follows line by line, never positioned.
  const ScreenModel& local = logon.localBeforeKey;
  EXPECT_EQ(local.RowText(1), "Tacboard for Gavelin BBS!]---------------------");
  EXPECT_EQ(local.RowText(2), "This message was sent by: Ann");
  EXPECT_EQ(local.RowText(3), "");
  EXPECT_EQ(local.RowText(4), "line one");
  EXPECT_EQ(local.RowText(5), "line two");
  EXPECT_EQ(local.RowText(7), "You are the first to see this message!");
  EXPECT_EQ(local.RowText(8), "Press any key to continue...");
  EXPECT_EQ(local.At(1, 1).fg, 1);
  EXPECT_EQ(local.At(1, 4).fg, 2);
  EXPECT_EQ(local.At(2, 27).fg, 9);
  EXPECT_EQ(logon.console.screen.RowText(1), kClosingText);
  EXPECT_EQ(logon.console.screen.fg(), 11);

  StatusRecord after = ReadStatus();
  EXPECT_EQ(after.TimesShown, 1);
  EXPECT_EQ(after.Expired, 0);
  EXPECT_EQ(after.FirstSeen, 1);
  EXPECT_EQ(after.Author, NewMessage("Ann", 1, 2).Author);
  EXPECT_EQ(after.LineCount, 2);

  ASSERT_EQ(logon.serial.opens.size(), 1u);
  const auto& open = logon.serial.opens[0];
  EXPECT_EQ((std::vector<int>{open.port, open.irq, open.dataBits, open.parity,
                              static_cast<int>(open.speed), open.flow}),
            (std::vector<int>{1, 0, 8, 0, 0, 3}));
  EXPECT_EQ(logon.serial.carrierWatch, 1);
  EXPECT_EQ(logon.serial.closes, 1);
}

TEST_F(ViewerTest, AMessageIsShownAtShowLimitPlusOneLogons) {
  struct Case {
    int16_t showLimit;
    int showings;
  };
  for (Case c : {Case{1, 2}, Case{3, 4}, Case{0, 1}, Case{-5, 1}}) {
    SCOPED_TRACE(c.showLimit);
    testing::TempDir scratch;
    SetUpMessage({.showLimit = c.showLimit, .useDefault = 'y'});
    WriteFileBytes("gvtacbrd.dft", "The sysop says hello\r\n");
    for (int n = 1; n <= c.showings + 1; ++n) {
      SCOPED_TRACE(n);
      Logon logon;
      logon.KeyAt(kAfterPause);
      logon.Run();
      const std::string& sent = logon.serial.sent;
      const StatusRecord after = ReadStatus();
      if (n <= c.showings) {
        EXPECT_TRUE(Contains(sent, "\r\nline one\r\nline two"));
        EXPECT_EQ(Contains(sent, kFirstViewerText), n == 1);
        EXPECT_FALSE(Contains(sent, "The sysop says hello"));
        EXPECT_EQ(after.TimesShown, n);
        EXPECT_EQ(after.Expired, n == c.showings ? 1 : 0);
      } else {
        // Expired: the default message (UseDefault in lower case), the count left alone.
        EXPECT_FALSE(Contains(sent, "This message was sent by: "));
        EXPECT_TRUE(Contains(sent, "\r\nThe sysop says hello"));
        EXPECT_EQ(after.TimesShown, c.showings);
        EXPECT_EQ(after.Expired, 1);
      }
      EXPECT_TRUE(logon.SawClosingLine());
    }
  }
}

TEST_F(ViewerTest, SecretPostShowsQuestionMarksAndNeverTheFirstViewerNote) {
  SetUpMessage({.showLimit = 3}, 0);
  for (int n = 1; n <= 2; ++n) {
    Logon logon;
    logon.KeyAt(kAfterPause);
    logon.Run();
    EXPECT_TRUE(Contains(logon.serial.sent,
                         "This message was sent by: " + kEsc + "1;34;40m??????????\r\n"));
    EXPECT_FALSE(Contains(logon.serial.sent, "Ann"));
    EXPECT_FALSE(Contains(logon.serial.sent, "first to see"));
    EXPECT_EQ(logon.localBeforeKey.RowText(2), "This message was sent by: ??????????");
  }
  StatusRecord after = ReadStatus();
  EXPECT_EQ(after.TimesShown, 2);
  EXPECT_EQ(after.FirstSeen, 0);
  EXPECT_EQ(after.Author.substr(0, 3), "Ann");
}

TEST_F(ViewerTest, ControlBytesOfTheAuthorReachNoTerminal) {
  // A clear screen, a window title and a bell inside the name the host gave; the CP437
  // letter 0x84 is a letter and stays.
  const std::string author =
      "\x1b[2J\x1b]0;x\x07"
      "Ann\x7f\x84";
  SetUpMessage();
  WriteStatus(NewMessage(author, 1, 2));
  Logon logon;
  logon.KeyAt(kAfterPause);
  logon.Run();
  EXPECT_TRUE(Contains(logon.serial.sent,
                       "This message was sent by: " + kEsc + "1;34;40m?[2J?]0;x?Ann?\x84\r\n"))
      << logon.serial.sent;
  EXPECT_EQ(logon.localBeforeKey.RowText(2), "This message was sent by: ?[2J?]0;x?Ann?\x84");
  // The record keeps the name as it came.
  EXPECT_EQ(ReadStatus().Author, NewMessage(author, 1, 2).Author);
}

TEST_F(ViewerTest, EmptyDefaultMessageIsDeletedAndTheBuiltInTextShown) {
  WriteConfig({});
  WriteFileBytes("callers.tmp", "ANSI\r\n");
  WriteFileBytes("gvtacbrd.dft", "");
  for (int n = 1; n <= 2; ++n) {  // the second logon finds no file at all
    SCOPED_TRACE(n);
    Logon logon;
    logon.KeyAt(kAfterPause);
    logon.Run();
    EXPECT_TRUE(Contains(logon.serial.sent, kEsc +
                                                "0;36;40m\r\n\r\nThis message was sent by me:\r\n" +
                                                kNoMessageText + "\r\n" + kEsc + "20;10f"));
    EXPECT_EQ(logon.localBeforeKey.RowText(4), kNoMessageText);
    EXPECT_EQ(
        testing::ListDirectory(dir.path()),
        (std::vector<std::string>{"callers.tmp", "gvtacbrd.cfg", "gvtacbrd.dat", "gvtacbrd.lck"}));
  }
}

// A node's link to a default message the sysop has not written yet: the logon shows the
// built-in text and leaves both the link and the Tacboard directory as they were.
TEST_F(ViewerTest, AMissingDefaultMessageBehindANodesLinkIsNeitherMadeNorUnlinked) {
  WriteConfig({});
  WriteFileBytes("callers.tmp", "ANSI\r\n");
  ASSERT_EQ(mkdir("board", 0755), 0);
  ASSERT_EQ(symlink("board/gvtacbrd.dft", "gvtacbrd.dft"), 0);
  Logon logon;
  logon.KeyAt(kAfterPause);
  logon.Run();
  EXPECT_EQ(logon.localBeforeKey.RowText(4), kNoMessageText);
  struct stat link;
  ASSERT_EQ(lstat("gvtacbrd.dft", &link), 0) << "the node's link was deleted";
  EXPECT_TRUE(S_ISLNK(link.st_mode));
  EXPECT_EQ(testing::ListDirectory(dir.path() + "/board"), std::vector<std::string>{});
}

TEST_F(ViewerTest, DefaultMessageIsShownLineByLineInTheHeaderColour) {
  WriteConfig({});
  WriteFileBytes("callers.tmp", "ANSI\r\n");
  // CP437 box art with LF-only lines, a lone CR and no end on the last line.
  const std::string art = "\xC9\xCD\xCD\xBB\n\xBA Hi \xBA\r\xC8\xCD\xCD\xBC";
  WriteFileBytes("gvtacbrd.dft", art);
  Logon logon;
  logon.KeyAt(kAfterPause);
  logon.Run();
  EXPECT_TRUE(Contains(logon.serial.sent,
                       "---------------------\r\n\xC9\xCD\xCD\xBB\r\n\xBA Hi \xBA\r\n"
                       "\xC8\xCD\xCD\xBC\r\n" +
                           kEsc + "20;10f"));
  const ScreenModel& local = logon.localBeforeKey;
  EXPECT_EQ(local.RowBytes(3).substr(0, 6), "\xBA Hi \xBA");
  EXPECT_EQ(local.At(2, 1).glyph, 0xC9);
  EXPECT_EQ(local.At(2, 1).fg, 4);
  EXPECT_EQ(local.At(4, 4).fg, 4);
  EXPECT_EQ(ReadFileBytes("gvtacbrd.dft"), art);
}

// A default message written in a UTF-8 editor shows the characters it spells: each as
// its CP437 byte, "?" for those CP437 lacks (the dash) or has only as a control (the face).
TEST_F(ViewerTest, DefaultMessageInUtf8IsShownInCp437) {
  WriteConfig({});
  WriteFileBytes("callers.tmp", "ANSI\r\n");
  const std::string written =
      "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97 caf\xC3\xA9\n"
      "\xE2\x80\x94 na\xC3\xAFve \xE2\x98\xBA\n";
  WriteFileBytes("gvtacbrd.dft", written);
  Logon logon;
  logon.KeyAt(kAfterPause);
  logon.Run();
  EXPECT_TRUE(Contains(
      logon.serial.sent,
      "---------------------\r\n\xC9\xCD\xBB caf\x82\r\n? na\x8Bve ?\r\n" + kEsc + "20;10f"));
  EXPECT_EQ(logon.localBeforeKey.RowBytes(2).substr(0, 8), "\xC9\xCD\xBB caf\x82");
  EXPECT_EQ(ReadFileBytes("gvtacbrd.dft"), written);  // the sysop's file stays as written
}

TEST_F(ViewerTest, NoDefaultWantedShowsNothingBelowTheHeader) {
  for (char useDefault : {'N', '\0', 'X'}) {
    SCOPED_TRACE(static_cast<int>(useDefault));
    testing::TempDir scratch;
    WriteConfig({.useDefault = useDefault});
    WriteFileBytes("callers.tmp", "ANSI\r\n");
    WriteFileBytes("gvtacbrd.dft", "not for today\r\n");
    Logon logon;
    logon.KeyAt(kAfterPause);
    logon.Run();
    EXPECT_TRUE(Contains(logon.serial.sent, "---------------------\r\n" + kEsc + "20;10f"));
    EXPECT_EQ(logon.localBeforeKey.RowText(2), kPressAnyKeyText);
    EXPECT_TRUE(logon.SawClosingLine());
  }
}

TEST_F(ViewerTest, WithoutAnsiTheCallerGetsLineEndsInsteadOfClearingAndPositioning) {
  WriteConfig({.useDefault = 'N'});
  WriteFileBytes("callers.tmp", "ansi is not the word\r\n");
  Logon logon;
  logon.KeyAt(kAfterPause);
  logon.Run();
  EXPECT_EQ(logon.serial.sent,
            "\r\n\r\n\r\nTacboard for Gavelin BBS!]---------------------"
            "\r\nPress any key to continue..."
            "\r\n\r\n\r\nThis message was sent by TACBOARD for GAVELIN BBS!\r\n");
}

TEST_F(ViewerTest, LocalSessionWithoutLocalDisplayShowsNothingAnywhereAndWaitsForALocalKey) {
  SetUpMessage({.localDisplay = 'N'});
  WriteFileBytes("callers.tmp", "ANSI\r\nLOCAL\r\n");
  Logon logon;
  logon.serial.Type("r");  // nothing is read from a port that was never opened
  logon.KeyAt(kStart + 30.0, /*local=*/true);
  logon.Run();
  EXPECT_TRUE(logon.ended);
  EXPECT_EQ(logon.serial.sent, "");
  EXPECT_EQ(logon.console.written, "");
  EXPECT_EQ(logon.console.screen.RowText(1), "");
  ASSERT_EQ(logon.serial.opens.size(), 1u);
  EXPECT_EQ(logon.serial.opens[0].port, 0);
  EXPECT_EQ(logon.serial.opens[0].dataBits, 8);
  EXPECT_EQ(logon.serial.opens[0].flow, 3);
  EXPECT_EQ(logon.serial.carrierWatch, 0);
  // Ended by the key, well before the time limit; the showing still counted.
  EXPECT_LT(logon.clock.SecondsSinceMidnight(), kStart + 31.0);
  EXPECT_EQ(ReadStatus().TimesShown, 1);
}

TEST_F(ViewerTest, LocalDisplayInLowerCaseShowsTheLocalScreen) {
  SetUpMessage({.localDisplay = 'y'});
  Logon logon;
  logon.KeyAt(kAfterPause);
  logon.Run();
  EXPECT_EQ(logon.localBeforeKey.RowText(4), "line one");
}

TEST_F(ViewerTest, WithoutConfigurationEndsQuietlyAndMakesNoFile) {
  WriteFileBytes("callers.tmp", "ANSI\r\n");
  WriteFileBytes("gvtacbrd.txt", "line one\r\n");
  Logon logon;
  logon.Run();
  EXPECT_TRUE(logon.ended);
  EXPECT_TRUE(logon.serial.opens.empty());
  EXPECT_EQ(logon.serial.sent, "");
  EXPECT_EQ(logon.console.written, "");
  EXPECT_EQ(testing::ListDirectory(dir.path()),
            (std::vector<std::string>{"callers.tmp", "gvtacbrd.txt"}));
}

TEST_F(ViewerTest, EmptyConfigurationReadsAsZeroRecordsAndWaitsForALocalKey) {
  WriteFileBytes("gvtacbrd.cfg", "");
  Logon logon;
  logon.KeyAt(kStart + 10.0, /*local=*/true);
  logon.Run();
  EXPECT_TRUE(logon.ended);
  EXPECT_EQ(ReadFileBytes("gvtacbrd.cfg"), "");
  EXPECT_EQ(ReadFileBytes("gvtacbrd.dat"), std::string(39, '\0'));
  EXPECT_EQ(testing::ListDirectory(dir.path()),
            (std::vector<std::string>{"gvtacbrd.cfg", "gvtacbrd.dat", "gvtacbrd.lck"}));
  ASSERT_EQ(logon.serial.opens.size(), 1u);
  EXPECT_EQ(logon.serial.opens[0].port, 0);  // ComPort 0: no port
  EXPECT_EQ(logon.serial.sent, "");
  EXPECT_EQ(logon.console.written, "");  // LocalDisplay 0: nothing local either
  EXPECT_LT(logon.clock.SecondsSinceMidnight(), kStart + 11.0);
}

// What another program changed on disk between this logon's showing and its count, and
// whether the showing still counts, on top of what is on disk now.
struct Meanwhile {
  const char* name;
  std::function<void()> change;
  bool counted;
};

void PrintTo(const Meanwhile& meanwhile, std::ostream* out) {
  *out << meanwhile.name;
}

class CountOnDisk : public ViewerTest, public ::testing::WithParamInterface<Meanwhile> {};

TEST_P(CountOnDisk, CountsOnlyTheMessageShown) {
  Settings settings;
  settings.showLimit = 3;
  SetUpMessage(settings);
  Logon logon;
  ViewerState state = StartViewer(logon.t);
  ShowLogonMessage(logon.t, state);
  ASSERT_TRUE(Contains(logon.serial.sent, "line two"));
  GetParam().change();
  const std::string before = ReadFileBytes("gvtacbrd.dat");
  const std::string text =
      std::filesystem::exists("gvtacbrd.txt") ? ReadFileBytes("gvtacbrd.txt") : "";

  CountShowing(state);
  StatusRecord expected = DecodeStatus(std::vector<uint8_t>(before.begin(), before.end()));
  if (GetParam().counted) {
    ++expected.TimesShown;
    if (expected.TimesShown > 3) expected.Expired = 1;
    expected.FirstSeen = 1;
  }
  EXPECT_EQ(ReadFileBytes("gvtacbrd.dat"), [&] {
    const auto record = EncodeStatus(expected);
    return std::string(record.begin(), record.end()) + before.substr(StatusRecord::kSize);
  }());
  // The text is the viewer's to read only.
  if (!text.empty()) {
    EXPECT_EQ(ReadFileBytes("gvtacbrd.txt"), text);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Saves, CountOnDisk,
    ::testing::Values(
        Meanwhile{"Nothing", [] {}, true},
        // Other viewers counted meanwhile: this showing is the one that expires it.
        Meanwhile{"OtherViewersCounted",
                  [] {
                    StatusRecord r = ReadStatus();
                    r.TimesShown = 3;
                    r.FirstSeen = 1;
                    WriteStatus(r);
                    WriteFileBytes("gvtacbrd.dat", ReadFileBytes("gvtacbrd.dat") + "tail");
                  },
                  true},
        // The same author saved two other lines: only the text tells them apart.
        Meanwhile{"SameAuthorSavedAgain",
                  [] { WriteFileBytes("gvtacbrd.txt", "other one\r\nother two\r\n"); }, false},
        Meanwhile{"AnotherCallerSaved",
                  [] {
                    WriteStatus(NewMessage("Bob", 1, 2));
                    WriteFileBytes("gvtacbrd.txt", "line one\r\nline two\r\n");
                  },
                  false},
        Meanwhile{"SavedAgainSecretly", [] { WriteStatus(NewMessage("Ann", 0, 2)); }, false},
        Meanwhile{"SavedWithAnotherLength",
                  [] {
                    WriteStatus(NewMessage("Ann", 1, 1));
                    WriteFileBytes("gvtacbrd.txt", "line one\r\n");
                  },
                  false},
        Meanwhile{"SetUpRunAgain", [] { WriteStatus(StatusRecord{}); }, false},
        Meanwhile{"TextGone", [] { std::filesystem::remove("gvtacbrd.txt"); }, false}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(ViewerTest, StatusIsRewrittenAtEveryLogonKeepingWhatFollowsTheRecord) {
  WriteConfig({});
  WriteFileBytes("callers.tmp", "ANSI\r\n");
  // A short record grows to 39 bytes; bytes after a full record stay.
  WriteFileBytes("gvtacbrd.dat", "Bob");
  {
    Logon logon;
    logon.KeyAt(kAfterPause);
    logon.Run();
  }
  EXPECT_EQ(ReadFileBytes("gvtacbrd.dat"), "Bob" + std::string(36, '\0'));

  StatusRecord expired = NewMessage("Cy", 1, 1);
  expired.Expired = 1;
  expired.TimesShown = 7;
  expired.Spare = 0x5A;
  auto bytes = EncodeStatus(expired);
  const std::string withTail = std::string(bytes.begin(), bytes.end()) + "TAIL";
  WriteFileBytes("gvtacbrd.dat", withTail);
  WriteFileBytes("gvtacbrd.dft", "default\r\n");
  {
    Logon logon;
    logon.KeyAt(kAfterPause);
    logon.Run();
    EXPECT_TRUE(Contains(logon.serial.sent, "\r\ndefault"));
  }
  EXPECT_EQ(ReadFileBytes("gvtacbrd.dat"), withTail);
}

TEST_F(ViewerTest, AFailureEndsQuietlyAndLeavesTheStatusFileAsItWas) {
  struct Case {
    const char* name;
    void (*prepare)();
  };
  const Case cases[] = {
      {"message text missing while MsgPresent is 1", [] { std::remove("gvtacbrd.txt"); }},
      {"message text cannot be read",
       [] {
         std::remove("gvtacbrd.txt");
         mkdir("gvtacbrd.txt", 0755);
       }},
      {"message text is a FIFO",
       [] {
         std::remove("gvtacbrd.txt");
         mkfifo("gvtacbrd.txt", 0644);
       }},
      {"the count cannot go past 16 bits",
       [] {
         StatusRecord full = NewMessage("Ann", 1, 2);
         full.TimesShown = 32767;
         WriteConfig({.showLimit = 32767});
         WriteStatus(full);
       }},
      {"default message cannot be read",
       [] {
         StatusRecord none;
         WriteStatus(none);
         mkdir("gvtacbrd.dft", 0755);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir scratch;
    SetUpMessage();
    c.prepare();
    const std::string before = ReadFileBytes("gvtacbrd.dat");
    Logon logon;
    logon.KeyAt(kAfterPause);
    logon.Run();
    EXPECT_TRUE(logon.ended);
    EXPECT_EQ(logon.status, 1);
    EXPECT_EQ(ReadFileBytes("gvtacbrd.dat"), before);
    EXPECT_FALSE(Contains(logon.serial.sent, kPressAnyKeyText));
    EXPECT_FALSE(logon.SawClosingLine());
    EXPECT_EQ(logon.serial.closes, 1);                            // the port is handed back
    EXPECT_LT(logon.clock.SecondsSinceMidnight(), kStart + 1.0);  // no wait at all
  }
}

TEST_F(ViewerTest, ReadOnlyStatusFileEndsQuietlyBeforeAnythingIsShown) {
  // Root is not stopped by the mark.
  if (geteuid() == 0) GTEST_SKIP() << "root writes into a read-only file";
  SetUpMessage();
  ASSERT_EQ(chmod("gvtacbrd.dat", 0444), 0);
  const std::string before = ReadFileBytes("gvtacbrd.dat");
  Logon logon;
  logon.KeyAt(kAfterPause);
  logon.Run();
  EXPECT_TRUE(logon.ended);
  EXPECT_EQ(logon.serial.sent, "");
  EXPECT_EQ(logon.console.written, "");
  EXPECT_EQ(ReadFileBytes("gvtacbrd.dat"), before);
}

TEST_F(ViewerTest, DroppedCarrierOrTimeLimitEndsTheWaitWithoutTheClosingLine) {
  struct Case {
    const char* name;
    bool dropCarrier;
    bool keyWithDrop;  // a key arrives in the same round as the drop
  };
  for (Case c : {Case{"carrier dropped", true, false}, Case{"key and drop together", true, true},
                 Case{"time limit", false, false}}) {
    SCOPED_TRACE(c.name);
    testing::TempDir scratch;
    SetUpMessage();
    Logon logon;
    if (c.dropCarrier) {
      logon.clock.At(kStart + 20.0, [&logon, c] {
        logon.serial.carrier = false;
        if (c.keyWithDrop) logon.serial.Type("k");
      });
    }
    logon.Run();
    EXPECT_TRUE(logon.ended);
    EXPECT_EQ(logon.status, 0);
    EXPECT_TRUE(Contains(logon.serial.sent, kPressAnyKeyText));
    EXPECT_FALSE(logon.SawClosingLine());
    EXPECT_EQ(logon.serial.closes, 1);
    EXPECT_EQ(ReadStatus().TimesShown, 1);
    const double ended = logon.clock.SecondsSinceMidnight();
    if (c.dropCarrier) {
      EXPECT_LT(ended, kStart + 20.2);
    } else {
      // 10:00:00 + 2 minutes: up once 10:03 begins (the clock rounds half a second early).
      EXPECT_GT(ended, kStart + 179.0);
      EXPECT_LT(ended, kStart + 180.2);
    }
  }
}

TEST_F(ViewerTest, StartedJustBeforeMidnightOnlyAKeyOrTheCarrierEndsTheWait) {
  SetUpMessage();
  Logon logon;
  logon.clock.Set(86340.0);  // 23:59:00: the limit is minute 1441, which never comes
  logon.clock.At(86399.5, [&logon] {
    logon.clock.Set(0.0);  // midnight: the minutes start again from 0
    logon.clock.At(300.0, [&logon] { logon.serial.Type("k"); });
  });
  logon.Run();
  EXPECT_TRUE(logon.SawClosingLine());
  EXPECT_GE(logon.clock.SecondsSinceMidnight(), 300.0);
  EXPECT_LT(logon.clock.SecondsSinceMidnight(), 300.5);
}

TEST_F(ViewerTest, AKeyTypedDuringThePauseEndsTheWaitAtOnce) {
  SetUpMessage();
  Logon logon;
  logon.serial.Type("x");  // typed ahead, before the prompt
  logon.console.Type("y");
  logon.Run();
  EXPECT_TRUE(logon.SawClosingLine());
  const double ended = logon.clock.SecondsSinceMidnight();
  EXPECT_GT(ended, kStart + 1.5);  // the two-second pause still ran
  EXPECT_LT(ended, kStart + 2.7);
}

}  // namespace
}  // namespace tac
