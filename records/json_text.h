#pragma once
// The little JSON the history and the message's export speak: strings, whole numbers,
// true/false/null and arrays of strings, in objects one level deep.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tac {

// `utf8` as a JSON string with its quotes. Besides what JSON demands, <, >, & and the
// line and paragraph separators are escaped, so the text is safe inside a web page too.
std::string JsonString(std::string_view utf8);

// An array of JSON strings.
std::string JsonStringArray(const std::vector<std::string>& items);

struct JsonValue {
  enum class Kind { kNull, kBool, kNumber, kString, kStringArray };
  Kind kind = Kind::kNull;
  bool flag = false;
  int64_t number = 0;
  std::string text;  // UTF-8
  std::vector<std::string> items;
};
using JsonObject = std::map<std::string, JsonValue, std::less<>>;

// One object whose members hold the values above; blanks around tokens allowed. Nothing
// for anything else: a nested object, a fraction, a duplicate or malformed member, text
// that is not UTF-8, bytes after the object.
std::optional<JsonObject> ParseJsonObject(std::string_view text);

}  // namespace tac
