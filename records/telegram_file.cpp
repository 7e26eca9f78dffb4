#include "records/telegram_file.h"

#include <locale.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "records/byte_fields.h"
#include "records/failure.h"
#include "records/file_lock.h"
#include "records/plain_file.h"
#include "records/scratch_file.h"

namespace tac {
namespace {

constexpr std::string_view kExtension = ".BBS";

// A file taken away this many times in a row while the lock was awaited is used anyway.
constexpr int kMostReopenings = 8;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Text to double in the "C" notation, whatever locale the console has set.
double DecimalValue(const std::string& text) {
  static locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t{});
  return strtod_l(text.c_str(), nullptr, cLocale);
}

}  // namespace

std::string TelegramFileName(int32_t userNumber) {
  return std::to_string(userNumber) + std::string(kExtension);
}

std::optional<int32_t> TelegramUser(std::string_view fileName) {
  if (fileName.size() < kExtension.size() ||
      UpperCase(fileName.substr(fileName.size() - kExtension.size())) != kExtension) {
    return std::nullopt;
  }
  const std::string_view base = NameBeforeFirstDot(fileName);
  // Rounded half to even, the rounding of the current (default) mode.
  const double rounded = std::nearbyint(ReadLeadingNumber(base));
  if (!(rounded >= INT32_MIN && rounded <= INT32_MAX)) return std::nullopt;
  const auto number = static_cast<int32_t>(rounded);
  const std::string digits = std::to_string(std::abs(static_cast<int64_t>(number)));
  if (number == 0 || digits.size() != base.size()) return std::nullopt;
  return number;
}

double ReadLeadingNumber(std::string_view text) {
  std::string number;
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) number += text[i++];
  size_t digits = 0;
  while (i < text.size() && IsDigit(text[i])) number += text[i++], ++digits;
  if (i < text.size() && text[i] == '.') {
    number += text[i++];
    while (i < text.size() && IsDigit(text[i])) number += text[i++], ++digits;
  }
  if (digits == 0) return 0;
  const bool exponent = i + 1 < text.size() && IsDigit(text[i + 1]) &&
                        (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd');
  if (exponent) {
    number += 'E';
    ++i;
    while (i < text.size() && IsDigit(text[i])) number += text[i++];
  }
  return DecimalValue(number);
}

std::string_view NameBeforeFirstDot(std::string_view fileName) {
  return fileName.substr(0, fileName.find('.'));
}

FileDescriptor OpenTelegramFile(const std::string& path, int flags) {
  FileDescriptor fd;
  for (int attempt = 0;; ++attempt) {
    fd = OpenPlainFile(path, flags);
    if (!fd.valid()) return fd;
    LockExclusive(fd.get(), path);
    struct stat st {};
    if (fstat(fd.get(), &st) != 0) ThrowErrno("cannot examine", path);
    // A cut renames a new file over the old one, and a reader takes a file away whole:
    // either leaves this descriptor on a file that has no name any more.
    if (st.st_nlink != 0 || attempt == kMostReopenings) break;
  }
  DeleteDeadWritersScratch(path);
  return fd;
}

}  // namespace tac
