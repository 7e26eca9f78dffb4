// The message's history as a file may hold it after a crash, a hand edit or a disk that
// lost blocks: every line that reads is an entry whose JSON line reads back the same, a
// broken line is only counted, and the entries written back read as the same entries; a
// time that reads is written again as it stood.
// The readers that stream, from the start and from the end, at a few read blocks, give
// what the whole file's reading gives: the same entries, the same broken lines; and a cut
// of the history keeps from where the last entries asked for start.
// Each line read directly, in the form the writer gives it, is the entry the JSON reader
// reads, into a fresh entry and into one left from the line before.
// Every run of digits in the input is also read as a JSON number and checked against the
// standard library's reading: the number it spells, or nothing beyond int64_t, never
// another number.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <ctime>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board/history_file.h"
#include "fuzz/fuzz_check.h"
#include "records/json_text.h"

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

void CheckNumber(std::string_view digits) {
  const std::optional<tac::JsonObject> read =
      tac::ParseJsonObject("{\"n\":" + std::string(digits) + "}");
  const std::string_view magnitude = digits.substr(digits.starts_with('-') ? 1 : 0);
  const bool wellFormed = !magnitude.empty() && (magnitude.size() == 1 || magnitude[0] != '0');
  int64_t value = 0;
  const char* end = digits.data() + digits.size();
  const auto [stop, error] = std::from_chars(digits.data(), end, value);
  // The reader holds no number below -INT64_MAX: its magnitude must fit as well.
  const bool fits =
      error == std::errc() && stop == end && value != std::numeric_limits<int64_t>::min();
  FUZZ_CHECK(read.has_value() == (wellFormed && fits));
  if (read) FUZZ_CHECK(read->at("n").number == value);
}

// The runs of digits, each with the minus before it, up to 40 characters of each and 64
// runs in all, so a long input costs no more than a short one.
void CheckNumbers(std::string_view bytes) {
  int runs = 0;
  for (size_t i = 0; i < bytes.size() && runs < 64; ++i) {
    if (!IsDigit(bytes[i]) || (i > 0 && IsDigit(bytes[i - 1]))) continue;
    const size_t start = i > 0 && bytes[i - 1] == '-' ? i - 1 : i;
    size_t end = i;
    while (end < bytes.size() && IsDigit(bytes[end]) && end - start < 40) ++end;
    CheckNumber(bytes.substr(start, end - start));
    ++runs;
  }
}

std::vector<std::string> Encoded(const std::vector<tac::board::HistoryEntry>& entries) {
  std::vector<std::string> lines;
  for (const tac::board::HistoryEntry& entry : entries) {
    lines.push_back(tac::board::EncodeHistoryLine(entry));
  }
  return lines;
}

// The direct reading of each line (and of each entry written again) against the JSON
// reader's: the same entry, or it leaves the line to that reader.
void CheckDirectReading(std::string_view bytes) {
  tac::board::HistoryEntry reused;
  tac::board::HistoryEntry fresh;
  auto check = [&](std::string_view line) {
    const std::optional<tac::board::HistoryEntry> json = tac::board::ParseHistoryLineAsJson(line);
    for (tac::board::HistoryEntry* entry : {&reused, &fresh}) {
      if (tac::board::ReadWrittenHistoryLine(line, *entry)) {
        FUZZ_CHECK(json.has_value());
        FUZZ_CHECK(tac::board::EncodeHistoryLine(*entry) == tac::board::EncodeHistoryLine(*json));
      }
      fresh = tac::board::HistoryEntry();
    }
    FUZZ_CHECK(tac::board::ParseHistoryLine(line).has_value() == json.has_value());
    return json;
  };
  while (!bytes.empty()) {
    const size_t end = bytes.find('\n');
    if (std::optional<tac::board::HistoryEntry> json = check(bytes.substr(0, end))) {
      const std::string line = tac::board::EncodeHistoryLine(*json);
      check(std::string_view(line).substr(0, line.size() - 1));
    }
    bytes = end == std::string_view::npos ? std::string_view() : bytes.substr(end + 1);
  }
}

void CheckStreaming(std::string_view bytes, const tac::board::HistoryContents& whole) {
  const std::vector<std::string> all = Encoded(whole.Entries);
  for (const size_t block : {size_t{1}, size_t{5}, size_t{4096}}) {
    std::vector<tac::board::HistoryEntry> streamed;
    const tac::board::HistoryTally tally = tac::board::ParseHistoryStream(
        bytes, [&](const tac::board::HistoryEntry& e) { streamed.push_back(e); }, block);
    FUZZ_CHECK(Encoded(streamed) == all);
    FUZZ_CHECK(tally.BrokenLines == whole.BrokenLines);
    FUZZ_CHECK(tally.FirstBrokenLine == whole.FirstBrokenLine);
    FUZZ_CHECK(tally.EndsCleanly == whole.EndsCleanly && tally.Length == bytes.size());
    for (const size_t count : {size_t{1}, size_t{3}, all.size() + 1}) {
      const tac::board::HistoryTail tail = tac::board::ParseHistoryTail(bytes, count, {}, block);
      const size_t from = all.size() - std::min(count, all.size());
      FUZZ_CHECK(Encoded(tail.Entries) ==
                 std::vector<std::string>(all.begin() + static_cast<ptrdiff_t>(from), all.end()));
      FUZZ_CHECK(tail.Tally.EndsCleanly == whole.EndsCleanly);
      FUZZ_CHECK(tail.Tally.FromStart || count <= all.size());
      FUZZ_CHECK(tail.Tally.BrokenLines <= whole.BrokenLines);
      if (tail.Tally.FromStart) {
        FUZZ_CHECK(tail.Tally.BrokenLines == whole.BrokenLines);
        FUZZ_CHECK(tail.Tally.FirstBrokenLine == whole.FirstBrokenLine);
      }
    }
  }
}

// Where a cut keeps the last entries: From (the end, for none) and Settled start lines,
// the entries from From on are the last ones asked for, and Settled starts the last whole
// line.
void CheckCut(std::string_view bytes, const tac::board::HistoryContents& whole) {
  const int fd = memfd_create("history", MFD_CLOEXEC);
  FUZZ_CHECK(fd >= 0);
  FUZZ_CHECK(write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()));
  const auto size = static_cast<int64_t>(bytes.size());
  auto startsLine = [&](int64_t at) { return at == 0 || (at <= size && bytes[at - 1] == '\n'); };
  std::string_view wholeLines = bytes.substr(0, bytes.rfind('\n') + 1);
  if (!wholeLines.empty()) wholeLines.remove_suffix(1);
  const size_t before = wholeLines.rfind('\n');
  const int64_t settled = before == std::string_view::npos ? 0 : static_cast<int64_t>(before) + 1;
  const std::vector<std::string> all = Encoded(whole.Entries);
  for (const size_t count : {size_t{0}, size_t{1}, size_t{3}, all.size() + 1}) {
    const tac::board::HistoryCut cut = tac::board::FindHistoryCut(fd, "history", size, count);
    FUZZ_CHECK((cut.From == size || startsLine(cut.From)) && startsLine(cut.Settled));
    FUZZ_CHECK(cut.Settled == settled);
    std::vector<tac::board::HistoryEntry> kept;
    tac::board::StreamHistoryPart(fd, "history", cut.From, size,
                                  [&](const tac::board::HistoryEntry& e) { kept.push_back(e); });
    const size_t from = all.size() - std::min(count, all.size());
    FUZZ_CHECK(Encoded(kept) ==
               std::vector<std::string>(all.begin() + static_cast<ptrdiff_t>(from), all.end()));
  }
  close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  CheckNumbers(bytes);
  CheckDirectReading(bytes);
  const tac::board::HistoryContents history = tac::board::ParseHistory(bytes);
  FUZZ_CHECK(history.Length == size);
  FUZZ_CHECK((history.BrokenLines == 0) == (history.FirstBrokenLine == 0));
  CheckStreaming(bytes, history);
  CheckCut(bytes, history);
  std::string again;
  for (const tac::board::HistoryEntry& entry : history.Entries) {
    FUZZ_CHECK(entry.Id >= 1 && entry.Id <= tac::board::kLargestHistoryId);
    const std::string line = tac::board::EncodeHistoryLine(entry);
    FUZZ_CHECK(line.find('\n') == line.size() - 1);
    // A time that reads is the one it was read from, written again.
    if (const std::optional<std::time_t> time = tac::board::ParseUtcTimestamp(entry.Time)) {
      FUZZ_CHECK(tac::board::UtcTimestamp(*time) == entry.Time);
    }
    again += line;
  }
  const tac::board::HistoryContents reread = tac::board::ParseHistory(again);
  FUZZ_CHECK(reread.BrokenLines == 0);
  FUZZ_CHECK(reread.Entries.size() == history.Entries.size());
  std::string thrice;
  for (const tac::board::HistoryEntry& entry : reread.Entries)
    thrice += tac::board::EncodeHistoryLine(entry);
  FUZZ_CHECK(thrice == again);
  return 0;
}
