#include "door/door_info_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <functional>
#include <limits>

#include "records/dos_path.h"
#include "records/failure.h"
#include "records/file_descriptor.h"
#include "records/plain_file.h"
#include "tools/number_text.h"

namespace tac {
namespace {

constexpr size_t kNameLine = 2;
constexpr size_t kLocalLine = 5;
constexpr size_t kPortLine = 6;
constexpr size_t kMinutesLine = 7;
constexpr size_t kAnsiLine = 10;
constexpr size_t kLevelLine = 11;
constexpr size_t kFlowLine = 21;

// Reads the file line by line, handing each line and its number to `onLine`; stops early
// when `onLine` returns false. Only plain files are read: a device or a pipe named by the
// host would never end. Throws a Failure naming the path.
void ForEachLine(std::string_view fileName,
                 const std::function<bool(size_t, std::string&)>& onLine) {
  std::string path = ResolveDosName(fileName);
  FileDescriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.valid()) ThrowErrno("cannot open", path);
  RequirePlainFile(fd.get(), path);

  std::string line;
  size_t number = 0;
  bool open = false;     // a line has been started and not yet ended
  bool afterCr = false;  // the last byte ended a line with CR: an LF now belongs to it
  char buffer[65536];
  for (;;) {
    ssize_t n = read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ThrowErrno("cannot read", path);
    if (n == 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      char c = buffer[i];
      if (c == '\n' && afterCr) {
        afterCr = false;
        continue;
      }
      afterCr = c == '\r';
      if (c == '\r' || c == '\n') {
        if (!onLine(++number, line)) return;
        line.clear();
        open = false;
      } else {
        line.push_back(c);
        open = true;
      }
    }
  }
  if (open) onLine(++number, line);
}

std::string_view LineAt(const std::vector<std::string>& lines, size_t number) {
  return number < lines.size() ? std::string_view(lines[number]) : std::string_view();
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

int16_t CountLines(std::string_view fileName) {
  constexpr size_t kMost = std::numeric_limits<int16_t>::max();
  size_t count = 0;
  try {
    ForEachLine(fileName, [&count](size_t number, std::string&) {
      count = number;
      return count < kMost;
    });
  } catch (const Failure&) {
    return 0;
  }
  return static_cast<int16_t>(count);
}

void ReadLines(std::string_view fileName, std::vector<std::string>& lines) {
  ForEachLine(fileName, [&lines](size_t number, std::string& line) {
    if (number >= lines.size()) return false;
    lines[number] = std::move(line);
    return true;
  });
}

double LeadingNumber(std::string_view line) {
  size_t pos = 0;
  while (pos < line.size() && line[pos] == ' ') ++pos;
  size_t start = pos;
  bool negative = false;
  if (pos < line.size() && (line[pos] == '+' || line[pos] == '-')) {
    negative = line[pos] == '-';
    start = ++pos;
  }
  size_t digits = 0;
  while (pos < line.size() && IsDigit(line[pos])) ++pos, ++digits;
  if (pos < line.size() && line[pos] == '.') {
    size_t point = pos++;
    size_t fraction = 0;
    while (pos < line.size() && IsDigit(line[pos])) ++pos, ++fraction;
    if (fraction == 0) pos = point;  // "5." is 5; a lone point is no number
    digits += fraction;
  }
  if (digits == 0) return 0.0;
  double value = 0.0;
  // Digits and a point only: from_chars reads them exactly. Out of range means huge (a
  // non-zero digit before the point: infinite) or a fraction too small to hold (still not
  // zero, so line 5 tells it from 0, yet it rounds to 0).
  auto result = std::from_chars(line.data() + start, line.data() + pos, value);
  if (result.ec == std::errc::result_out_of_range) {
    const std::string_view number = line.substr(start, pos - start);
    const std::string_view whole = number.substr(0, number.find('.'));
    value = whole.find_first_not_of('0') != std::string_view::npos
                ? std::numeric_limits<double>::infinity()
                : std::numeric_limits<double>::denorm_min();
  }
  return negative ? -value : value;
}

int16_t RoundedInt16(double value) {
  double whole = RoundHalfEven(value);
  if (whole <= std::numeric_limits<int16_t>::min()) return std::numeric_limits<int16_t>::min();
  if (whole >= std::numeric_limits<int16_t>::max()) return std::numeric_limits<int16_t>::max();
  return static_cast<int16_t>(whole);
}

std::optional<int> NodeNumber(const std::vector<std::string>& lines) {
  const int16_t node = RoundedInt16(LeadingNumber(LineAt(lines, 1)));
  if (node < 1) return std::nullopt;
  return node;
}

DoorInfo ParseDoorInfo(const std::vector<std::string>& lines) {
  DoorInfo info;
  info.CallerName = std::string(LineAt(lines, kNameLine));
  info.LocalFlag = LeadingNumber(LineAt(lines, kLocalLine)) == 0.0 ? 1 : 0;
  info.ComPort = RoundedInt16(LeadingNumber(LineAt(lines, kPortLine)));
  info.MinutesLeft = RoundedInt16(LeadingNumber(LineAt(lines, kMinutesLine)));
  info.AnsiFlag = LineAt(lines, kAnsiLine) == "TRUE" ? 1 : 0;
  const double level = LeadingNumber(LineAt(lines, kLevelLine));
  info.SecurityLevel = RoundedInt16(level);
  const double wholeLevel = RoundHalfEven(level);
  info.SecurityLevelFits = wholeLevel >= std::numeric_limits<int16_t>::min() &&
                           wholeLevel <= std::numeric_limits<int16_t>::max();
  info.HardwareFlow = LineAt(lines, kFlowLine) == "TRUE" ? 2 : 0;
  return info;
}

}  // namespace tac
