// The history cut back before a change takes the lock: the entries kept are those a
// reading of the whole file keeps, and a line past the cap is a broken line that no reader
// holds in memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "board/history_file.h"
#include "board/operations.h"
#include "tests/support/board_files.h"
#include "tests/support/temp_dir.h"

namespace tac {
namespace {

using board::EncodeHistoryLine;
using board::HistoryEntry;
using board::ParseHistory;
using board::ParseHistoryLine;
using testing::ListDirectory;
using testing::ReadFileBytes;
using testing::WriteFileBytes;

std::string Entries(int64_t from, int64_t to) {
  std::string bytes;
  for (int64_t id = from; id <= to; ++id) {
    HistoryEntry entry;
    entry.Id = id;
    entry.Time = "2026-12-25T21:04:00Z";
    entry.Node = 1;
    entry.Program = "gvtacbrd";
    entry.By = entry.Author = "Ann Caller";
    entry.Lines = {"message " + std::to_string(id)};
    bytes += EncodeHistoryLine(entry);
  }
  return bytes;
}

// What a change found in `bytes` before its own entry, as the whole reading of the history
// decided it: appended to while it ends cleanly on an entry and holds fewer lines than an
// eighth past `keep`; otherwise the last `keep - 1` entries, each as the programs write it.
std::string KeptBeforeTheEntry(const std::string& bytes, size_t keep) {
  const auto lines = static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
  std::string last = bytes;
  if (!last.empty() && last.back() == '\n') last.pop_back();
  last = last.substr(last.rfind('\n') == std::string::npos ? 0 : last.rfind('\n') + 1);
  const bool endsCleanly = bytes.empty() || bytes.back() == '\n';
  const bool lastReads = bytes.empty() || ParseHistoryLine(last).has_value();
  if (endsCleanly && lastReads && lines < keep + keep / 8) return bytes;
  const std::vector<HistoryEntry> entries = ParseHistory(bytes).Entries;
  std::string kept;
  for (size_t i = entries.size() - std::min(entries.size(), keep - 1); i < entries.size(); ++i) {
    kept += EncodeHistoryLine(entries[i]);
  }
  return kept;
}

class HistoryTrimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::BoardFiles()
        .Config(testing::SampleConfig())
        .Status(testing::PresentMessage("ANN LEE", true, 1))
        .Text({"a line"});
  }

  // A caller's save, as the door makes it.
  void Save() {
    StatusRecord session;
    board::SavePublic(session, "Cid Caller", true, {"saved now"});
  }

  testing::TempDir dir;
};

// Each history past its bound or ending badly, cut by a save: byte for byte what the whole
// reading kept, then the save's entry; the last line of no entry is never kept.
TEST_F(HistoryTrimTest, ASaveKeepsTheEntriesTheWholeReadingKept) {
  const std::string overlong =
      "{\"id\":99,\"lines\":[\"" + std::string(board::kLongestHistoryLine + 10, 'y') + "\"]}\n";
  std::string unended = Entries(6, 6);
  unended.pop_back();
  struct Case {
    const char* what;
    std::string history;
    const char* keep;  // gvtacbrd.hsz
  };
  const std::vector<Case> cases = {
      {"an eighth past the bound", Entries(1, 18), "16"},
      {"just within it, appended to", Entries(1, 17), "16"},
      {"broken and blank lines among the kept and the dropped",
       Entries(1, 3) + "not json\n" + Entries(4, 12) + "\n  \n{\"id\":\n" + Entries(13, 18), "16"},
      {"a line past the cap among the kept", Entries(1, 10) + overlong + Entries(11, 18), "16"},
      {"the last line an entry left unended", Entries(1, 5) + unended, "16"},
      {"the last line cut short", Entries(1, 5) + "{\"id\":6,", "16"},
      {"the last line broken", Entries(1, 5) + "junk\n", "16"},
      {"only the new entry kept", Entries(1, 3), "1"},
      {"a long history", Entries(1, 1200), "1000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFileBytes("gvtacbrd.hsz", std::string(c.keep) + "\r\n");
    WriteFileBytes("gvtacbrd.his", c.history);
    Save();
    const std::string kept = KeptBeforeTheEntry(c.history, std::stoul(c.keep));
    const std::string after = ReadFileBytes("gvtacbrd.his");
    ASSERT_TRUE(after.starts_with(kept)) << after.substr(0, 300);
    const std::optional<HistoryEntry> entry =
        ParseHistoryLine(after.substr(kept.size(), after.size() - kept.size() - 1));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->Lines, std::vector<std::string>{"saved now"});
    EXPECT_EQ(after, kept + EncodeHistoryLine(*entry));
    EXPECT_EQ(ListDirectory("."),
              (std::vector<std::string>{"gvtacbrd.cfg", "gvtacbrd.dat", "gvtacbrd.his",
                                        "gvtacbrd.hsz", "gvtacbrd.lck", "gvtacbrd.txt"}));
  }
}

// The address sanitizer holds freed memory back for a while, so a peak means nothing there.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPeakMeans = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPeakMeans = false;
#else
constexpr bool kPeakMeans = true;
#endif
#else
constexpr bool kPeakMeans = true;
#endif

// The peak of this process's resident memory, in KB, since the last reset.
std::optional<long> PeakKb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
  }
  return std::nullopt;
}

bool ResetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  return static_cast<bool>(clear);
}

// A first line of 32 MB, a whole entry in its form: a broken line to every reader, which
// holds at most a few MB of it; a restore says so and a save appends after the line.
TEST_F(HistoryTrimTest, AHugeLineIsABrokenLineReadInBoundedMemory) {
  const std::string huge =
      "{\"id\":1,\"time\":\"2026-12-25T21:04:00Z\",\"change\":\"save\",\"node\":1,"
      "\"program\":\"gvtacbrd\",\"by\":\"Eve\",\"author\":\"Eve\",\"shown\":true,\"lines\":[\"" +
      std::string(32 << 20, 'x') + "\"]}\n";
  const std::string history = huge + Entries(2, 4);
  constexpr long kBoundKb = 12 * 1024;
  struct Case {
    const char* what;
    bool restore;
  };
  for (const Case& c : {Case{"restore 3", true}, Case{"a save", false}}) {
    SCOPED_TRACE(c.what);
    WriteFileBytes("gvtacbrd.his", history);
    const bool measured = kPeakMeans && ResetPeak();
    const std::optional<long> before = PeakKb();
    std::string note;
    if (c.restore) {
      const board::Restored restored = board::Restore(3);
      ASSERT_TRUE(restored.entry);
      EXPECT_EQ(restored.entry->Id, 3);
      note = restored.brokenNote;
    } else {
      Save();
    }
    const std::optional<long> after = PeakKb();
    EXPECT_EQ(ReadFileBytes("gvtacbrd.txt"), c.restore ? "message 3\r\n" : "saved now\r\n");
    const std::string bytes = ReadFileBytes("gvtacbrd.his");
    ASSERT_TRUE(bytes.starts_with(history));
    const std::optional<HistoryEntry> entry =
        ParseHistoryLine(bytes.substr(history.size(), bytes.size() - history.size() - 1));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->Id, 5);
    if (c.restore) {
      EXPECT_EQ(note, "gvtacbrd.his: 1 broken line skipped (the first is line 1)");
    }
    if (measured && before && after) {
      EXPECT_LT(*after - *before, kBoundKb) << "peak KB before " << *before << ", after " << *after;
    }
  }
}

}  // namespace
}  // namespace tac
