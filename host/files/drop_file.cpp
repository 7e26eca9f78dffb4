#include "host/files/drop_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "host/host_error.h"
#include "records/byte_fields.h"
#include "records/dos_path.h"
#include "records/dos_text.h"
#include "records/failure.h"

namespace tac::host {
namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t';
}

// Line n (from 1) with blanks and tabs around it removed; "" when the file is shorter.
std::string Value(const std::vector<std::string>& lines, size_t n) {
  if (n == 0 || n > lines.size()) return {};
  std::string_view text = lines[n - 1];
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return std::string(text);
}

// The number the text begins with, if it begins with one.
std::optional<double> Number(const std::string& text) {
  if (text.empty()) return std::nullopt;
  const char* start = text.c_str();
  char* end = nullptr;
  double value = std::strtod(start, &end);
  if (end == start || !std::isfinite(value)) return std::nullopt;
  // strtod also reads "inf", "nan" and hex; only plain decimal numbers count.
  for (const char* p = start; p < end; ++p) {
    if (!(std::isdigit(static_cast<unsigned char>(*p)) || *p == '-' || *p == '+' || *p == '.')) {
      return std::nullopt;
    }
  }
  return value;
}

int16_t ClampToInt16(double value) {
  return static_cast<int16_t>(std::clamp(std::floor(value), -32768.0, 32767.0));
}

// At most a day; a missing or negative value means the BBS did not say.
int16_t MinutesLeft(std::optional<double> minutes) {
  const double m = minutes && *minutes >= 0 ? *minutes : kDefaultMinutes;
  return static_cast<int16_t>(std::min(std::floor(m), double{kMostMinutesLeft}));
}

// DOOR.SYS: the minutes line, where a value above a whole day was given in seconds, or
// else the seconds line.
int16_t Minutes(std::optional<double> minutes, std::optional<double> seconds) {
  if (minutes && *minutes >= 0) {
    return MinutesLeft(*minutes > kMostMinutesLeft ? *minutes / 60 : *minutes);
  }
  if (seconds && *seconds >= 0) return MinutesLeft(*seconds / 60);
  return MinutesLeft(std::nullopt);
}

// BBSes that write DOOR32.SYS line 9 in seconds, where the format has minutes, each
// known by the first word of line 4 (the BBS's name and version).
constexpr std::array<std::string_view, 1> kSecondsWriters = {"WWIV"};

bool WritesSeconds(std::string_view software) {
  size_t word = 0;
  while (word < software.size() && std::isalnum(static_cast<unsigned char>(software[word]))) {
    ++word;
  }
  const std::string first = UpperCase(std::string(software.substr(0, word)));
  return std::find(kSecondsWriters.begin(), kSecondsWriters.end(), first) != kSecondsWriters.end();
}

std::string CleanName(const std::string& text) {
  std::string name;
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 32 && c != 127) name.push_back(c);
  }
  if (name == "-1" || name == "0") return {};
  return name;
}

std::string FirstName(const std::string& first, const std::string& second) {
  std::string name = CleanName(first);
  return name.empty() ? CleanName(second) : name;
}

// A node number is a plain whole number; anything else is none, and a number too long
// for a long is kept far out of any node's range.
std::optional<long> Node(const std::string& text) {
  size_t digits = text.starts_with('-') || text.starts_with('+') ? 1 : 0;
  if (digits == text.size()) return std::nullopt;
  for (size_t i = digits; i < text.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
  }
  if (text.size() - digits > 9) return text[0] == '-' ? -999999999L : 999999999L;
  return std::strtol(text.c_str(), nullptr, 10);
}

bool IsComPort(const std::string& text) {
  std::string upper = UpperCase(text);
  if (!upper.starts_with("COM")) return false;
  size_t digits = 3;
  while (digits < upper.size() && std::isdigit(static_cast<unsigned char>(upper[digits]))) {
    ++digits;
  }
  return digits > 3 && (digits == upper.size() || upper.substr(digits) == ":");
}

std::string BaseName(std::string_view path) {
  size_t slash = path.find_last_of("/\\");
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace

std::string CallerNameOf(const DropInfo& info, bool useAlias) {
  return useAlias && !info.Alias.empty() ? info.Alias : info.Name;
}

std::string DropKindName(DropKind kind) {
  return kind == DropKind::kDoor32 ? "DOOR32.SYS" : "DOOR.SYS";
}

std::optional<DropKind> DetectDropKind(std::string_view fileName,
                                       const std::vector<std::string>& lines) {
  std::string name = UpperCase(BaseName(fileName));
  if (name == "DOOR32.SYS") return DropKind::kDoor32;
  if (name == "DOOR.SYS") return DropKind::kDoorSys;
  // DOOR.SYS opens with the port ("COM1:", "COM0:" for local); DOOR32.SYS with the
  // connection type, a single digit, and runs to about 11 lines.
  std::string first = Value(lines, 1);
  if (IsComPort(first)) return DropKind::kDoorSys;
  if (first.size() == 1 && std::isdigit(static_cast<unsigned char>(first[0])) &&
      lines.size() <= 16) {
    return DropKind::kDoor32;
  }
  if (lines.size() >= 20) return DropKind::kDoorSys;
  return std::nullopt;
}

// DOOR32.SYS: 1 connection type (0 local), 2 handle, 3 speed, 4 BBS name and version,
// 5 user number, 6 real name (often blank), 7 the user's name (the one they log on with),
// 8 level, 9 minutes left, 10 emulation (0 ASCII, 1 ANSI, 2 Avatar, 3 RIP, 4 full
// graphics), 11 node.
DropInfo ParseDoor32(const std::vector<std::string>& lines) {
  DropInfo info;
  info.Kind = DropKind::kDoor32;
  std::optional<double> commType = Number(Value(lines, 1));
  info.Local = commType.value_or(2) == 0;
  info.CommType = commType ? static_cast<int>(std::clamp(*commType, -1.0, 99.0)) : -1;
  std::optional<double> handle = Number(Value(lines, 2));
  if (handle && *handle >= -1 && *handle <= 2147483647.0) info.Handle = static_cast<long>(*handle);
  info.Name = FirstName(Value(lines, 7), Value(lines, 6));
  info.Alias = info.Name;
  info.Level = ClampToInt16(Number(Value(lines, 8)).value_or(0));
  // Line 9 is minutes, but for a BBS known to write seconds there: its size says nothing,
  // since 540 may be nine minutes or nine hours.
  std::optional<double> timeLeft = Number(Value(lines, 9));
  if (timeLeft && WritesSeconds(Value(lines, 4))) *timeLeft /= 60;
  info.Minutes = MinutesLeft(timeLeft);
  std::string emulation = Value(lines, 10);
  std::optional<double> mode = Number(emulation);
  info.Ansi = mode ? *mode >= 1 : UpperCase(emulation).find("ANSI") != std::string::npos;
  info.Node = Node(Value(lines, 11));
  return info;
}

// DOOR.SYS: 1 port (COM0: local), 4 node, 10 full name, 15 level, 18 seconds left,
// 19 minutes left, 20 graphics (GR or RIP for ANSI, NG, 7E), 36 alias.
DropInfo ParseDoorSys(const std::vector<std::string>& lines) {
  DropInfo info;
  info.Kind = DropKind::kDoorSys;
  std::string port = UpperCase(Value(lines, 1));
  info.Local = port == "COM0:" || port == "COM0" || port == "0";
  info.Node = Node(Value(lines, 4));
  info.Name = FirstName(Value(lines, 10), Value(lines, 36));
  info.Alias = FirstName(Value(lines, 36), Value(lines, 10));
  info.Level = ClampToInt16(Number(Value(lines, 15)).value_or(0));
  info.Minutes = Minutes(Number(Value(lines, 19)), Number(Value(lines, 18)));
  std::string graphics = UpperCase(Value(lines, 20));
  info.Ansi = graphics == "GR" || graphics == "RIP";
  return info;
}

DropInfo ReadDropFile(const std::string& path) {
  // A drop file is a few hundred bytes; anything else given by mistake (a device, a
  // huge file) is refused before it is read.
  struct stat file {};
  if (stat(ResolveDosName(path).c_str(), &file) == 0) {
    if (S_ISCHR(file.st_mode) || S_ISFIFO(file.st_mode) || S_ISSOCK(file.st_mode)) {
      throw HostError(path + " is not a drop file but a device or pipe");
    }
    if (S_ISREG(file.st_mode) && file.st_size > kMaxDropFileBytes) {
      throw HostError(path + " is too large for a drop file");
    }
  }
  std::vector<std::string> lines;
  try {
    lines = ReadEditedTextFile(path);
  } catch (const Failure& failure) {
    throw HostError("cannot read the drop file: " + std::string(failure.what()));
  }
  while (!lines.empty() && Value(lines, lines.size()).empty()) lines.pop_back();
  if (lines.empty()) throw HostError("the drop file " + path + " is empty");
  std::optional<DropKind> kind = DetectDropKind(path, lines);
  if (!kind) throw HostError(path + " is neither a DOOR32.SYS nor a DOOR.SYS drop file");
  DropInfo info = *kind == DropKind::kDoor32 ? ParseDoor32(lines) : ParseDoorSys(lines);
  if (info.Name.empty()) throw HostError("the drop file " + path + " names no caller");
  return info;
}

}  // namespace tac::host
