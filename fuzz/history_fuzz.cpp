// The message's history as a file may hold it after a crash, a hand edit or a disk that
// lost blocks: every line that reads is an entry whose JSON line reads back the same, a
// broken line is only counted, and the entries written back read as the same entries.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "records/history_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const tac::HistoryContents history = tac::ParseHistory(bytes);
  FUZZ_CHECK(history.Length == size);
  FUZZ_CHECK((history.BrokenLines == 0) == (history.FirstBrokenLine == 0));
  std::string again;
  for (const tac::HistoryEntry& entry : history.Entries) {
    FUZZ_CHECK(entry.Id >= 1);
    const std::string line = tac::EncodeHistoryLine(entry);
    FUZZ_CHECK(line.find('\n') == line.size() - 1);
    again += line;
  }
  const tac::HistoryContents reread = tac::ParseHistory(again);
  FUZZ_CHECK(reread.BrokenLines == 0);
  FUZZ_CHECK(reread.Entries.size() == history.Entries.size());
  std::string thrice;
  for (const tac::HistoryEntry& entry : reread.Entries) thrice += tac::EncodeHistoryLine(entry);
  FUZZ_CHECK(thrice == again);
  return 0;
}
