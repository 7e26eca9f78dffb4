#include "records/history_entry.h"

#include <array>

#include "records/cp437_text.h"
#include "records/failure.h"
#include "records/json_text.h"

namespace tac {
namespace {

constexpr std::array<std::pair<MessageChange, std::string_view>, 5> kChangeNames = {{
    {MessageChange::kSave, "save"},
    {MessageChange::kRevive, "revive"},
    {MessageChange::kRemove, "remove"},
    {MessageChange::kRestore, "restore"},
    {MessageChange::kReset, "reset"},
}};

const JsonValue* Member(const JsonObject& object, std::string_view name, JsonValue::Kind kind) {
  auto found = object.find(name);
  if (found == object.end() || found->second.kind != kind) return nullptr;
  return &found->second;
}

std::optional<std::string> Cp437Member(const JsonObject& object, std::string_view name) {
  const JsonValue* value = Member(object, name, JsonValue::Kind::kString);
  if (!value) return std::nullopt;
  return Utf8ToCp437(value->text);
}

}  // namespace

std::string_view ChangeName(MessageChange change) {
  for (const auto& [value, name] : kChangeNames) {
    if (value == change) return name;
  }
  return "save";
}

std::string EncodeHistoryLine(const HistoryEntry& entry) {
  std::vector<std::string> lines;
  for (const std::string& line : entry.Lines) lines.push_back(Cp437ToUtf8(line));
  std::string out = "{\"id\":" + std::to_string(entry.Id);
  out += ",\"time\":" + JsonString(entry.Time);
  out += ",\"change\":" + JsonString(ChangeName(entry.Change));
  out += ",\"node\":" + (entry.Node ? std::to_string(*entry.Node) : std::string("null"));
  out += ",\"program\":" + JsonString(entry.Program);
  out += ",\"by\":" + JsonString(Cp437ToUtf8(entry.By));
  out += ",\"author\":" + JsonString(Cp437ToUtf8(entry.Author));
  out += ",\"shown\":" + std::string(entry.NameShown ? "true" : "false");
  out += ",\"lines\":" + JsonStringArray(lines);
  out += "}\n";
  return out;
}

std::optional<HistoryEntry> ParseHistoryLine(std::string_view line) {
  std::optional<JsonObject> object = ParseJsonObject(line);
  if (!object) return std::nullopt;
  HistoryEntry entry;
  const JsonValue* id = Member(*object, "id", JsonValue::Kind::kNumber);
  const JsonValue* time = Member(*object, "time", JsonValue::Kind::kString);
  const JsonValue* change = Member(*object, "change", JsonValue::Kind::kString);
  const JsonValue* program = Member(*object, "program", JsonValue::Kind::kString);
  const JsonValue* shown = Member(*object, "shown", JsonValue::Kind::kBool);
  const JsonValue* lines = Member(*object, "lines", JsonValue::Kind::kStringArray);
  std::optional<std::string> by = Cp437Member(*object, "by");
  std::optional<std::string> author = Cp437Member(*object, "author");
  if (!id || id->number < 1 || id->number > kLargestHistoryId || !time || !change || !program ||
      !shown || !lines || !by || !author) {
    return std::nullopt;
  }
  auto node = object->find("node");
  if (node == object->end()) return std::nullopt;
  if (node->second.kind == JsonValue::Kind::kNumber) {
    if (node->second.number < 0 || node->second.number > 32767) return std::nullopt;
    entry.Node = static_cast<int>(node->second.number);
  } else if (node->second.kind != JsonValue::Kind::kNull) {
    return std::nullopt;
  }
  bool known = false;
  for (const auto& [value, name] : kChangeNames) {
    if (name == change->text) {
      entry.Change = value;
      known = true;
    }
  }
  if (!known) return std::nullopt;
  for (const std::string& text : lines->items) {
    std::optional<std::string> bytes = Utf8ToCp437(text);
    if (!bytes) return std::nullopt;
    entry.Lines.push_back(std::move(*bytes));
  }
  entry.Id = id->number;
  entry.Time = time->text;
  entry.Program = program->text;
  entry.By = std::move(*by);
  entry.Author = std::move(*author);
  entry.NameShown = shown->flag;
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

}  // namespace tac
