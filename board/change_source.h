#pragma once
// Who makes this process's changes of the message, for their entries in the history: the
// program, the node and the caller (or sysop) as the BBS named them. A program sets it
// once it knows; until then its changes are entered under the program's name alone.
#include <optional>
#include <string>
#include <vector>

#include "board/history_entry.h"
#include "records/status_record.h"

namespace tac::board {

struct ChangeSource {
  std::string Program;
  std::optional<int> Node;
  std::string By;  // CP437, as the BBS gave it
};

void SetChangeSource(ChangeSource source);
const ChangeSource& CurrentChangeSource();

// The history entry for `change` of the message that `status` and `lines` describe (for
// a removal or a reset, the message taken away; no lines when there was none), made by
// this process's source. A save's author is the caller's whole name, which the status
// holds cut to 30 characters.
HistoryEntry MessageEntry(MessageChange change, const StatusRecord& status,
                          const std::vector<std::string>& lines);

}  // namespace tac::board
