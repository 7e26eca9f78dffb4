#include "board/history_entry.h"

#include <array>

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

// One field of an entry: its JSON member, how it is written, and how it is read from the
// member's value (nullptr when the member is missing); false for a value it cannot take.
struct Field {
  std::string_view name;
  std::string (*write)(const HistoryEntry&);
  bool (*read)(const JsonValue*, HistoryEntry&);
};

// Every field, in the order a line holds them. Each of these is required; a field added
// later reads a missing member as its default, so that older lines still read.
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
    if (out.size() > 1) out += ',';
    out += '"';
    out += field.name;
    out += "\":" + field.write(entry);
  }
  out += "}\n";
  return out;
}

std::optional<HistoryEntry> ParseHistoryLine(std::string_view line) {
  std::optional<JsonObject> object = ParseJsonObject(line);
  if (!object) return std::nullopt;
  HistoryEntry entry;
  for (const Field& field : kFields) {
    auto found = object->find(field.name);
    if (!field.read(found == object->end() ? nullptr : &found->second, entry)) return std::nullopt;
  }
  return entry;
}

int64_t NextHistoryId(int64_t last) {
  if (last >= kLargestHistoryId) {
    throw Failure(kOverflow, std::string(kHistoryFileName) + ": its last entry's id " +
                                 std::to_string(last) +
                                 " leaves none for the next; remove that line to go on");
  }
  return last + 1;
}

std::string UtcTimestamp(std::time_t when) {
  std::tm parts{};
  gmtime_r(&when, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

}  // namespace tac::board
