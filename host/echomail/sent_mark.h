#pragma once
// gvtacbrd.snt: the history entry up to which the local saves have been sent, by its id
// and its time. Both are kept so that a history started afresh, whose ids begin at 1
// again, is told from the one the saves were sent from: its entries are still sent.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tac::host {

inline constexpr const char* kSentMarkName = "gvtacbrd.snt";

struct SentMark {
  int64_t id = 0;
  std::string time;  // the entry's time, UTC, ISO 8601 as the history writes it
  bool operator==(const SentMark&) const = default;
};

// "57 2027-01-03T21:04:00Z" and its line feed.
std::string EncodeSentMark(const SentMark& mark);
// The mark a file's text holds; nothing for any other text.
std::optional<SentMark> ParseSentMark(std::string_view text);

// The mark in the file at `path`: nothing when there is none, or when the file holds
// anything else (told to the sysop's log). No link, no FIFO is followed or read.
std::optional<SentMark> ReadSentMark(const std::string& path);

// Replaces the file at `path` with `mark`: written new beside it, flushed, renamed in, so
// a crash leaves the old mark or the new one whole.
void WriteSentMark(const std::string& path, const SentMark& mark);

}  // namespace tac::host
