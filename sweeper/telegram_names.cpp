#include "sweeper/telegram_names.h"

#include <locale.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "tools/number_text.h"

namespace tac {
namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Text to double in the "C" notation, whatever locale the console has set.
double DecimalValue(const std::string& text) {
  static locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t{});
  return strtod_l(text.c_str(), nullptr, cLocale);
}

}  // namespace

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

std::string_view BaseName(std::string_view fileName) {
  return fileName.substr(0, fileName.find('.'));
}

bool IsTelegramBase(std::string_view base) {
  const double rounded = RoundHalfEven(ReadLeadingNumber(base));
  if (!(rounded >= INT32_MIN && rounded <= INT32_MAX)) return false;
  const auto number = static_cast<int32_t>(rounded);
  return number != 0 && LongText(number).size() == base.size();
}

}  // namespace tac
