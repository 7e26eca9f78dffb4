#include "setup/number_entry.h"

#include <locale.h>

#include <cstdlib>
#include <string>

#include "tools/number_text.h"

namespace tac {
namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// Text to double in the "C" notation, whatever locale the console has set.
double DecimalValue(const std::string& text) {
  static locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t{});
  return strtod_l(text.c_str(), nullptr, cLocale);
}

}  // namespace

std::optional<int16_t> ReadEntryNumber(std::string_view entry) {
  size_t start = 0;
  size_t end = entry.size();
  while (start < end && IsBlank(entry[start])) ++start;
  while (end > start && IsBlank(entry[end - 1])) --end;
  std::string_view text = entry.substr(start, end - start);
  if (text.empty()) return 0;

  // Checked here so that only plain decimal notation reaches the conversion (it would
  // also take hexadecimal, "inf" and "nan").
  std::string number;
  size_t i = 0;
  if (text[i] == '+' || text[i] == '-') number += text[i++];
  size_t digits = 0;
  while (i < text.size() && IsDigit(text[i])) number += text[i++], ++digits;
  if (i < text.size() && text[i] == '.') {
    number += text[i++];
    while (i < text.size() && IsDigit(text[i])) number += text[i++], ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    number += 'E';
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) number += text[i++];
    size_t exponentDigits = 0;
    while (i < text.size() && IsDigit(text[i])) number += text[i++], ++exponentDigits;
    if (exponentDigits == 0) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;

  // An overflow gives infinity, which fails the range check like any other big value.
  const double rounded = RoundHalfEven(DecimalValue(number));
  if (!(rounded >= -32768.0 && rounded <= 32767.0)) return std::nullopt;
  return static_cast<int16_t>(rounded);
}

}  // namespace tac
