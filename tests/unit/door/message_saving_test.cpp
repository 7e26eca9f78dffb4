#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "board/history_file.h"
#include "records/dos_text.h"
#include "records/failure.h"
#include "tests/unit/door/message_fixture.h"

namespace tac::testing {
namespace {

using board::HistoryContents;
using board::MessageChange;
using board::ReadHistory;

// The record a save of `lines` lines by `name` writes, with the Spare byte it keeps.
std::string SavedRecord(std::string_view name, char nameShown, int16_t lines, char spare) {
  std::string r = FixedText(name, 30);
  r += nameShown;             // NameShown
  r += std::string(4, '\0');  // Expired, TimesShown (two bytes), FirstSeen
  r += spare;                 // Spare
  r += '\1';                  // MsgPresent
  r += static_cast<char>(lines & 0xff);
  r += static_cast<char>(lines >> 8);
  return r;
}

class SaveTest : public MessageTest {
 protected:
  SaveTest() {
    // An older message on disk, its status with 6 bytes beyond the record.
    oldStatus = std::string(39, 'S') + "beyond";
    WriteFileBytes("gvtacbrd.dat", oldStatus);
    WriteFileBytes("gvtacbrd.txt", "old\r\n");
    door.session.Status = DecodeStatus(
        std::span(reinterpret_cast<const uint8_t*>(oldStatus.data()), StatusRecord::kSize));
    // The session's copy differs from the file in its spare byte: a save keeps the file's,
    // read again under the lock, and the copy's only where the file is gone.
    door.session.Status.Spare = 0x5a;
    Enter({"one", "two "});
  }

  std::vector<std::string> Files() const { return ListDirectory(dir.path()); }

  // Saves the message, which must fail with `code`.
  void ExpectSaveFailsWith(int16_t code) {
    try {
      door.SaveMessage();
      ADD_FAILURE() << "the save reported success";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.code(), code);
    }
  }

  // The status and the text on disk are still the older message's.
  void ExpectOldPair() {
    EXPECT_EQ(ReadFileBytes("gvtacbrd.dat"), oldStatus);
    EXPECT_EQ(ReadFileBytes("gvtacbrd.txt"), "old\r\n");
  }

  std::string oldStatus;
};

TEST_F(SaveTest, PublicSaveWritesTheRecordAndTheText) {
  Type("y");
  door.SaveMessage();
  std::string dat = ReadFileBytes("gvtacbrd.dat");
  EXPECT_EQ(dat, SavedRecord("Ann Caller", 1, 2, 'S') + "beyond");
  EXPECT_EQ(ReadFileBytes("gvtacbrd.txt"), "one\r\ntwo \r\n");
  EXPECT_EQ(Row(3), "Do you want to save this message? (Y/N)");
  EXPECT_EQ(console.screen.At(3, 1).fg, 9);
  EXPECT_FALSE(ScreenHas("post secretly"));
  EXPECT_EQ(Row(10).substr(29), "Message saved");
  EXPECT_EQ(door.session.MessageSaved, 1);
  EXPECT_EQ(door.session.Status.LineCount, 2);
  EXPECT_EQ(door.session.Status.MsgPresent, 1);
  // No scratch file stays behind; the lock file stays for the next save.
  std::vector<std::string> files = Files();
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"gvtacbrd.dat", "gvtacbrd.his", "gvtacbrd.lck",
                                             "gvtacbrd.txt"}));
  // The save is entered in the message's history.
  const HistoryContents history = ReadHistory("gvtacbrd.his");
  ASSERT_EQ(history.Entries.size(), 1u);
  EXPECT_EQ(history.Entries[0].Change, MessageChange::kSave);
  EXPECT_EQ(history.Entries[0].Author, "Ann Caller");
  EXPECT_EQ(history.Entries[0].Lines, (std::vector<std::string>{"one", "two "}));
}

TEST_F(SaveTest, LongNameIsCutAndSecondSaveWritesNothing) {
  door.session.CallerName = "A Caller With A Very Long Name Indeed";
  Type("y");
  door.SaveMessage();
  EXPECT_EQ(ReadFileBytes("gvtacbrd.dat").substr(0, 30), "A Caller With A Very Long Name");

  std::filesystem::remove("gvtacbrd.dat");
  std::filesystem::remove("gvtacbrd.txt");
  Type("y#");
  door.SaveMessage();
  EXPECT_EQ(Row(10).substr(29), "Message saved");
  EXPECT_FALSE(ScreenHas("Do you want"));
  EXPECT_EQ(Files(), (std::vector<std::string>{"gvtacbrd.his", "gvtacbrd.lck"}));
  EXPECT_EQ(serial.input.size(), 2u);  // no key asked for
}

TEST_F(SaveTest, DecliningWritesNothing) {
  for (std::string key : {"n", "\r", "x"}) {
    Type(key);
    door.SaveMessage();
    EXPECT_EQ(ReadFileBytes("gvtacbrd.dat"), oldStatus);
    EXPECT_EQ(ReadFileBytes("gvtacbrd.txt"), "old\r\n");
    EXPECT_EQ(door.session.MessageSaved, 0);
    EXPECT_FALSE(ScreenHas("Message saved"));
  }
}

struct SecretCase {
  char allowSecret;
  std::string keys;
  bool asked;
  char nameShown;
};

void PrintTo(const SecretCase& c, std::ostream* out) {
  *out << "AllowSecret " << int(c.allowSecret) << ", keys " << ::testing::PrintToString(c.keys);
}

class SecretPost : public SaveTest, public ::testing::WithParamInterface<SecretCase> {};

TEST_P(SecretPost, NameShownFollowsTheAnswer) {
  const SecretCase& c = GetParam();
  door.session.Config.AllowSecret = c.allowSecret;
  Type(c.keys + "#");
  door.SaveMessage();
  EXPECT_EQ(ScreenHas("You are allowed to post secretly, do you wish to do so? (Y/N)"), c.asked);
  if (c.asked) {
    EXPECT_EQ(Row(4), "You are allowed to post secretly, do you wish to do so? (Y/N)");
  }
  std::string dat = ReadFileBytes("gvtacbrd.dat");
  ASSERT_EQ(dat.size(), 45u);
  EXPECT_EQ(dat[30], c.nameShown);
  EXPECT_EQ(dat.substr(0, 30), FixedText("Ann Caller", 30));  // the author is kept either way
  EXPECT_EQ(serial.input.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SecretPost,
    ::testing::Values(SecretCase{'Y', "yy", true, 0}, SecretCase{'y', "yY", true, 0},
                      SecretCase{'y', "yn", true, 1}, SecretCase{'Y', "y\r", true, 1},
                      SecretCase{'N', "y", false, 1}, SecretCase{'\0', "y", false, 1}));

TEST_F(SaveTest, EmptyBufferInBothModes) {
  for (int16_t telegram : {int16_t{0}, int16_t{1}}) {
    door.session.TelegramMode = telegram;
    for (std::optional<int16_t> count : {std::optional<int16_t>(), std::optional<int16_t>(0)}) {
      Enter({"one", "two "});
      door.session.MessageLines.count = count;
      Type("k#");
      door.SaveMessage();
      EXPECT_EQ(Row(3), "You need a current message before saving... select <E> at the main menu");
      EXPECT_EQ(Row(4), "Press any key to continue");
      EXPECT_EQ(serial.input.size(), 1u);
      serial.input.clear();
    }
  }
  EXPECT_EQ(ReadFileBytes("gvtacbrd.dat"), oldStatus);
}

TEST_F(SaveTest, SavingOffRefusesOnlyTheExactValueOne) {
  door.session.Config.SavingOff = 1;
  Type("k#");
  door.SaveMessage();
  EXPECT_EQ(Row(3), "The Sysop will not allow saving of public messages at this time");
  EXPECT_EQ(console.screen.At(3, 1).fg, 9);
  EXPECT_NE(serial.sent.find("saving of public messages at this time "), std::string::npos);
  EXPECT_FALSE(ScreenHas("Do you want"));
  EXPECT_EQ(ReadFileBytes("gvtacbrd.dat"), oldStatus);
  EXPECT_EQ(serial.input.size(), 1u);
  serial.input.clear();

  for (uint8_t off : {uint8_t{0}, uint8_t{2}}) {
    door.session.Config.SavingOff = off;
    door.session.MessageSaved = 0;
    Type("y");
    door.SaveMessage();
    EXPECT_EQ(Row(3), "Do you want to save this message? (Y/N)") << int(off);
    EXPECT_EQ(ReadFileBytes("gvtacbrd.txt"), "one\r\ntwo \r\n");
    std::filesystem::remove("gvtacbrd.txt");
  }
}

TEST_F(SaveTest, FullDiskLeavesTheOldPairAndReportsIt) {
  struct rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  struct rlimit tight = old;
  tight.rlim_cur = 8;  // the new text does not fit
  signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
  Enter({"a line that is longer than the limit"});
  StatusRecord before = door.session.Status;
  Type("y");
  ExpectSaveFailsWith(kDiskFull);
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, SIG_DFL);
  ExpectOldPair();
  std::vector<std::string> files = Files();
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"gvtacbrd.dat", "gvtacbrd.lck", "gvtacbrd.txt"}));
  EXPECT_EQ(door.session.MessageSaved, 0);
  EXPECT_EQ(EncodeStatus(door.session.Status), EncodeStatus(before));
  EXPECT_FALSE(ScreenHas("Message saved"));
}

TEST_F(SaveTest, TextThatCannotBeReplacedLeavesTheStatus) {
  std::filesystem::remove("gvtacbrd.txt");
  std::filesystem::create_directory("gvtacbrd.txt");
  std::filesystem::create_directory("gvtacbrd.txt/inside");
  Type("y");
  EXPECT_THROW(door.SaveMessage(), Failure);
  EXPECT_EQ(ReadFileBytes("gvtacbrd.dat"), oldStatus);
  EXPECT_TRUE(std::filesystem::is_directory("gvtacbrd.txt/inside"));
  EXPECT_EQ(Files().size(), 3u);  // the two and the lock file
  EXPECT_EQ(door.session.MessageSaved, 0);
}

TEST_F(SaveTest, ReadOnlyDirectoryLeavesTheOldPair) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into a read-only directory";
  ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);
  Type("y");
  ExpectSaveFailsWith(kPermissionDenied);
  chmod(dir.path().c_str(), 0755);
  ExpectOldPair();
  EXPECT_EQ(Files().size(), 2u);
}

TEST_F(SaveTest, MissingStatusFileIsCreated) {
  std::filesystem::remove("gvtacbrd.dat");
  std::filesystem::remove("gvtacbrd.txt");
  Type("y");
  door.SaveMessage();
  EXPECT_EQ(ReadFileBytes("gvtacbrd.dat"), SavedRecord("Ann Caller", 1, 2, 0x5a));
  EXPECT_EQ(ReadFileBytes("gvtacbrd.txt"), "one\r\ntwo \r\n");
}

TEST_F(SaveTest, LinksToSharedFilesStayLinks) {
  // A node's directory links to the message files of a shared directory.
  std::filesystem::create_directory("shared");
  std::filesystem::rename("gvtacbrd.dat", "shared/gvtacbrd.dat");
  std::filesystem::rename("gvtacbrd.txt", "shared/gvtacbrd.txt");
  std::filesystem::create_symlink("shared/gvtacbrd.dat", "gvtacbrd.dat");
  std::filesystem::create_symlink("shared/gvtacbrd.txt", "gvtacbrd.txt");
  Type("y");
  door.SaveMessage();
  EXPECT_TRUE(std::filesystem::is_symlink("gvtacbrd.dat"));
  EXPECT_TRUE(std::filesystem::is_symlink("gvtacbrd.txt"));
  EXPECT_EQ(ReadFileBytes("shared/gvtacbrd.dat"), SavedRecord("Ann Caller", 1, 2, 'S') + "beyond");
  EXPECT_EQ(ReadFileBytes("shared/gvtacbrd.txt"), "one\r\ntwo \r\n");
  // The lock is taken beside the real files, where every node finds it.
  std::vector<std::string> shared = ListDirectory(dir.path() + "/shared");
  std::sort(shared.begin(), shared.end());
  EXPECT_EQ(shared, (std::vector<std::string>{"gvtacbrd.dat", "gvtacbrd.his", "gvtacbrd.lck",
                                              "gvtacbrd.txt"}));
}

TEST_F(SaveTest, LinksToSharedFilesNotYetWrittenStayLinks) {
  // Node links made before the first save: the shared text does not exist yet.
  std::filesystem::create_directory("shared");
  std::filesystem::rename("gvtacbrd.dat", "shared/gvtacbrd.dat");
  std::filesystem::remove("gvtacbrd.txt");
  std::filesystem::create_symlink("shared/gvtacbrd.dat", "gvtacbrd.dat");
  std::filesystem::create_symlink("shared/gvtacbrd.txt", "gvtacbrd.txt");
  Type("y");
  door.SaveMessage();
  EXPECT_TRUE(std::filesystem::is_symlink("gvtacbrd.txt"));
  EXPECT_EQ(ReadFileBytes("shared/gvtacbrd.txt"), "one\r\ntwo \r\n");
  EXPECT_EQ(ReadFileBytes("shared/gvtacbrd.dat"), SavedRecord("Ann Caller", 1, 2, 'S') + "beyond");
}

TEST_F(SaveTest, LinkLoopIsAFailureAndChangesNothing) {
  std::filesystem::remove("gvtacbrd.txt");
  std::filesystem::create_symlink("gvtacbrd.txt", "gvtacbrd.txt");
  Type("y");
  EXPECT_THROW(door.SaveMessage(), Failure);
  EXPECT_EQ(ReadFileBytes("gvtacbrd.dat"), oldStatus);
  EXPECT_TRUE(std::filesystem::is_symlink("gvtacbrd.txt"));
  EXPECT_EQ(Files().size(), 2u);
}

// A message file the door may not write is not replaced either.
class ReadOnlyMessageFile : public SaveTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ReadOnlyMessageFile, LeavesTheOldPair) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into a read-only file";
  ASSERT_EQ(chmod(GetParam(), 0444), 0);
  Type("y");
  ExpectSaveFailsWith(kPermissionDenied);
  ExpectOldPair();
  EXPECT_EQ(Files().size(), 3u);  // the two and the lock file
  EXPECT_EQ(door.session.MessageSaved, 0);
  EXPECT_FALSE(ScreenHas("Message saved"));
}

INSTANTIATE_TEST_SUITE_P(Files, ReadOnlyMessageFile,
                         ::testing::Values("gvtacbrd.txt", "gvtacbrd.dat"), [](const auto& param) {
                           return std::string(param.param).substr(9) == "txt" ? "Text" : "Status";
                         });

class TelegramTest : public SaveTest {
 protected:
  TelegramTest() {
    door.session.TelegramMode = 1;
    std::filesystem::create_directory("display");
    door.session.Config.DisplayPath = FixedText(dir.path() + "/DISPLAY\\", 60);
    WriteIndex({"SYSOP", "", "BOB SMITH", "CAROL", "Dave Jones", "dave jones"});
  }

  // The telegram the door appends for this session's message.
  std::vector<std::string> Expected(std::string_view time) const {
    return {"",
            "Tacboard for Gavelin BBS!  Telegram sent 12-22-2026 at " + std::string(time),
            "by Ann Caller",
            "Start:",
            "one",
            "two ",
            "Stop:",
            "\x10"};
  }
};

TEST_F(TelegramTest, AppendsSixPlusNLinesEachTime) {
  door.session.CallerName = "Ann Caller   ";
  door.session.Config.SavingOff = 1;  // telegrams are not public saves
  door.session.MessageSaved = 1;      // nor does a public save block them
  Type("Dave Jones\ry");
  std::string time = clock.TimeText();  // typed ahead, nothing waits before the writing
  door.SaveMessage();
  EXPECT_EQ(Row(3), "Please enter the callers name you wish to send the telegram to.");
  EXPECT_EQ(Row(4), "Dave Jones");
  EXPECT_EQ(Row(5), "Searching for Dave Jones:");
  EXPECT_EQ(Row(6), "Once you send this message, you cannot erase it.");
  EXPECT_EQ(Row(7), "Continue (y/n) y");
  EXPECT_EQ(Row(8), "Telegram saved...");
  EXPECT_NE(serial.sent.find("you cannot erase it. \r\nContinue (y/n) y"), std::string::npos);
  EXPECT_EQ(console.screen.At(3, 1).fg, 9);

  const std::string first = ReadFileBytes("display/5.BBS");
  EXPECT_EQ(SplitDosLines(first), Expected(time));
  EXPECT_EQ(first, JoinDosLines(Expected(time)));  // every line ends in CR LF

  clock.Advance(600);  // a later time, still within the session
  clock.SetDate("01-02-2027");
  Type("dave jones\rY");
  time = clock.TimeText();
  door.SaveMessage();
  const std::string both = ReadFileBytes("display/5.BBS");
  ASSERT_EQ(both.substr(0, first.size()), first);
  std::vector<std::string> second = Expected(time);
  second[1] = "Tacboard for Gavelin BBS!  Telegram sent 01-02-2027 at " + time;
  EXPECT_EQ(both.substr(first.size()), JoinDosLines(second));

  // The public side is untouched.
  ExpectOldPair();
  EXPECT_EQ(door.session.TelegramMode, 1);
  EXPECT_EQ(door.session.MessageSaved, 1);
}

enum class Index { kPresent, kAbsent, kDirectory, kNoWorkDirectory };

struct LookupCase {
  const char* name;
  std::string typed;
  Index index;
  std::vector<std::string> shown;
};

constexpr const char* kPathWrong =
    "Please tell your sysop the path configuration is incorrect... telegram";
constexpr const char* kCannotSend = "cannot be sent...";

void PrintTo(const LookupCase& c, std::ostream* out) {
  *out << c.name;
}

class TelegramLookup : public TelegramTest, public ::testing::WithParamInterface<LookupCase> {};

TEST_P(TelegramLookup, NothingIsSent) {
  const LookupCase& c = GetParam();
  if (c.index != Index::kPresent) std::filesystem::remove("GVUSERS.PTR");
  if (c.index == Index::kDirectory) std::filesystem::create_directory("GVUSERS.PTR");
  if (c.index == Index::kNoWorkDirectory) {
    door.session.Config.WorkPath = FixedText(dir.path() + "/nowhere/", 60);
  }
  Type(c.typed + "\r#");
  door.SaveMessage();
  for (size_t i = 0; i < c.shown.size(); ++i) EXPECT_EQ(Row(6 + static_cast<int>(i)), c.shown[i]);
  EXPECT_TRUE(ListDirectory("display").empty());
  EXPECT_FALSE(ScreenHas("Continue (y/n)"));
  EXPECT_EQ(serial.input.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TelegramLookup,
    ::testing::Values(
        LookupCase{"UnknownName", "Eve", Index::kPresent, {"Cannot find Eve please try again"}},
        LookupCase{"NameWithLeadingBlank",
                   " Carol",
                   Index::kPresent,
                   {"Cannot find  Carol please try again"}},
        LookupCase{"AbsentIndex", "Bob Smith", Index::kAbsent, {kPathWrong, kCannotSend}},
        LookupCase{"UnreadableIndex", "Bob Smith", Index::kDirectory, {kPathWrong, kCannotSend}},
        LookupCase{
            "NoWorkDirectory", "Bob Smith", Index::kNoWorkDirectory, {kPathWrong, kCannotSend}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(TelegramTest, DeclinedOrDroppedConfirmationSendsNothing) {
  Type("carol\rn");
  door.SaveMessage();
  EXPECT_EQ(Row(7), "Continue (y/n) n");
  EXPECT_EQ(Row(8), "Aborted...");
  EXPECT_TRUE(ListDirectory("display").empty());

  // The line drops at the question: no key counts as no.
  Type("carol\r");
  clock.At(clock.SecondsSinceMidnight() + 2, [this] { serial.carrier = false; });
  door.SaveMessage();
  EXPECT_TRUE(ScreenHas("Aborted..."));
  EXPECT_TRUE(ListDirectory("display").empty());
}

TEST_F(TelegramTest, UnwritableDisplayDirectoryGoesToTheErrorReport) {
  door.session.Config.DisplayPath = FixedText(dir.path() + "/missing/", 60);
  Type("carol\ry");
  EXPECT_THROW(door.SaveMessage(), Failure);
  EXPECT_FALSE(ScreenHas("Telegram saved..."));
}

TEST_F(TelegramTest, FullDiskLeavesEarlierTelegramsWhole) {
  Type("carol\ry");
  door.SaveMessage();
  const std::string first = ReadFileBytes("display/4.BBS");
  struct rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  struct rlimit tight = old;
  tight.rlim_cur = first.size() + 10;  // room for part of a second telegram only
  signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
  Type("carol\ry");
  bool failed = false;
  try {
    door.SaveMessage();
  } catch (const Failure& failure) {
    failed = true;
    EXPECT_EQ(failure.code(), kDiskFull);
  }
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, SIG_DFL);
  EXPECT_TRUE(failed);
  EXPECT_EQ(ReadFileBytes("display/4.BBS"), first);
  EXPECT_EQ(Row(7), "Continue (y/n) y");
  EXPECT_EQ(Row(8), "");  // no "Telegram saved..."
}

TEST_F(SaveTest, ReactivationChangesOnlyTheCountAndExpiry) {
  std::string record = SavedRecord("Old Author", 1, 3, 0x77);
  record[31] = 1;   // expired
  record[32] = 12;  // shown 12 times
  record[34] = 1;   // first viewer told
  WriteFileBytes("gvtacbrd.dat", record + "tail");
  door.session.Status.Author = FixedText("Someone Else", 30);
  door.ReactivateMessage();
  std::string expected = record;
  expected[31] = 0;
  expected[32] = 1;
  expected[33] = 0;
  EXPECT_EQ(ReadFileBytes("gvtacbrd.dat"), expected + "tail");
  EXPECT_EQ(door.session.Status.Author, FixedText("Old Author", 30));
  EXPECT_EQ(door.session.Status.TimesShown, 1);
  EXPECT_EQ(door.session.Status.Expired, 0);
  EXPECT_EQ(ReadFileBytes("gvtacbrd.txt"), "old\r\n");
}

}  // namespace
}  // namespace tac::testing
