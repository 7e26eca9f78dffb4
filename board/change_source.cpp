#include "board/change_source.h"

#include "records/byte_fields.h"

namespace tac::board {
namespace {

ChangeSource& Source() {
  static ChangeSource source;
  return source;
}

}  // namespace

void SetChangeSource(ChangeSource source) {
  Source() = std::move(source);
}

const ChangeSource& CurrentChangeSource() {
  return Source();
}

HistoryEntry MessageEntry(MessageChange change, const StatusRecord& status,
                          const std::vector<std::string>& lines) {
  const ChangeSource& source = CurrentChangeSource();
  HistoryEntry entry;
  entry.Change = change;
  entry.Program = source.Program;
  entry.Node = source.Node;
  entry.By = source.By;
  if (status.MsgPresent != 1) return entry;
  entry.Author = TrimTrailingBlanks(std::string(status.Author.c_str()));
  if (change == MessageChange::kSave && !source.By.empty()) entry.Author = source.By;
  entry.NameShown = status.NameShown == 1;
  entry.Lines = lines;
  return entry;
}

}  // namespace tac::board
