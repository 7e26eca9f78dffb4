#pragma once
// The message the caller writes in this session: the lines the editor took and how many
// of them make the message. It lives in memory only until it is saved or sent.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tac {

class Message {
 public:
  // Room for maxLines empty lines and no count yet (none for a negative maxLines).
  static Message Blank(int16_t maxLines);

  // The lines as typed: lines[0] is line 1. The editor keeps MaxLines of them.
  std::vector<std::string> lines;
  // Set each time the editor finishes; none before the first edit.
  std::optional<int16_t> count;

  // The number of lines that make the message (0 before the first edit).
  int16_t Count() const { return count.value_or(0); }
  // Lines 1 to Count(); lines the buffer lacks read as empty.
  std::vector<std::string> Entered() const;
};

}  // namespace tac
