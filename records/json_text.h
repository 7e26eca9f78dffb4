#pragma once
// The little JSON the history and the message's export speak: strings, whole numbers,
// true/false/null and arrays of strings, in objects one level deep.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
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
// An object's members in the order written. A line's object has a few: they are looked up
// one by one, and only a long object keeps an index of its names.
class JsonObject {
 public:
  using Member = std::pair<std::string, JsonValue>;
  using const_iterator = std::vector<Member>::const_iterator;

  const_iterator begin() const { return members_.begin(); }
  const_iterator end() const { return members_.end(); }
  size_t size() const { return members_.size(); }
  const_iterator find(std::string_view name) const;
  bool contains(std::string_view name) const { return find(name) != end(); }
  // Throws std::out_of_range for a name it does not hold.
  const JsonValue& at(std::string_view name) const;
  // Adds a member; false, adding nothing, when one of that name is there.
  bool Add(std::string name, JsonValue value);

 private:
  std::vector<Member> members_;
  std::unordered_set<std::string> names_;  // once it has more than a few
};

// One object whose members hold the values above; blanks around tokens allowed. Nothing
// for anything else: a nested object, a fraction, a duplicate or malformed member, text
// that is not UTF-8, bytes after the object.
std::optional<JsonObject> ParseJsonObject(std::string_view text);

}  // namespace tac
