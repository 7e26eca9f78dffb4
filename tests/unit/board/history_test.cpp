// The message's history: the JSON line of an entry, a reader that skips what it cannot
// read, and the entry appended in the same change as the shared files, on real files.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "board/history_file.h"
#include "board/history_trim.h"
#include "records/failure.h"
#include "records/shared_files_lock.h"
#include "tests/support/crc32_text.h"
#include "tests/support/temp_dir.h"

namespace tac::board {
namespace {

using testing::ListDirectory;
using testing::ReadFileBytes;
using testing::WriteFileBytes;

HistoryEntry SampleEntry() {
  HistoryEntry entry;
  entry.Id = 7;
  entry.Time = "2026-12-25T21:04:00Z";
  entry.Change = MessageChange::kSave;
  entry.Node = 2;
  entry.Program = "gvtacbrd";
  entry.By = "Ann \x8E";
  entry.Author = "Ann \x8E";
  entry.NameShown = false;
  entry.Lines = {"<script>alert(1)</script>", "\xC9\xCD\xBB \"q\" \\", ""};
  return entry;
}

TEST(HistoryEntry, OneJsonObjectALineAndBackByteForByte) {
  const std::string line = EncodeHistoryLine(SampleEntry());
  EXPECT_EQ(line,
            "{\"id\":7,\"time\":\"2026-12-25T21:04:00Z\",\"change\":\"save\",\"node\":2,"
            "\"program\":\"gvtacbrd\",\"by\":\"Ann \u00C4\",\"author\":\"Ann \u00C4\","
            "\"shown\":false,\"lines\":[\"\\u003cscript\\u003ealert(1)\\u003c/script\\u003e\","
            "\"\u2554\u2550\u2557 \\\"q\\\" \\\\\",\"\"]}\n");
  std::optional<HistoryEntry> back = ParseHistoryLine(line.substr(0, line.size() - 1));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Id, 7);
  EXPECT_EQ(back->Node, 2);
  EXPECT_EQ(back->Author, "Ann \x8E");
  EXPECT_FALSE(back->NameShown);
  EXPECT_EQ(back->Lines, SampleEntry().Lines);
  EXPECT_EQ(EncodeHistoryLine(*back), line);
  EXPECT_EQ(UtcTimestamp(0), "1970-01-01T00:00:00Z");
}

// A line in the form the writer gives plain ASCII text is read directly; every other
// line is left to the JSON reader, and either way the entry is the JSON reader's (or
// none for both).
TEST(HistoryEntry, TheWrittenFormIsReadDirectlyAndAnyOtherByTheJsonReader) {
  HistoryEntry far = SampleEntry();
  far.By = far.Author = "Ann";
  far.Lines = {"hi", ""};
  far.Origin = NetworkOrigin{{21, 1, 102, 3}, 4294967295u, "Far BBS"};
  const std::string farLine = EncodeHistoryLine(far);
  const std::string own =
      "{\"id\":8,\"time\":\"t\",\"change\":\"reset\",\"node\":null,"
      "\"program\":\"p\",\"by\":\"b\",\"author\":\"\",\"shown\":true,"
      "\"lines\":[]}";
  auto with = [&](std::string_view from, std::string_view to) {
    std::string line = own;
    line.replace(line.find(from), from.size(), to);
    return line;
  };
  struct Case {
    std::string what;
    std::string line;
    bool direct;  // read directly
    bool reads;   // read at all
  };
  const std::vector<Case> cases = {
      {"this BBS's own", own, true, true},
      {"from another BBS", farLine.substr(0, farLine.size() - 1), true, true},
      {"the largest id and node", with("8,", "9007199254740991,"), true, true},
      {"an id past the largest", with("8,", "9007199254740992,"), false, false},
      {"an id with a leading zero", with("8,", "08,"), false, false},
      {"a node past its range", with("null", "32768"), false, false},
      {"an escape", with("\"b\"", "\"\\u0062\""), false, true},
      {"text beyond ASCII", with("\"b\"", "\"\u00C4\""), false, true},
      {"a blank after it", own + " ", false, true},
      {"a blank inside", with(",\"shown\"", ", \"shown\""), false, true},
      {"a member unknown", with("\"lines\":[]", "\"lines\":[],\"x\":1"), false, true},
      {"a member twice", with("\"lines\":[]", "\"lines\":[],\"id\":9"), false, false},
      {"an origin without its serial", with("\"lines\":[]", "\"lines\":[],\"origin\":\"21:1/1\""),
       false, false},
      {"an unknown change", with("reset", "undo"), false, false},
      {"cut short", own.substr(0, own.size() - 1), false, false},
  };
  for (const Case& c : cases) {
    HistoryEntry direct;
    EXPECT_EQ(ReadWrittenHistoryLine(c.line, direct), c.direct) << c.what;
    const std::optional<HistoryEntry> json = ParseHistoryLineAsJson(c.line);
    const std::optional<HistoryEntry> read = ParseHistoryLine(c.line);
    ASSERT_EQ(read.has_value(), c.reads) << c.what;
    ASSERT_EQ(json.has_value(), c.reads) << c.what;
    if (c.reads) {
      EXPECT_EQ(EncodeHistoryLine(*read), EncodeHistoryLine(*json)) << c.what;
    }
    if (c.direct) {
      EXPECT_EQ(EncodeHistoryLine(direct), EncodeHistoryLine(*json)) << c.what;
    }
  }

  // An entry read into one that held another keeps nothing of it.
  HistoryEntry reused;
  ASSERT_TRUE(ReadHistoryLine(farLine.substr(0, farLine.size() - 1), reused));
  EXPECT_EQ(reused.Origin, far.Origin);
  ASSERT_TRUE(ReadHistoryLine(own, reused));
  EXPECT_EQ(EncodeHistoryLine(reused), own + "\n");
  ASSERT_TRUE(ReadHistoryLine(farLine.substr(0, farLine.size() - 1), reused));
  ASSERT_TRUE(ReadHistoryLine(with("\"b\"", "\"\\u0062\""), reused));
  EXPECT_EQ(EncodeHistoryLine(reused), own + "\n");
}

TEST(HistoryFile, ABrokenOrCutShortLineIsSkippedAndCountedOnce) {
  const std::string good = EncodeHistoryLine(SampleEntry());
  std::string noNode = good;
  noNode.replace(noNode.find("\"node\":2"), 8, "\"node\":\"x\"");
  const std::string bytes = good + "not json\n" + noNode + "\n" + good + good.substr(0, 30);
  const HistoryContents history = ParseHistory(bytes);
  EXPECT_EQ(history.Entries.size(), 2u);
  EXPECT_EQ(history.BrokenLines, 3u);
  EXPECT_EQ(history.FirstBrokenLine, 2u);
  EXPECT_FALSE(history.EndsCleanly);
  EXPECT_EQ(BrokenHistoryNote(history),
            "gvtacbrd.his: 3 broken lines skipped (the first is line 2)");
}

// Entries `from`..`to` of a history, each a long line, as the programs write them.
std::string HistoryLines(int64_t from, int64_t to) {
  std::string bytes;
  for (int64_t id = from; id <= to; ++id) {
    HistoryEntry entry = SampleEntry();
    entry.Id = id;
    entry.Lines = {std::string(200, 'x')};
    bytes += EncodeHistoryLine(entry);
  }
  return bytes;
}

// A long history is glanced at by its first line and its end: the same figures as a
// reading of the whole file, for one in good order and for one whose ids do not go up.
TEST(HistoryFile, ALongHistoryIsCountedByItsEndsUnlessTheirIdsDoNotAgree) {
  testing::TempDir dir;
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"short", HistoryLines(1, 20)},
      {"long", HistoryLines(1, 600)},
      {"long, ids going on", HistoryLines(4001, 4600)},
      {"long, a broken line", HistoryLines(1, 300) + "not json\n" + HistoryLines(301, 600)},
      {"long, first id above the last", HistoryLines(900, 900) + HistoryLines(1, 599)},
      {"long, last line cut", HistoryLines(1, 600) + "{\"id\":601,"},
  };
  for (const Case& c : cases) {
    WriteFileBytes("gvtacbrd.his", c.bytes);
    const HistoryGlance glance = GlanceAtHistoryFile("gvtacbrd.his", 16);
    const HistoryGlance whole = GlanceAtHistory(c.bytes, 16);
    const int64_t brokenLines = std::string_view(c.name).find("broken") != std::string::npos;
    EXPECT_EQ(glance.Lines + brokenLines, whole.Lines) << c.name;
    EXPECT_EQ(glance.Length, c.bytes.size()) << c.name;
    EXPECT_EQ(glance.EndsCleanly, whole.EndsCleanly) << c.name;
    EXPECT_EQ(glance.LastReads, whole.LastReads) << c.name;
    ASSERT_EQ(glance.Last.size(), whole.Last.size()) << c.name;
    EXPECT_EQ(glance.Last.back().Id, whole.Last.back().Id) << c.name;
  }
  std::filesystem::remove("gvtacbrd.his");
  EXPECT_EQ(GlanceAtHistoryFile("gvtacbrd.his", 16).Lines, 0u);
}

const std::string kOldText = "old line\r\n";
const std::string kOldStatus = std::string(39, 'o');

class HistoryChangeTest : public ::testing::Test {
 protected:
  HistoryChangeTest() {
    WriteFileBytes("gvtacbrd.txt", kOldText);
    WriteFileBytes("gvtacbrd.dat", kOldStatus);
    WriteFileBytes("gvtacbrd.cfg", "config");
  }

  // One save as the operations make it: the history cut back first when past its bound,
  // then the text and the status replaced, an entry by `by` appended.
  HistoryEntry Save(const std::string& by, const std::string& text) {
    TrimLongHistory();
    const SharedFilesLock lock;
    const LockedFiles& files = lock.files();
    HistoryEntry entry;
    entry.Program = "gvtacbrd";
    entry.Node = 1;
    entry.By = entry.Author = by;
    entry.Lines = {text};
    return ReplaceFilesWithEntry(
        lock, {{files.message, text + "\r\n"}, {files.status, std::string(39, by[0])}}, entry);
  }

  std::vector<int64_t> Ids() {
    std::vector<int64_t> ids;
    for (const HistoryEntry& entry : ReadHistory("gvtacbrd.his").Entries) ids.push_back(entry.Id);
    return ids;
  }

  testing::TempDir dir;
};

TEST_F(HistoryChangeTest, EachChangeAppendsOneLineAndTheOldestGoPastTheSize) {
  Save("Ann", "one");
  const std::string afterOne = ReadFileBytes("gvtacbrd.his");
  const HistoryEntry second = Save("Bob", "two");
  EXPECT_EQ(second.Id, 2);
  EXPECT_EQ(ReadFileBytes("gvtacbrd.his"), afterOne + EncodeHistoryLine(second));
  EXPECT_EQ(ReadFileBytes("gvtacbrd.txt"), "two\r\n");
  EXPECT_EQ(ReadFileBytes("gvtacbrd.dat"), std::string(39, 'B'));

  WriteFileBytes("gvtacbrd.hsz", "3\r\n");
  for (const char* by : {"Cid", "Dee", "Eve"}) Save(by, by);
  EXPECT_EQ(Ids(), (std::vector<int64_t>{3, 4, 5}));
  EXPECT_EQ(ReadHistory("gvtacbrd.his").Entries.front().By, "Cid");
  EXPECT_EQ(ListDirectory("."),
            (std::vector<std::string>{"gvtacbrd.cfg", "gvtacbrd.dat", "gvtacbrd.his",
                                      "gvtacbrd.hsz", "gvtacbrd.lck", "gvtacbrd.txt"}));
}

// With 16 kept, the file may grow to 18 lines before the next change writes it anew with
// the newest 16 entries; a broken line in the middle is read past meanwhile, then left out.
TEST_F(HistoryChangeTest, ALongHistoryIsAppendedToUntilAnEighthPastItsSize) {
  WriteFileBytes("gvtacbrd.hsz", "16\n");
  for (int i = 1; i <= 9; ++i) Save("Ann", "line " + std::to_string(i));
  std::string nine = ReadFileBytes("gvtacbrd.his");
  nine.insert(nine.find('\n') + 1, "a broken line\n");
  WriteFileBytes("gvtacbrd.his", nine);
  for (int i = 10; i <= 17; ++i) Save("Ann", "line " + std::to_string(i));
  const HistoryContents grown = ParseHistory(ReadFileBytes("gvtacbrd.his"));
  EXPECT_EQ(grown.Entries.size(), 17u);
  EXPECT_EQ(grown.BrokenLines, 1u);
  Save("Ann", "line 18");
  std::vector<int64_t> expected;
  for (int64_t id = 3; id <= 18; ++id) expected.push_back(id);
  EXPECT_EQ(Ids(), expected);
  EXPECT_EQ(ParseHistory(ReadFileBytes("gvtacbrd.his")).BrokenLines, 0u);
  EXPECT_EQ(ReadHistory("gvtacbrd.his").Entries.back().Lines, std::vector<std::string>{"line 18"});
}

// The same bound on a history too long to be read whole by a save.
TEST_F(HistoryChangeTest, ALongHistoryIsWrittenAnewOnceAnEighthPastItsSize) {
  WriteFileBytes("gvtacbrd.hsz", "300\n");
  WriteFileBytes("gvtacbrd.his", HistoryLines(1, 336));
  Save("Ann", "within the bound");
  ASSERT_EQ(Ids().size(), 337u);
  EXPECT_EQ(Ids().back(), 337);
  Save("Ann", "past the bound");
  std::vector<int64_t> expected;
  for (int64_t id = 39; id <= 338; ++id) expected.push_back(id);
  EXPECT_EQ(Ids(), expected);
  EXPECT_EQ(ReadHistory("gvtacbrd.his").Entries.back().Lines,
            std::vector<std::string>{"past the bound"});
}

TEST_F(HistoryChangeTest, ABrokenLineIsDroppedByTheNextChangeAndTheIdsGoOn) {
  Save("Ann", "one");
  WriteFileBytes("gvtacbrd.his", ReadFileBytes("gvtacbrd.his") + "{\"id\":");
  Save("Bob", "two");
  EXPECT_EQ(Ids(), (std::vector<int64_t>{1, 2}));
  EXPECT_EQ(ParseHistory(ReadFileBytes("gvtacbrd.his")).BrokenLines, 0u);
}

// A full disk while appending: the history is the larger file, so a size limit just
// above it lets the scratch files of the pair be written and stops the append.
TEST_F(HistoryChangeTest, AFullDiskWhileAppendingFailsTheWholeChangeWith61) {
  for (int i = 0; i < 5; ++i) Save("Ann", "a longer line to make the history the largest file");
  const std::string history = ReadFileBytes("gvtacbrd.his");
  const std::string text = ReadFileBytes("gvtacbrd.txt");
  const std::string status = ReadFileBytes("gvtacbrd.dat");
  struct rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  struct rlimit tight = old;
  tight.rlim_cur = history.size() + 10;
  signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
  int16_t code = 0;
  try {
    Save("Bob", "new");
  } catch (const Failure& failure) {
    code = failure.code();
  }
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, SIG_DFL);
  EXPECT_EQ(code, kDiskFull);
  EXPECT_EQ(ReadFileBytes("gvtacbrd.his"), history);
  EXPECT_EQ(ReadFileBytes("gvtacbrd.txt"), text);
  EXPECT_EQ(ReadFileBytes("gvtacbrd.dat"), status);
  EXPECT_EQ(ListDirectory("."),
            (std::vector<std::string>{"gvtacbrd.cfg", "gvtacbrd.dat", "gvtacbrd.his",
                                      "gvtacbrd.lck", "gvtacbrd.txt"}));
}

// A change killed after its marker: the next lock holder writes the entry from the old
// length, whatever part of it got there, and renames the pair.
TEST_F(HistoryChangeTest, TheNextLockHolderFinishesTheEntryOfAMarkedChange) {
  Save("Ann", "one");
  const std::string before = ReadFileBytes("gvtacbrd.his");
  HistoryEntry entry = SampleEntry();
  entry.Id = 2;
  const std::string line = EncodeHistoryLine(entry);
  const std::string marker = "4242\n" + dir.path() + "/gvtacbrd.txt\n" + dir.path() +
                             "/gvtacbrd.dat\nhistory " + std::to_string(before.size()) + "\n" +
                             line;
  for (const std::string& left : {before, before + line.substr(0, 20), before + line}) {
    WriteFileBytes("gvtacbrd.his", left);
    WriteFileBytes("gvtacbrd.txt.new-4242", "new\r\n");
    WriteFileBytes("gvtacbrd.dat.new-4242", std::string(39, 'n'));
    WriteFileBytes("gvtacbrd.sav", marker);
    { const SharedFilesLock lock; }
    EXPECT_EQ(ReadFileBytes("gvtacbrd.his"), before + line);
    EXPECT_EQ(ReadFileBytes("gvtacbrd.txt"), "new\r\n");
    EXPECT_FALSE(std::filesystem::exists("gvtacbrd.sav"));
  }
}

// A change killed or cut off by a power loss after its marker, which names the new files
// by their checksums and the entry by where it lies: the next lock holder finishes it
// only when every file and the entry got there whole, and otherwise undoes all of it.
TEST_F(HistoryChangeTest, TheNextLockHolderFinishesAWholeChangeAndUndoesAnyOther) {
  Save("Ann", "one");
  const std::string before = ReadFileBytes("gvtacbrd.his");
  const std::string text = ReadFileBytes("gvtacbrd.txt");
  const std::string status = ReadFileBytes("gvtacbrd.dat");
  HistoryEntry entry = SampleEntry();
  entry.Id = 2;
  const std::string line = EncodeHistoryLine(entry);
  const std::string newText = "new\r\n";
  const std::string newStatus(39, 'n');
  const std::string marker = "4242\n" + testing::Crc32Text(newText) + " txt\n" +
                             testing::Crc32Text(newStatus) + " dat\nhistory " +
                             std::to_string(before.size()) + " " +
                             std::to_string(before.size() + line.size()) + "\n";
  struct Case {
    const char* name;
    std::string history;
    std::string textScratch;  // empty: already renamed
    bool finished;
  };
  const Case cases[] = {
      {"all whole", before + line, newText, true},
      {"one file renamed already", before + line, "", true},
      {"no entry yet", before, newText, false},
      {"the entry cut short", before + line.substr(0, 20), newText, false},
      {"a new file cut short", before + line, newText.substr(0, 2), false},
  };
  for (const Case& c : cases) {
    WriteFileBytes("gvtacbrd.txt", c.textScratch.empty() ? newText : text);
    WriteFileBytes("gvtacbrd.dat", status);
    WriteFileBytes("gvtacbrd.his", c.history);
    if (!c.textScratch.empty()) WriteFileBytes("gvtacbrd.txt.new-4242", c.textScratch);
    WriteFileBytes("gvtacbrd.dat.new-4242", newStatus);
    std::filesystem::create_symlink(marker, "gvtacbrd.sav");
    { const SharedFilesLock lock; }
    EXPECT_EQ(ReadFileBytes("gvtacbrd.his"), c.finished ? before + line : before) << c.name;
    EXPECT_EQ(ReadFileBytes("gvtacbrd.txt"), c.finished || c.textScratch.empty() ? newText : text)
        << c.name;
    EXPECT_EQ(ReadFileBytes("gvtacbrd.dat"), c.finished ? newStatus : status) << c.name;
    EXPECT_EQ(ListDirectory("."),
              (std::vector<std::string>{"gvtacbrd.cfg", "gvtacbrd.dat", "gvtacbrd.his",
                                        "gvtacbrd.lck", "gvtacbrd.txt"}))
        << c.name;
  }
}

}  // namespace
}  // namespace tac::board
