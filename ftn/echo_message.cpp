#include "ftn/echo_message.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "records/cp437_text.h"
#include "records/utc_time.h"

namespace tac::ftn {
namespace {

constexpr char kKludge = '\x01';
constexpr char kCr = '\r';
constexpr size_t kLongestName = 35;  // From, in bytes of UTF-8
constexpr const char* kAnonymousName = "anonymous";
constexpr const char* kToAll = "All";
constexpr const char* kSubject = "Tacboard";
constexpr const char* kTearLine = "---";
constexpr std::string_view kOriginPrefix = " * Origin:";
constexpr std::string_view kAreaPrefix = "AREA:";
constexpr std::string_view kSeenByPrefix = "SEEN-BY:";
constexpr std::string_view kTacboardKludge = "TACBOARD:";
constexpr std::string_view kMsgidKludge = "MSGID:";
constexpr const char* kNamed = "named";

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(text[i]) != lower(prefix[i])) return false;
  }
  return true;
}

// A line a tosser or a reader would take for one of the message's own control lines.
bool ReadsAsControlLine(std::string_view line) {
  return line.starts_with(kKludge) || StartsWithNoCase(line, kAreaPrefix) ||
         StartsWithNoCase(line, kSeenByPrefix) || line.starts_with(kTearLine) ||
         line.starts_with(kOriginPrefix);
}

// The caller's CP437 line as it goes on the wire: marked when it would read as a control
// line or starts with the mark itself; then UTF-8, where CR and LF (which would end the
// line) go as their glyphs, which read back as the same bytes, and NUL as the blank it shows.
std::string WireLine(std::string_view cp437) {
  std::string line;
  if (ReadsAsControlLine(cp437) || cp437.starts_with(kEscapeMark)) line.push_back(kEscapeMark);
  line += cp437;
  std::string out;
  for (char c : line) {
    if (c == '\r' || c == '\n') {
      out += Cp437GlyphsToUtf8(std::string_view(&c, 1));
    } else if (c == '\0') {
      out.push_back(' ');
    } else {
      out += Cp437ToUtf8(std::string_view(&c, 1));
    }
  }
  return out;
}

// `utf8` cut to at most `most` bytes, on a whole character.
std::string CutUtf8(std::string_view utf8, size_t most) {
  if (utf8.size() <= most) return std::string(utf8);
  size_t end = most;
  while (end > 0 && (static_cast<uint8_t>(utf8[end]) & 0xC0) == 0x80) --end;
  return std::string(utf8.substr(0, end));
}

constexpr std::string_view kBlanks(" \0", 2);  // what pads a name in its record

std::string TrimEnd(std::string_view text) {
  const size_t end = text.find_last_not_of(kBlanks);
  return std::string(text.substr(0, end == std::string_view::npos ? 0 : end + 1));
}

std::string Trim(std::string_view text) {
  const size_t start = text.find_first_not_of(kBlanks);
  return start == std::string_view::npos ? std::string() : TrimEnd(text.substr(start));
}

std::string SerialText(uint32_t serial) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", serial);
  return text;
}

// --- Reading -------------------------------------------------------------------------

enum class Charset { kUtf8, kCp437, kLatin1, kOther };

// The CHRS (or older CHARSET) kludge's set: its first word.
Charset CharsetNamed(std::string_view value) {
  const std::string_view name = value.substr(0, value.find(' '));
  for (std::string_view utf8 : {"UTF-8", "UTF8"}) {
    if (StartsWithNoCase(name, utf8) && name.size() == utf8.size()) return Charset::kUtf8;
  }
  for (std::string_view cp437 : {"CP437", "IBMPC", "IBM437", "PC-8", "ASCII"}) {
    if (StartsWithNoCase(name, cp437) && name.size() == cp437.size()) return Charset::kCp437;
  }
  for (std::string_view latin1 : {"LATIN-1", "LATIN1", "ISO-8859-1", "ISO8859-1"}) {
    if (StartsWithNoCase(name, latin1) && name.size() == latin1.size()) return Charset::kLatin1;
  }
  return Charset::kOther;
}

char Cp437OfChar(char32_t c) {
  if (c < 0x80) return static_cast<char>(c);
  const std::optional<std::string> byte = Utf8ToCp437(Utf8Char(c));
  return byte && byte->size() == 1 ? (*byte)[0] : '?';
}

// The length of the UTF-8 character that `lead` starts, or 0 for a byte that starts none.
size_t Utf8Length(uint8_t lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 0;
}

// `text` in `charset` as CP437: a character CP437 lacks, or a malformed one, is "?".
std::string ToCp437(std::string_view text, Charset charset) {
  std::string out;
  switch (charset) {
    case Charset::kCp437:
      return std::string(text);
    case Charset::kLatin1:
      for (char c : text) {
        const auto byte = static_cast<uint8_t>(c);
        out.push_back(byte >= 0x80 && byte < 0xA0 ? '?' : Cp437OfChar(byte));
      }
      return out;
    case Charset::kOther:
      for (char c : text) out.push_back(static_cast<uint8_t>(c) < 0x80 ? c : '?');
      return out;
    case Charset::kUtf8:
      break;
  }
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t length = Utf8Length(static_cast<uint8_t>(text[pos]));
    const std::string_view one = text.substr(pos, length);
    if (length == 0 || one.size() < length || !IsUtf8(one)) {
      out.push_back('?');
      ++pos;
      continue;
    }
    const std::optional<std::string> byte = Utf8ToCp437(one);
    out.push_back(byte && byte->size() == 1 ? (*byte)[0] : '?');
    pos += length;
  }
  return out;
}

bool IsHexSerial(std::string_view text) {
  return text.size() == 8 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
         });
}

uint32_t HexValue(std::string_view text) {
  uint32_t value = 0;
  for (char c : text) {
    const int digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
    value = (value << 4) | static_cast<uint32_t>(digit);
  }
  return value;
}

std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  size_t pos = 0;
  while (pos < text.size() && words.size() < 16) {
    const size_t start = text.find_first_not_of(' ', pos);
    if (start == std::string_view::npos) break;
    const size_t end = std::min(text.find(' ', start), text.size());
    words.push_back(text.substr(start, end - start));
    pos = end;
  }
  return words;
}

// The message's lines as a tosser hands them on: split at CR, LF dropped (a line feed
// after each CR is common and means nothing).
std::vector<std::string_view> TextLines(std::string_view text, std::string& withoutFeeds) {
  withoutFeeds.reserve(text.size());
  for (char c : text) {
    if (c != '\n') withoutFeeds.push_back(c);
  }
  std::vector<std::string_view> lines;
  std::string_view rest = withoutFeeds;
  while (!rest.empty()) {
    const size_t end = rest.find(kCr);
    lines.push_back(rest.substr(0, end));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  }
  return lines;
}

struct Refusal {
  std::string* why;
  std::optional<EchoMessage> operator()(std::string reason) const {
    if (why) *why = std::move(reason);
    return std::nullopt;
  }
};

// The BBS name of " * Origin: <name> (<address>)", as written.
std::string_view OriginName(std::string_view line) {
  std::string_view rest = line.substr(kOriginPrefix.size());
  if (rest.starts_with(' ')) rest.remove_prefix(1);
  while (rest.ends_with(' ')) rest.remove_suffix(1);
  if (rest.ends_with(')')) {
    const size_t open = rest.rfind('(');
    if (open != std::string_view::npos) rest = rest.substr(0, open);
  }
  while (rest.ends_with(' ')) rest.remove_suffix(1);
  return rest;
}

}  // namespace

PackedMessage EncodeEchoMessage(const EchoMessage& message, const FtnAddress& boss) {
  const std::string origin = FormatFtnAddress(message.origin);
  const std::string serial = SerialText(message.serial);
  std::string text;
  const auto line = [&text](std::string_view content) {
    text += content;
    text.push_back(kCr);
  };
  line("AREA:" + message.area);
  line(std::string(1, kKludge) + "MSGID: " + origin + " " + serial);
  line(std::string(1, kKludge) + "CHRS: UTF-8 4");
  line(std::string(1, kKludge) + "TZUTC: 0000");
  line(std::string(1, kKludge) + "TACBOARD: " + std::to_string(kEchoFormatVersion) + " " + serial +
       " " + UtcTimestamp(message.utcTime) + " " + origin + " " +
       (message.anonymous ? kAnonymousName : kNamed));
  for (const std::string& cp437 : message.lines) line(WireLine(cp437));
  line(kTearLine);
  line(std::string(kOriginPrefix) + " " + Cp437ToUtf8(TrimEnd(message.bbsName)) + " (" + origin +
       ")");

  PackedMessage packed;
  packed.origNode = message.origin.node;
  packed.origNet = message.origin.net;
  packed.destNode = boss.node;
  packed.destNet = boss.net;
  packed.dateTime = PackedDateTime(message.utcTime);
  packed.to = kToAll;
  packed.from = message.anonymous ? std::string(kAnonymousName)
                                  : CutUtf8(Cp437ToUtf8(Trim(message.author)), kLongestName);
  packed.subject = kSubject;
  packed.text = std::move(text);
  return packed;
}

std::optional<EchoMessage> DecodeEchoMessage(const PackedMessage& packed, std::string* why) {
  const Refusal refuse{why};
  std::string withoutFeeds;
  const std::vector<std::string_view> lines = TextLines(packed.text, withoutFeeds);
  if (lines.empty() || !lines.front().starts_with(kAreaPrefix)) {
    return refuse("no AREA line: not an echomail message");
  }
  EchoMessage message;
  std::string_view area = lines.front().substr(kAreaPrefix.size());
  while (area.starts_with(' ')) area.remove_prefix(1);
  while (area.ends_with(' ')) area.remove_suffix(1);
  if (area.empty() || area.size() > kLongestAreaTag ||
      !std::all_of(area.begin(), area.end(),
                   [](char c) { return c > ' ' && static_cast<uint8_t>(c) < 0x7F; })) {
    return refuse("an AREA line without a tag that can be one");
  }
  message.area = std::string(area);

  Charset charset = Charset::kCp437;  // a message without CHRS
  std::optional<std::string_view> tacboard, msgid, originLine;
  std::vector<std::string_view> body;
  bool bodyEnded = false;
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    if (line.starts_with(kKludge)) {
      const std::string_view kludge = line.substr(1);
      const auto value = [&kludge](std::string_view name) {
        std::string_view rest = kludge.substr(name.size());
        while (rest.starts_with(' ')) rest.remove_prefix(1);
        return rest;
      };
      if (kludge.starts_with("CHRS:")) {
        charset = CharsetNamed(value("CHRS:"));
      } else if (kludge.starts_with("CHARSET:")) {
        charset = CharsetNamed(value("CHARSET:"));
      } else if (kludge.starts_with(kTacboardKludge)) {
        if (tacboard) return refuse("two Tacboard lines");
        tacboard = value(kTacboardKludge);
      } else if (kludge.starts_with(kMsgidKludge)) {
        if (msgid) return refuse("two MSGID lines");
        msgid = value(kMsgidKludge);
      }
      continue;  // the other kludges (PATH, TZUTC, PID, ...) are the network's
    }
    if (line.starts_with(kSeenByPrefix)) continue;
    if (line.starts_with(kOriginPrefix)) {
      bodyEnded = true;
      if (!originLine) originLine = line;
      continue;
    }
    if (line.starts_with(kTearLine)) bodyEnded = true;
    if (bodyEnded) continue;
    if (body.size() == kMostEchoLines) {
      return refuse("more than " + std::to_string(kMostEchoLines) + " lines");
    }
    body.push_back(line);
  }

  if (!tacboard) return refuse("no Tacboard line: not a Tacboard message");
  const std::vector<std::string_view> fields = Words(*tacboard);
  if (fields.empty() || fields[0] != std::to_string(kEchoFormatVersion)) {
    return refuse("a Tacboard line of a version this program does not know");
  }
  if (fields.size() < 5 || !IsHexSerial(fields[1])) return refuse("a garbled Tacboard line");
  message.serial = HexValue(fields[1]);
  const std::optional<std::time_t> when = ParseUtcTimestamp(fields[2]);
  const std::optional<FtnAddress> origin = ParseFtnAddress(fields[3]);
  if (!when || !origin) return refuse("a garbled Tacboard line");
  message.utcTime = *when;
  message.origin = *origin;
  if (fields[4] == kAnonymousName) {
    message.anonymous = true;
  } else if (fields[4] != kNamed) {
    return refuse("a garbled Tacboard line");
  }

  if (!msgid) return refuse("no MSGID");
  const std::vector<std::string_view> id = Words(*msgid);
  if (id.size() != 2 || ParseFtnAddress(id[0]) != message.origin || !IsHexSerial(id[1]) ||
      HexValue(id[1]) != message.serial) {
    return refuse("a MSGID other than the Tacboard line's");
  }

  if (!message.anonymous) {
    message.author = Trim(ToCp437(packed.from, charset));
    if (message.author.empty()) return refuse("a named message without its author");
  }
  if (originLine) {
    const std::string name = ToCp437(OriginName(*originLine), charset);
    message.bbsName = TrimEnd(std::string_view(name).substr(0, kLongestBbsName));
  }
  for (std::string_view wire : body) {
    std::string line = ToCp437(wire, charset);
    if (line.starts_with(kEscapeMark)) line.erase(0, 1);
    if (line.size() > kLongestEchoLine) {
      return refuse("a line longer than " + std::to_string(kLongestEchoLine) + " characters");
    }
    message.lines.push_back(std::move(line));
  }
  return message;
}

}  // namespace tac::ftn
