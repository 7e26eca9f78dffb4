// gvhost message: the sysop's commands on the public message, from the shell.
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "board/change_source.h"
#include "board/history_entry.h"
#include "board/message_rules.h"
#include "board/operations.h"
#include "board/snapshot.h"
#include "host/commands/command_line.h"
#include "host/commands/commands.h"
#include "host/files/message_export.h"
#include "host/host_error.h"
#include "records/byte_fields.h"
#include "records/cp437_text.h"

namespace tac::host {
namespace {

using board::HistoryEntry;

// The history's broken lines told once, when there are any.
void TellBrokenLines(const std::string& note) {
  if (!note.empty()) std::cerr << "gvhost: " << note << "\n";
}

// The sysop's changes are entered under gvhost and the configuration's sysop name.
void ChangesBySysop() {
  const board::Snapshot snapshot = board::TakeSnapshot({.text = board::TextWanted::kNone});
  std::string name = TrimTrailingBlanks(std::string(snapshot.config.SysopName.c_str()));
  board::SetChangeSource({"gvhost", std::nullopt, name.empty() ? "sysop" : name});
}

// An ID as the sysop gives it: a whole number of the history's range, nothing else.
std::optional<int64_t> HistoryId(const std::string& text) {
  int64_t id = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, id);
  if (error != std::errc() || stop != end || id < 1 || id > board::kLargestHistoryId) {
    return std::nullopt;
  }
  return id;
}

// Letter case and outer blanks do not count, so --author " raven" finds the entries of RAVEN.
bool SameName(std::string_view a, std::string_view b) {
  return UpperCase(TrimTrailingBlanks(TrimLeadingBlanks(a))) ==
         UpperCase(TrimTrailingBlanks(TrimLeadingBlanks(b)));
}

// The history's columns, and one entry's cells under them (UTF-8). A listing that holds a
// message from another BBS has two more columns before the first line: that BBS and the
// message's MSGID ("-" for this BBS's own).
constexpr ptrdiff_t kOriginColumn = 6;

std::vector<std::string> HistoryHeader(bool origins) {
  std::vector<std::string> header = {"ID", "TIME", "NODE", "AUTHOR", "NAME", "CHANGE"};
  if (origins) header.insert(header.end(), {"ORIGIN BBS", "MSGID"});
  header.push_back("FIRST LINE");
  return header;
}

// CP437 text as its glyphs in UTF-8 at the end of `out`; a run of printable ASCII, the
// most of any text, is its own glyphs.
void AppendGlyphs(std::string& out, std::string_view cp437) {
  while (!cp437.empty()) {
    const auto* special = std::find_if(cp437.begin(), cp437.end(), [](char c) {
      return static_cast<uint8_t>(c) < 0x20 || static_cast<uint8_t>(c) >= 0x7F;
    });
    const auto plain = static_cast<size_t>(special - cp437.begin());
    out.append(cp437.substr(0, plain));
    if (plain < cp437.size()) out += Cp437GlyphsToUtf8(cp437.substr(plain, 1));
    cp437.remove_prefix(std::min(cp437.size(), plain + 1));
  }
}

void AppendNumber(std::string& out, int64_t number) {
  char digits[24];
  const auto [end, error] = std::to_chars(std::begin(digits), std::end(digits), number);
  out.append(digits, end);
}

// One entry's cells, written into `cells` so that their room is kept from entry to entry;
// the first line's left empty without `firstLine` (where only the widths are wanted, the
// last column's is not).
void FillHistoryCells(const HistoryEntry& entry, bool origins, std::vector<std::string>& cells,
                      bool firstLine = true) {
  cells.resize(origins ? 9 : 7);
  for (std::string& cell : cells) cell.clear();
  AppendNumber(cells[0], entry.Id);
  cells[1] = entry.Time;
  if (entry.Node) {
    AppendNumber(cells[2], *entry.Node);
  } else {
    cells[2] = "-";
  }
  AppendGlyphs(cells[3], entry.Author.empty() ? std::string_view("(none)") : entry.Author);
  cells[4] = entry.NameShown ? "shown" : "secret";
  cells[5] = board::ChangeName(entry.Change);
  if (origins) {
    if (entry.Origin) {
      AppendGlyphs(cells[6], board::OriginBbsName(*entry.Origin));
      cells[7] = board::MessageId(*entry.Origin);
    } else {
      cells[6] = cells[7] = "-";
    }
  }
  if (firstLine && !entry.Lines.empty()) AppendGlyphs(cells.back(), entry.Lines.front());
}

std::vector<std::string> HistoryCells(const HistoryEntry& entry, bool origins) {
  std::vector<std::string> cells;
  FillHistoryCells(entry, origins, cells);
  return cells;
}

bool FromElsewhere(const HistoryEntry& entry) {
  return entry.Origin.has_value();
}

// Characters in UTF-8 text: its bytes that start one.
size_t Characters(std::string_view text) {
  return static_cast<size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// Columns as wide as their widest cell, two blanks apart; no row ends in blanks.
// The last column is never padded, so its width is not needed.
void Widen(std::vector<size_t>& widths, const std::vector<std::string>& row) {
  widths.resize(std::max(widths.size(), row.size()));
  for (size_t i = 0; i + 1 < row.size(); ++i) widths[i] = std::max(widths[i], Characters(row[i]));
}

size_t Digits(int64_t number) {
  size_t digits = 1;
  for (; number >= 10; number /= 10) ++digits;
  return digits;
}

// Widen by the cells FillHistoryCells gives the entry, but the first line, without
// writing them where that is quick: each CP437 byte shows as one glyph.
void WidenByEntry(std::vector<size_t>& widths, const HistoryEntry& entry,
                  std::vector<std::string>& scratch) {
  if (entry.Origin) {
    FillHistoryCells(entry, true, scratch, false);
    Widen(widths, scratch);
    return;
  }
  const size_t cells[] = {
      Digits(entry.Id),
      Characters(entry.Time),
      entry.Node ? Digits(*entry.Node) : 1,
      entry.Author.empty() ? std::string_view("(none)").size() : entry.Author.size(),
      std::string_view(entry.NameShown ? "shown" : "secret").size(),
      board::ChangeName(entry.Change).size(),
      1,
      1};
  widths.resize(std::max(widths.size(), std::size(cells)));
  for (size_t i = 0; i < std::size(cells); ++i) widths[i] = std::max(widths[i], cells[i]);
}

void AppendAlignedRow(std::string& out, const std::vector<size_t>& widths,
                      const std::vector<std::string>& row) {
  const size_t start = out.size();
  for (size_t i = 0; i < row.size(); ++i) {
    if (i > 0) out += "  ";
    out += row[i];
    if (i + 1 == row.size()) break;
    const size_t shown = Characters(row[i]);
    if (shown < widths[i]) out.append(widths[i] - shown, ' ');
  }
  size_t end = out.size();
  while (end > start && out[end - 1] == ' ') --end;
  out.resize(end);
  out += '\n';
}

std::string AlignedRows(const std::vector<std::vector<std::string>>& rows) {
  std::vector<size_t> widths;
  for (const auto& row : rows) Widen(widths, row);
  std::string out;
  for (const auto& row : rows) AppendAlignedRow(out, widths, row);
  return out;
}

int Show(const Arguments& args) {
  const std::string dir = Directory(args);
  MessageFormat format = MessageFormat::kText;
  if (std::optional<std::string> name = args.Value("--format")) {
    std::optional<MessageFormat> parsed = ParseMessageFormat(*name);
    if (!parsed) throw HostError("--format needs text, json or html, not \"" + *name + "\"");
    format = *parsed;
  }
  std::optional<std::string> output = args.Value("--output");
  if (!args.Rest().empty()) throw HostError("message show takes no file names");
  const std::string bytes = RenderMessage(ReadPublicMessage(dir), format);
  if (output) {
    WriteFileAtomically(*output, bytes);
  } else {
    std::cout << bytes;
  }
  return 0;
}

int History(const Arguments& args) {
  const std::string dir = Directory(args);
  int16_t last = args.Number("--last", 0);
  if (last < 0) throw HostError("--last needs a number of entries, 1 or more");
  std::optional<std::string> author = args.Value("--author");
  if (!args.Rest().empty()) throw HostError("message history takes no file names");
  std::filesystem::current_path(dir);
  const std::function<bool(const HistoryEntry&)> wanted = [&](const HistoryEntry& e) {
    return !author || SameName(e.Author, *author);
  };
  if (last > 0) {
    // Read from the end, only as far back as the entries shown lie.
    const board::HistoryTail tail =
        board::ReadMessageHistoryTail(static_cast<size_t>(last), wanted);
    if (tail.Tally.BrokenLines > 0) TellBrokenLines(board::BrokenHistoryNote(tail.Tally));
    const bool origins = std::any_of(tail.Entries.begin(), tail.Entries.end(), FromElsewhere);
    std::vector<std::vector<std::string>> rows = {HistoryHeader(origins)};
    for (const HistoryEntry& entry : tail.Entries) rows.push_back(HistoryCells(entry, origins));
    std::cout << AlignedRows(rows);
    return 0;
  }
  // The whole history streams in two passes, the columns' widths taken in the first
  // (the origins' columns among them, dropped when no entry has one), so memory stays
  // flat however long it is.
  std::vector<size_t> widths;
  Widen(widths, HistoryHeader(true));
  bool origins = false;
  std::vector<std::string> cells;
  std::string out;
  auto flush = [&] {
    std::cout.write(out.data(), static_cast<std::streamsize>(out.size()));
    out.clear();
  };
  board::StreamMessageHistoryTwice(
      [&](const HistoryEntry& e) {
        if (!wanted(e)) return;
        origins = origins || FromElsewhere(e);
        WidenByEntry(widths, e, cells);
      },
      [&](const board::HistoryTally& tally) {
        if (tally.BrokenLines > 0) TellBrokenLines(board::BrokenHistoryNote(tally));
        if (!origins) {
          widths.erase(widths.begin() + kOriginColumn, widths.begin() + kOriginColumn + 2);
        }
        AppendAlignedRow(out, widths, HistoryHeader(origins));
      },
      [&](const HistoryEntry& e) {
        if (!wanted(e)) return;
        FillHistoryCells(e, origins, cells);
        AppendAlignedRow(out, widths, cells);
        if (out.size() >= 64 * 1024) flush();
      });
  flush();
  return 0;
}

int Remove(const Arguments& args) {
  std::filesystem::current_path(Directory(args));
  if (!args.Rest().empty()) throw HostError("message remove takes no file names");
  ChangesBySysop();
  std::optional<StatusRecord> removed = board::Remove();
  if (!removed) {
    std::cerr << "gvhost: there is no message to remove; nothing was changed\n";
    return 1;
  }
  const std::string author = TrimTrailingBlanks(std::string(removed->Author.c_str()));
  std::cout << "removed the message of "
            << (board::ShowsAuthor(*removed) ? Cp437GlyphsToUtf8(author)
                                             : Cp437GlyphsToUtf8(author) + " (secret)")
            << "; callers see the default message\n";
  return 0;
}

int Restore(const Arguments& args) {
  std::filesystem::current_path(Directory(args));
  std::vector<std::string> rest = args.Rest();
  if (rest.size() != 1) throw HostError("message restore needs one ID from message history");
  const std::optional<int64_t> id = HistoryId(rest[0]);
  if (!id) {
    std::cerr << "gvhost: " << rest[0] << " is no ID of the history (a whole number from 1 to "
              << board::kLargestHistoryId << "); nothing was changed\n";
    return 1;
  }
  ChangesBySysop();
  const board::Restored restored = board::Restore(*id);
  TellBrokenLines(restored.brokenNote);
  if (!restored.entry) {
    std::cerr << "gvhost: the history holds no message with ID " << *id
              << "; nothing was changed\n";
    return 1;
  }
  if (!restored.refused.empty()) {
    std::cerr << "gvhost: message " << *id << " is not restored: " << restored.refused
              << "; nothing was changed\n";
    return 1;
  }
  const HistoryEntry& entry = *restored.entry;
  std::cout << "restored message " << *id << " of " << Cp437GlyphsToUtf8(entry.Author)
            << (entry.NameShown ? "" : " (secret)") << ", shown from its first time\n";
  return 0;
}

int Revive(const Arguments& args) {
  std::filesystem::current_path(Directory(args));
  if (!args.Rest().empty()) throw HostError("message revive takes no file names");
  ChangesBySysop();
  if (!board::HoldsMessage(board::Revive())) {
    // The door's ! writes such a status all the same; gvhost does what it does.
    std::cerr << "gvhost: there is no message to revive; the status counts one showing and "
                 "no expiry, as the door's ! leaves it\n";
    return 1;
  }
  std::cout << "revived: the message is shown again from its first time\n";
  return 0;
}

constexpr Option kShowOptions[] = {{"--format", OptionKind::kValue},
                                   {"--output", OptionKind::kValue}};
constexpr Option kHistoryOptions[] = {{"--last", OptionKind::kValue},
                                      {"--author", OptionKind::kValue}};
constexpr OptionList kShowOptionLists[] = {kDirOption, kShowOptions};
constexpr OptionList kHistoryOptionLists[] = {kDirOption, kHistoryOptions};
constexpr OptionList kDirOnly[] = {kDirOption};

constexpr Usage kShowUsage[] = {{"[--dir DIR] [--format text|json|html] [--output FILE]",
                                 "The message as callers see it now; --output writes it to FILE "
                                 "atomically.\nNeeds only read access to DIR."}};
constexpr Usage kHistoryUsage[] = {
    {"[--dir DIR] [--last N] [--author NAME]",
     "One line for each change of the message in DIR/gvtacbrd.his, its ID first."}};
constexpr Usage kRemoveUsage[] = {
    {"[--dir DIR]", "Take the message down: callers see the default message, as after expiry."}};
constexpr Usage kRestoreUsage[] = {
    {"[--dir DIR] ID", "Make the message of history entry ID current again, shown from 0."}};
constexpr Usage kReviveUsage[] = {
    {"[--dir DIR]", "What the door's ! does: the message is shown again from its first time."}};

constexpr Command kSubCommands[] = {
    {.Name = "show", .Usages = kShowUsage, .Options = kShowOptionLists, .Run = Show},
    {.Name = "history", .Usages = kHistoryUsage, .Options = kHistoryOptionLists, .Run = History},
    {.Name = "remove", .Usages = kRemoveUsage, .Options = kDirOnly, .Run = Remove},
    {.Name = "restore", .Usages = kRestoreUsage, .Options = kDirOnly, .Run = Restore},
    {.Name = "revive", .Usages = kReviveUsage, .Options = kDirOnly, .Run = Revive},
};

}  // namespace

constinit const Command kMessageCommand = {.Name = "message", .SubCommands = kSubCommands};

}  // namespace tac::host
