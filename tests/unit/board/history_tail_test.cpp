// The history's streaming readers, from its start and from its end, held against the
// reading of the whole file: the same entries, the same broken lines, at every read block.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/history_file.h"
#include "tests/support/temp_dir.h"

namespace tac::board {
namespace {

using testing::WriteFileBytes;

std::string Line(int64_t id, const std::string& author = "Ann",
                 const std::vector<std::string>& lines = {"hello"}) {
  HistoryEntry entry;
  entry.Id = id;
  entry.Time = "2026-12-25T21:04:00Z";
  entry.Change = MessageChange::kSave;
  entry.Node = 1;
  entry.Program = "gvtacbrd";
  entry.By = author;
  entry.Author = author;
  entry.NameShown = true;
  entry.Lines = lines;
  return EncodeHistoryLine(entry);
}

std::vector<std::string> Encoded(const std::vector<HistoryEntry>& entries) {
  std::vector<std::string> lines;
  for (const HistoryEntry& entry : entries) lines.push_back(EncodeHistoryLine(entry));
  return lines;
}

struct Case {
  const char* what;
  std::string bytes;
};

std::vector<Case> Cases() {
  const std::string a = Line(1), b = Line(2, "Bo"), c = Line(3), d = Line(4, "Bo");
  const std::string crlf = a.substr(0, a.size() - 1) + "\r\n";
  return {
      {"an empty file", ""},
      {"one line feed", "\n"},
      {"whole lines", a + b + c + d},
      {"no final line feed", a + b + c.substr(0, c.size() - 1)},
      {"a broken last line", a + b + c.substr(0, 30)},
      {"broken lines in the middle", a + "not json\n" + b + "\n  \t\n{\"id\":\n" + c + d},
      {"a broken first line", "garbage\n" + a + b},
      {"only broken lines", "x\ny\nz"},
      {"blank lines at the end", a + b + "\n\n"},
      {"CRLF line ends", crlf + crlf + crlf},
      {"a line longer than the read block",
       a + Line(2, "Bo", std::vector<std::string>(20'000, "x")) + c},
  };
}

// Against ParseHistory, which reads the whole: from the start every entry and count the
// same; from the end the last `count` entries, and the counts the same once every line
// is read.
TEST(HistoryStreaming, ReadsAsTheWholeFileReads) {
  for (const Case& c : Cases()) {
    const HistoryContents whole = ParseHistory(c.bytes);
    for (const size_t block : {size_t{1}, size_t{7}, size_t{64 * 1024}}) {
      SCOPED_TRACE(std::string(c.what) + ", block " + std::to_string(block));
      std::vector<HistoryEntry> streamed;
      const HistoryTally tally = ParseHistoryStream(
          c.bytes, [&](const HistoryEntry& e) { streamed.push_back(e); }, block);
      EXPECT_EQ(Encoded(streamed), Encoded(whole.Entries));
      EXPECT_EQ(tally.BrokenLines, whole.BrokenLines);
      EXPECT_EQ(tally.FirstBrokenLine, whole.FirstBrokenLine);
      EXPECT_EQ(tally.EndsCleanly, whole.EndsCleanly);
      EXPECT_EQ(tally.Length, c.bytes.size());
      for (const size_t count : {size_t{1}, size_t{2}, size_t{3}, size_t{1000}}) {
        SCOPED_TRACE("last " + std::to_string(count));
        const HistoryTail tail = ParseHistoryTail(c.bytes, count, {}, block);
        const size_t from = whole.Entries.size() - std::min(count, whole.Entries.size());
        EXPECT_EQ(
            Encoded(tail.Entries),
            Encoded({whole.Entries.begin() + static_cast<ptrdiff_t>(from), whole.Entries.end()}));
        EXPECT_EQ(tail.Tally.EndsCleanly, whole.EndsCleanly);
        if (count > whole.Entries.size()) {
          EXPECT_TRUE(tail.Tally.FromStart);
        }
        if (tail.Tally.FromStart) {
          EXPECT_EQ(tail.Tally.BrokenLines, whole.BrokenLines);
          EXPECT_EQ(tail.Tally.FirstBrokenLine, whole.FirstBrokenLine);
          EXPECT_EQ(BrokenHistoryNote(tail.Tally), BrokenHistoryNote(whole));
        } else {
          EXPECT_LE(tail.Tally.BrokenLines, whole.BrokenLines);
        }
      }
    }
  }
}

// A read from the end stops at the entries asked for, the ones `wanted` takes, and a note
// on broken lines says only what it read.
TEST(HistoryStreaming, FromTheEndStopsAtTheEntriesAskedFor) {
  const std::string bytes =
      Line(1, "Bo") + "broken\n" + Line(2) + Line(3, "Bo") + "cut" + "\n" + Line(4) + Line(5);
  const HistoryTail last2 = ParseHistoryTail(bytes, 2, {}, 64 * 1024);
  EXPECT_EQ(Encoded(last2.Entries), (std::vector<std::string>{Line(4), Line(5)}));
  EXPECT_FALSE(last2.Tally.FromStart);
  EXPECT_EQ(last2.Tally.Lines, 2u);
  EXPECT_EQ(last2.Tally.BrokenLines, 0u);

  const HistoryTail byBo = ParseHistoryTail(
      bytes, 1, [](const HistoryEntry& e) { return e.Author == "Bo"; }, 64 * 1024);
  EXPECT_EQ(Encoded(byBo.Entries), (std::vector<std::string>{Line(3, "Bo")}));
  EXPECT_EQ(BrokenHistoryNote(byBo.Tally),
            "gvtacbrd.his: 1 broken line skipped in the last 4 lines");

  const HistoryTail all = ParseHistoryTail(bytes, 9, {}, 64 * 1024);
  EXPECT_EQ(all.Entries.size(), 5u);
  EXPECT_EQ(BrokenHistoryNote(all.Tally),
            "gvtacbrd.his: 2 broken lines skipped (the first is line 2)");
}

// On a real file: a missing one is empty, and a line past the cap is a broken line that
// neither reader holds whole.
TEST(HistoryStreaming, FilesAndALinePastTheCap) {
  const testing::TempDir dir;
  EXPECT_TRUE(ReadHistoryTail(dir.path() + "/missing.his", 10).Entries.empty());
  EXPECT_EQ(StreamHistory(dir.path() + "/missing.his", [](const HistoryEntry&) {}).Lines, 0u);

  const std::string path = dir.path() + "/gvtacbrd.his";
  const std::string huge = Line(2, "Bo", std::vector<std::string>(kLongestHistoryLine / 4, "x"));
  ASSERT_GT(huge.size(), kLongestHistoryLine);
  ASSERT_TRUE(ParseHistoryLine(huge.substr(0, huge.size() - 1)));
  WriteFileBytes(path, Line(1) + huge + Line(3));
  const HistoryTail tail = ReadHistoryTail(path, 10);
  EXPECT_EQ(Encoded(tail.Entries), (std::vector<std::string>{Line(1), Line(3)}));
  EXPECT_EQ(BrokenHistoryNote(tail.Tally),
            "gvtacbrd.his: 1 broken line skipped (the first is line 2)");
  std::vector<HistoryEntry> streamed;
  const HistoryTally tally =
      StreamHistory(path, [&](const HistoryEntry& e) { streamed.push_back(e); });
  EXPECT_EQ(Encoded(streamed), Encoded(tail.Entries));
  EXPECT_EQ(tally.FirstBrokenLine, 2u);
  // A line of blanks past the cap is no broken line, as the whole file's reading has it.
  WriteFileBytes(path, Line(1) + std::string(kLongestHistoryLine + 10, ' ') + "\n" + Line(3));
  EXPECT_EQ(ReadHistoryTail(path, 10).Tally.BrokenLines, 0u);
  EXPECT_EQ(StreamHistory(path, [](const HistoryEntry&) {}).BrokenLines, 0u);
}

}  // namespace
}  // namespace tac::board
