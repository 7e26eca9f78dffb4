#pragma once
// gvtacbrd.his, the message's history beside the shared files: JSON Lines, one entry a
// line, oldest first. It only grows by whole lines; once it holds an eighth more entries
// than the sysop keeps (gvtacbrd.hsz, default 10 000), or when its last line is broken,
// the next change replaces it with a new file of the entries kept (and no broken line;
// see history_trim.h). Readers skip a broken line (a crash mid-line on an old system, a
// hand edit, a line longer than kLongestHistoryLine) and go on, holding a few MB at most
// whatever the file.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board/history_entry.h"
#include "records/file_replacement.h"

namespace tac::board {

inline constexpr int64_t kDefaultHistorySize = 10000;
inline constexpr int64_t kLargestHistorySize = 1000000;

struct HistoryContents {
  std::vector<HistoryEntry> Entries;
  size_t BrokenLines = 0;
  size_t FirstBrokenLine = 0;  // numbered from 1; 0 when none is broken
  bool EndsCleanly = true;     // empty, or its last byte ends a line
  size_t Length = 0;           // bytes
};

HistoryContents ParseHistory(std::string_view bytes);

// The history at `path`; an empty one when the file is missing. Throws a Failure when it
// cannot be read.
HistoryContents ReadHistory(const std::string& path);

// The most of one line a streaming reader holds: a longer line is a broken line. The
// longest entry these programs write (a message's lines, each escaped) is far shorter.
inline constexpr size_t kLongestHistoryLine = 1024 * 1024;

// What a streaming read of a history found beside its entries.
struct HistoryTally {
  size_t Lines = 0;  // lines read
  size_t BrokenLines = 0;
  size_t FirstBrokenLine = 0;  // numbered from 1 (from the end, for a read from the end)
  bool FromStart = true;       // every line read, from the first
  bool EndsCleanly = true;     // empty, or its last byte ends a line
  size_t Length = 0;           // bytes
};

// The history at `path` read from its start in blocks, each entry given to `each` as it
// is read, so memory stays flat whatever the file; an empty one when the file is missing.
// Gives the entries and counts ParseHistory gives for its lines up to kLongestHistoryLine.
// Throws a Failure when it cannot be read.
HistoryTally StreamHistory(const std::string& path,
                           const std::function<void(const HistoryEntry&)>& each);

// The last `count` entries that `wanted` takes (every entry, when it is empty), read from
// the end of the history at `path` back only as far as they lie, oldest first. The tally
// counts the lines read; its FromStart tells whether that was every line.
struct HistoryTail {
  std::vector<HistoryEntry> Entries;
  HistoryTally Tally;
};
HistoryTail ReadHistoryTail(const std::string& path, size_t count,
                            const std::function<bool(const HistoryEntry&)>& wanted = {});

// The same two readers over bytes in memory, read `block` bytes at a time (for tests).
HistoryTail ParseHistoryTail(std::string_view bytes, size_t count,
                             const std::function<bool(const HistoryEntry&)>& wanted, size_t block);
HistoryTally ParseHistoryStream(std::string_view bytes,
                                const std::function<void(const HistoryEntry&)>& each, size_t block);

// A quick look at a history, for a change that appends to it: the lines counted, only the
// last few read.
struct HistoryGlance {
  size_t Lines = 0;                // line feeds, so whole lines
  std::vector<HistoryEntry> Last;  // the last entries read, oldest first
  bool LastReads = true;           // the last line reads as an entry (or there is none)
  bool EndsCleanly = true;         // empty, or its last byte ends a line
  size_t Length = 0;               // bytes
};
HistoryGlance GlanceAtHistory(std::string_view bytes, size_t lastEntries);

// The same glance at the history file at `path` (an empty one when it is missing), which
// reads a long history's first line and its end only: its lines are counted by the ids of
// its first and last entries, as a history written by these programs numbers its entries
// one by one. A file whose ends do not read so has its line feeds counted in blocks. Its
// end is read up to a few MB (past them lie only broken lines). Throws a Failure when it
// cannot be read.
HistoryGlance GlanceAtHistoryFile(const std::string& path, size_t lastEntries);

// The same glance at the end of the history file at `path` alone, its lines not counted
// (Lines is 0): for a change under the lock, which reads at most a few MB whatever the
// file. Throws a Failure when it cannot be read.
HistoryGlance GlanceAtHistoryEnd(const std::string& path, size_t lastEntries);

// The first entry with `id` in the history at `path`, and where its line starts, read
// from the start in blocks; the tally counts every line.
struct FoundEntry {
  std::optional<HistoryEntry> Entry;
  int64_t Start = 0;
  HistoryTally Tally;
};
FoundEntry FindHistoryEntry(const std::string& path, int64_t id);

// The entry of the line that starts at `start` in the history at `path`; nothing for a
// broken line or none.
std::optional<HistoryEntry> HistoryEntryAt(const std::string& path, int64_t start);

// Where a history of `size` bytes, open at `fd`, is cut to keep its last `count` entries:
// From is where the first of them starts (0 when it holds fewer; `size` for none), Settled
// where its last whole line starts (0 for none): the lines before it belong to no change
// in progress, so they stay as they are for as long as the file stands.
struct HistoryCut {
  int64_t From = 0;
  int64_t Settled = 0;
};
HistoryCut FindHistoryCut(int fd, const std::string& path, int64_t size, size_t count);

// StreamHistory over the bytes from `from` up to `to` of the history open at `fd`.
HistoryTally StreamHistoryPart(int fd, const std::string& path, int64_t from, int64_t to,
                               const std::function<void(const HistoryEntry&)>& each);

// The highest id the history gives, 0 for none.
int64_t LastHistoryId(const HistoryContents& history);

// The number of entries the sysop keeps: the first line of the file at `path` as a whole
// number from 1 to kLargestHistorySize; kDefaultHistorySize when the file is missing or
// holds anything else.
int64_t ReadHistorySize(const std::string& path);

// "gvtacbrd.his: 2 broken lines skipped (the first is line 7)".
std::string BrokenHistoryNote(const HistoryContents& history);
// The same for a streaming read; one from the end that stopped short of the first line
// says what it read: "gvtacbrd.his: 1 broken line skipped in the last 12 lines".
std::string BrokenHistoryNote(const HistoryTally& tally);

// ReplaceFiles, with `entry` entered in the history in the same change: its Id set to one
// more than the history's last, its Time (when empty) to now. Returns the entry as
// written. Only the history's end is read; a history whose last line is broken or left
// unended is first written anew without its broken lines (and the sysop's log told once). A history
// past its bound is cut before the lock is taken (TrimLongHistory), not here.
HistoryEntry ReplaceFilesWithEntry(const SharedFilesLock& held, std::vector<Replacement> changes,
                                   HistoryEntry entry);

}  // namespace tac::board
