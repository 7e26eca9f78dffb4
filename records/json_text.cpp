#include "records/json_text.h"

#include <limits>
#include <stdexcept>

#include "records/cp437_text.h"

namespace tac {
namespace {

constexpr char kHex[] = "0123456789abcdef";

std::string UnicodeEscape(char32_t c) {
  std::string out = "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kHex[(c >> shift) & 0xF]);
  return out;
}

// Reads one JSON text from its start; every Parse call leaves `pos` past what it took.
class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : text_(text) {}

  std::optional<JsonObject> Object() {
    JsonObject object;
    if (!Take('{')) return std::nullopt;
    if (Take('}')) return Finish(object);
    do {
      std::optional<std::string> name = String();
      if (!name || !Take(':')) return std::nullopt;
      std::optional<JsonValue> value = Value();
      if (!value || !object.Add(std::move(*name), std::move(*value))) return std::nullopt;
    } while (Take(','));
    if (!Take('}')) return std::nullopt;
    return Finish(object);
  }

 private:
  std::optional<JsonObject> Finish(JsonObject& object) {
    SkipBlanks();
    if (pos_ != text_.size()) return std::nullopt;
    return std::move(object);
  }

  void SkipBlanks() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' ||
                                   text_[pos_] == '\r' || text_[pos_] == '\n')) {
      ++pos_;
    }
  }

  bool Take(char c) {
    SkipBlanks();
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }

  bool TakeWord(std::string_view word) {
    SkipBlanks();
    if (text_.substr(pos_).starts_with(word)) {
      pos_ += word.size();
      return true;
    }
    return false;
  }

  std::optional<JsonValue> Value() {
    JsonValue value;
    SkipBlanks();
    if (pos_ >= text_.size()) return std::nullopt;
    const char c = text_[pos_];
    if (c == '"') {
      std::optional<std::string> text = String();
      if (!text) return std::nullopt;
      value.kind = JsonValue::Kind::kString;
      value.text = std::move(*text);
    } else if (c == '[') {
      ++pos_;
      value.kind = JsonValue::Kind::kStringArray;
      if (!Take(']')) {
        do {
          std::optional<std::string> item = String();
          if (!item) return std::nullopt;
          value.items.push_back(std::move(*item));
        } while (Take(','));
        if (!Take(']')) return std::nullopt;
      }
    } else if (TakeWord("true") || TakeWord("false")) {
      value.kind = JsonValue::Kind::kBool;
      value.flag = text_[pos_ - 1] == 'e' && text_[pos_ - 2] == 'u';
    } else if (TakeWord("null")) {
      value.kind = JsonValue::Kind::kNull;
    } else {
      std::optional<int64_t> number = Number();
      if (!number) return std::nullopt;
      value.kind = JsonValue::Kind::kNumber;
      value.number = *number;
    }
    return value;
  }

  std::optional<int64_t> Number() {
    bool negative = pos_ < text_.size() && text_[pos_] == '-';
    if (negative) ++pos_;
    const size_t start = pos_;
    uint64_t value = 0;
    constexpr auto kLargest = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') {
      const auto digit = static_cast<uint64_t>(text_[pos_] - '0');
      // Refused before it could wrap: no number beyond int64_t reads as another.
      if (value > (kLargest - digit) / 10) return std::nullopt;
      value = value * 10 + digit;
      ++pos_;
    }
    const size_t digits = pos_ - start;
    if (digits == 0 || (digits > 1 && text_[start] == '0')) return std::nullopt;
    const auto number = static_cast<int64_t>(value);
    return negative ? -number : number;
  }

  std::optional<uint32_t> Hex4() {
    if (pos_ + 4 > text_.size()) return std::nullopt;
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[pos_++];
      value <<= 4;
      if (c >= '0' && c <= '9') {
        value |= static_cast<uint32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        value |= static_cast<uint32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        value |= static_cast<uint32_t>(c - 'A' + 10);
      } else {
        return std::nullopt;
      }
    }
    return value;
  }

  std::optional<std::string> String() {
    if (!Take('"')) return std::nullopt;
    std::string out;
    while (pos_ < text_.size()) {
      // A run of plain bytes is taken at once.
      const size_t run = pos_;
      while (pos_ < text_.size() && IsPlain(text_[pos_])) ++pos_;
      out.append(text_.substr(run, pos_ - run));
      if (pos_ >= text_.size()) break;
      const char c = text_[pos_++];
      if (c == '"') {
        // The raw bytes between the escapes must be UTF-8 themselves.
        if (!IsUtf8(out)) return std::nullopt;
        return out;
      }
      if (static_cast<uint8_t>(c) < 0x20) return std::nullopt;
      if (c != '\\') {
        out.push_back(c);
        continue;
      }
      if (pos_ >= text_.size()) return std::nullopt;
      const char e = text_[pos_++];
      switch (e) {
        case '"':
          out.push_back('"');
          break;
        case '\\':
          out.push_back('\\');
          break;
        case '/':
          out.push_back('/');
          break;
        case 'b':
          out.push_back('\b');
          break;
        case 'f':
          out.push_back('\f');
          break;
        case 'n':
          out.push_back('\n');
          break;
        case 'r':
          out.push_back('\r');
          break;
        case 't':
          out.push_back('\t');
          break;
        case 'u': {
          std::optional<uint32_t> unit = Hex4();
          if (!unit) return std::nullopt;
          char32_t c32 = *unit;
          if (*unit >= 0xD800 && *unit <= 0xDBFF) {
            if (!TakeRaw("\\u")) return std::nullopt;
            std::optional<uint32_t> low = Hex4();
            if (!low || *low < 0xDC00 || *low > 0xDFFF) return std::nullopt;
            c32 = 0x10000 + ((*unit - 0xD800) << 10) + (*low - 0xDC00);
          } else if (*unit >= 0xDC00 && *unit <= 0xDFFF) {
            return std::nullopt;
          }
          out += Utf8Char(c32);
          break;
        }
        default:
          return std::nullopt;
      }
    }
    return std::nullopt;
  }

  // A byte of a string that stands for itself: no quote, backslash or control byte.
  static bool IsPlain(char c) { return c != '"' && c != '\\' && static_cast<uint8_t>(c) >= 0x20; }

  bool TakeRaw(std::string_view word) {
    if (!text_.substr(pos_).starts_with(word)) return false;
    pos_ += word.size();
    return true;
  }

  std::string_view text_;
  size_t pos_ = 0;
};

}  // namespace

std::string JsonString(std::string_view utf8) {
  std::string out = "\"";
  for (size_t i = 0; i < utf8.size(); ++i) {
    const char c = utf8[i];
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '<':
      case '>':
      case '&':
        out += UnicodeEscape(static_cast<char32_t>(c));
        break;
      default:
        if (static_cast<uint8_t>(c) < 0x20 || c == 0x7F) {
          out += UnicodeEscape(static_cast<uint8_t>(c));
        } else if (utf8.substr(i).starts_with("\xE2\x80\xA8") ||
                   utf8.substr(i).starts_with("\xE2\x80\xA9")) {
          out += UnicodeEscape(utf8[i + 2] == '\xA8' ? 0x2028 : 0x2029);
          i += 2;
        } else {
          out.push_back(c);
        }
    }
  }
  out.push_back('"');
  return out;
}

std::string JsonStringArray(const std::vector<std::string>& items) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out.push_back(',');
    out += JsonString(items[i]);
  }
  out.push_back(']');
  return out;
}

// Past this many members a name is looked for in the index, not member by member.
constexpr size_t kScannedMembers = 16;

JsonObject::const_iterator JsonObject::find(std::string_view name) const {
  if (members_.size() > kScannedMembers && !names_.contains(std::string(name))) return end();
  for (auto member = members_.begin(); member != members_.end(); ++member) {
    if (member->first == name) return member;
  }
  return end();
}

const JsonValue& JsonObject::at(std::string_view name) const {
  const auto member = find(name);
  if (member == end()) throw std::out_of_range("no JSON member " + std::string(name));
  return member->second;
}

bool JsonObject::Add(std::string name, JsonValue value) {
  if (members_.size() < kScannedMembers) {
    if (find(name) != end()) return false;
  } else {
    if (names_.empty()) {
      for (const Member& member : members_) names_.insert(member.first);
    }
    if (!names_.insert(name).second) return false;
  }
  if (members_.empty()) members_.reserve(kScannedMembers);
  members_.emplace_back(std::move(name), std::move(value));
  return true;
}

std::optional<JsonObject> ParseJsonObject(std::string_view text) {
  return JsonReader(text).Object();
}

}  // namespace tac
