#include "board/history_entry.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "records/byte_fields.h"
#include "records/cp437_text.h"
#include "records/failure.h"
#include "records/json_text.h"
#include "records/locked_files.h"

namespace tac::board {
namespace {

constexpr std::array<std::pair<MessageChange, std::string_view>, 5> kChangeNames = {{
    {MessageChange::kSave, "save"},
    {MessageChange::kRevive, "revive"},
    {MessageChange::kRemove, "remove"},
    {MessageChange::kRestore, "restore"},
    {MessageChange::kReset, "reset"},
}};

// CP437 text as a JSON string.
std::string Cp437Json(const std::string& text) {
  return JsonString(Cp437ToUtf8(text));
}

// A string member into `out`: false when it is missing or no string.
bool ReadText(const JsonValue* value, std::string& out) {
  if (!value || value->kind != JsonValue::Kind::kString) return false;
  out = value->text;
  return true;
}

// A string member into `out` as CP437: false also for text CP437 cannot hold.
bool ReadCp437(const JsonValue* value, std::string& out) {
  std::string text;
  if (!ReadText(value, text)) return false;
  std::optional<std::string> bytes = Utf8ToCp437(text);
  if (bytes) out = std::move(*bytes);
  return bytes.has_value();
}

// One field of an entry: its JSON member, how it is written (nothing: the member is left
// out), and how it is read from the member's value (nullptr when the member is missing);
// false for a value it cannot take.
struct Field {
  std::string_view name;
  std::string (*write)(const HistoryEntry&);
  bool (*read)(const JsonValue*, HistoryEntry&);
};

// Every field, in the order a line holds them. The fields up to the lines are required; a
// field added later reads a missing member as its default, so that older lines still
// read, and is left out where it holds nothing, so that this BBS's own entries stay as
// they were. A reader ignores members it does not know, so older readers read the new
// lines too. WrittenLine below reads the same members in place: a field added here is
// added there too, where it sets the field on every line it takes (its entry is reused).
constexpr Field kFields[] = {
    {"id", [](const HistoryEntry& e) { return std::to_string(e.Id); },
     [](const JsonValue* v, HistoryEntry& e) {
       if (!v || v->kind != JsonValue::Kind::kNumber || v->number < 1 ||
           v->number > kLargestHistoryId) {
         return false;
       }
       e.Id = v->number;
       return true;
     }},
    {"time", [](const HistoryEntry& e) { return JsonString(e.Time); },
     [](const JsonValue* v, HistoryEntry& e) { return ReadText(v, e.Time); }},
    {"change", [](const HistoryEntry& e) { return JsonString(ChangeName(e.Change)); },
     [](const JsonValue* v, HistoryEntry& e) {
       std::string text;
       if (!ReadText(v, text)) return false;
       for (const auto& [value, name] : kChangeNames) {
         if (name == text) {
           e.Change = value;
           return true;
         }
       }
       return false;
     }},
    {"node",
     [](const HistoryEntry& e) { return e.Node ? std::to_string(*e.Node) : std::string("null"); },
     [](const JsonValue* v, HistoryEntry& e) {
       if (!v) return false;
       if (v->kind == JsonValue::Kind::kNull) return true;
       if (v->kind != JsonValue::Kind::kNumber || v->number < 0 || v->number > 32767) return false;
       e.Node = static_cast<int>(v->number);
       return true;
     }},
    {"program", [](const HistoryEntry& e) { return JsonString(e.Program); },
     [](const JsonValue* v, HistoryEntry& e) { return ReadText(v, e.Program); }},
    {"by", [](const HistoryEntry& e) { return Cp437Json(e.By); },
     [](const JsonValue* v, HistoryEntry& e) { return ReadCp437(v, e.By); }},
    {"author", [](const HistoryEntry& e) { return Cp437Json(e.Author); },
     [](const JsonValue* v, HistoryEntry& e) { return ReadCp437(v, e.Author); }},
    {"shown", [](const HistoryEntry& e) { return std::string(e.NameShown ? "true" : "false"); },
     [](const JsonValue* v, HistoryEntry& e) {
       if (!v || v->kind != JsonValue::Kind::kBool) return false;
       e.NameShown = v->flag;
       return true;
     }},
    {"lines",
     [](const HistoryEntry& e) {
       std::vector<std::string> lines;
       for (const std::string& line : e.Lines) lines.push_back(Cp437ToUtf8(line));
       return JsonStringArray(lines);
     },
     [](const JsonValue* v, HistoryEntry& e) {
       if (!v || v->kind != JsonValue::Kind::kStringArray) return false;
       for (const std::string& text : v->items) {
         std::optional<std::string> bytes = Utf8ToCp437(text);
         if (!bytes) return false;
         e.Lines.push_back(std::move(*bytes));
       }
       return true;
     }},
    // A message from another BBS: its origin, the MSGID serial there (both required of
    // it) and the origin BBS's name. Without an origin the other two are ignored.
    {"origin",
     [](const HistoryEntry& e) {
       return e.Origin ? JsonString(ftn::FormatFtnAddress(e.Origin->Address)) : std::string();
     },
     [](const JsonValue* v, HistoryEntry& e) {
       if (!v) return true;
       if (v->kind != JsonValue::Kind::kString) return false;
       std::optional<ftn::FtnAddress> address = ftn::ParseFtnAddress(v->text);
       if (address) e.Origin = NetworkOrigin{*address, 0, ""};
       return address.has_value();
     }},
    {"serial",
     [](const HistoryEntry& e) {
       return e.Origin ? std::to_string(e.Origin->Serial) : std::string();
     },
     [](const JsonValue* v, HistoryEntry& e) {
       if (!e.Origin) return true;
       if (!v || v->kind != JsonValue::Kind::kNumber || v->number < 0 || v->number > UINT32_MAX) {
         return false;
       }
       e.Origin->Serial = static_cast<uint32_t>(v->number);
       return true;
     }},
    {"bbs", [](const HistoryEntry& e) { return e.Origin ? Cp437Json(e.Origin->BbsName) : ""; },
     [](const JsonValue* v, HistoryEntry& e) {
       if (!e.Origin || !v) return true;
       return ReadCp437(v, e.Origin->BbsName);
     }},
};

// A line as EncodeHistoryLine writes it, read in place: its members in the written order,
// no blanks, numbers in their ranges, strings of plain ASCII without escapes (bytes the
// JSON reader takes as they stand, and CP437 reads them as they stand too). Anything else
// is left to the JSON reader.
class WrittenLine {
 public:
  explicit WrittenLine(std::string_view text) : text_(text) {}

  bool Read(HistoryEntry& e) {
    if (!Take("{\"id\":") || !Whole(kLargestHistoryId, e.Id) || e.Id < 1) return false;
    if (!Take(",\"time\":") || !Text(e.Time)) return false;
    if (!Take(",\"change\":") || !Change(e.Change)) return false;
    if (!Take(",\"node\":")) return false;
    if (Take("null")) {
      e.Node.reset();
    } else {
      int64_t node = 0;
      if (!Whole(32767, node)) return false;
      e.Node = static_cast<int>(node);
    }
    if (!Take(",\"program\":") || !Text(e.Program)) return false;
    if (!Take(",\"by\":") || !Text(e.By)) return false;
    if (!Take(",\"author\":") || !Text(e.Author)) return false;
    if (!Take(",\"shown\":")) return false;
    if (Take("true")) {
      e.NameShown = true;
    } else if (Take("false")) {
      e.NameShown = false;
    } else {
      return false;
    }
    if (!Take(",\"lines\":[") || !Lines(e.Lines)) return false;
    if (Take("}")) {
      e.Origin.reset();
      return pos_ == text_.size();
    }
    std::string_view address;
    int64_t serial = 0;
    if (!Take(",\"origin\":") || !Text(address) || !Take(",\"serial\":") ||
        !Whole(UINT32_MAX, serial)) {
      return false;
    }
    std::optional<ftn::FtnAddress> origin = ftn::ParseFtnAddress(address);
    if (!origin) return false;
    if (!e.Origin) e.Origin.emplace();
    e.Origin->Address = *origin;
    e.Origin->Serial = static_cast<uint32_t>(serial);
    if (!Take(",\"bbs\":") || !Text(e.Origin->BbsName) || !Take("}")) return false;
    return pos_ == text_.size();
  }

 private:
  // A word of known length, so that the comparison is a few loads rather than a call.
  template <size_t N>
  bool Take(const char (&word)[N]) {
    constexpr size_t kLength = N - 1;
    if (text_.size() - pos_ < kLength || std::memcmp(text_.data() + pos_, word, kLength) != 0) {
      return false;
    }
    pos_ += kLength;
    return true;
  }

  // Digits as the writer gives them (no sign, no leading zero), up to `largest`.
  bool Whole(int64_t largest, int64_t& out) {
    const size_t start = pos_;
    int64_t value = 0;
    while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') {
      if (pos_ - start >= 16) return false;  // no range here needs more
      value = value * 10 + (text_[pos_] - '0');
      ++pos_;
    }
    const size_t digits = pos_ - start;
    if (digits == 0 || (digits > 1 && text_[start] == '0') || value > largest) return false;
    out = value;
    return true;
  }

  bool Text(std::string_view& out) {
    if (!Take("\"")) return false;
    const size_t start = pos_;
    // Eight bytes at a time while none of them is a quote, a backslash, a control byte or
    // beyond ASCII; the bytes from the first word that may hold one are looked at singly.
    constexpr uint64_t kOnes = 0x0101010101010101;
    constexpr uint64_t kHigh = 0x8080808080808080;
    auto anyZero = [](uint64_t v) { return (v - kOnes) & ~v & kHigh; };
    while (text_.size() - pos_ >= 8) {
      uint64_t word = 0;
      std::memcpy(&word, text_.data() + pos_, 8);
      const uint64_t special = ((word - kOnes * 0x20) & ~word & kHigh) | (word & kHigh) |
                               anyZero(word ^ (kOnes * '"')) | anyZero(word ^ (kOnes * '\\'));
      if (special != 0) break;
      pos_ += 8;
    }
    bool plain = true;
    for (; pos_ < text_.size() && text_[pos_] != '"'; ++pos_) {
      const auto c = static_cast<uint8_t>(text_[pos_]);
      plain &= c >= 0x20 && c < 0x80 && c != '\\';
    }
    if (!plain || pos_ == text_.size()) return false;
    out = text_.substr(start, pos_++ - start);
    return true;
  }

  bool Text(std::string& out) {
    std::string_view text;
    if (!Text(text)) return false;
    out.assign(text);
    return true;
  }

  bool Change(MessageChange& out) {
    std::string_view text;
    if (!Text(text)) return false;
    for (const auto& [value, name] : kChangeNames) {
      if (name == text) {
        out = value;
        return true;
      }
    }
    return false;
  }

  // The lines up to the closing bracket, each string kept in the room of the one before.
  bool Lines(std::vector<std::string>& lines) {
    size_t count = 0;
    if (!Take("]")) {
      do {
        std::string_view text;
        if (!Text(text)) return false;
        if (count < lines.size()) {
          lines[count].assign(text);
        } else {
          lines.emplace_back(text);
        }
        ++count;
      } while (Take(","));
      if (!Take("]")) return false;
    }
    lines.resize(count);
    return true;
  }

  std::string_view text_;
  size_t pos_ = 0;
};

}  // namespace

std::string_view ChangeName(MessageChange change) {
  for (const auto& [value, name] : kChangeNames) {
    if (value == change) return name;
  }
  return "save";
}

std::string EncodeHistoryLine(const HistoryEntry& entry) {
  std::string out = "{";
  for (const Field& field : kFields) {
    const std::string value = field.write(entry);
    if (value.empty()) continue;
    if (out.size() > 1) out += ',';
    out += '"';
    out += field.name;
    out += "\":" + value;
  }
  out += "}\n";
  return out;
}

std::optional<HistoryEntry> ParseHistoryLine(std::string_view line) {
  HistoryEntry entry;
  if (!ReadHistoryLine(line, entry)) return std::nullopt;
  return entry;
}

bool ReadWrittenHistoryLine(std::string_view line, HistoryEntry& entry) {
  return WrittenLine(line).Read(entry);
}

std::optional<HistoryEntry> ParseHistoryLineAsJson(std::string_view line) {
  std::optional<JsonObject> object = ParseJsonObject(line);
  if (!object) return std::nullopt;
  HistoryEntry entry;
  for (const Field& field : kFields) {
    auto found = object->find(field.name);
    if (!field.read(found == object->end() ? nullptr : &found->second, entry)) return std::nullopt;
  }
  return entry;
}

bool ReadHistoryLine(std::string_view line, HistoryEntry& entry) {
  if (ReadWrittenHistoryLine(line, entry)) return true;
  std::optional<HistoryEntry> read = ParseHistoryLineAsJson(line);
  if (read) entry = std::move(*read);
  return read.has_value();
}

int64_t NextHistoryId(int64_t last) {
  if (last >= kLargestHistoryId) {
    throw Failure(kOverflow, std::string(kHistoryFileName) + ": its last entry's id " +
                                 std::to_string(last) +
                                 " leaves none for the next; remove that line to go on");
  }
  return last + 1;
}

std::string OriginBbsName(const NetworkOrigin& origin, size_t width) {
  const std::string name =
      origin.BbsName.empty() ? ftn::FormatFtnAddress(origin.Address) : origin.BbsName;
  return TrimTrailingBlanks(std::string_view(name).substr(0, width));
}

std::string MessageId(const NetworkOrigin& origin) {
  char serial[9];
  std::snprintf(serial, sizeof serial, "%08x", origin.Serial);
  return ftn::FormatFtnAddress(origin.Address) + " " + serial;
}

}  // namespace tac::board
