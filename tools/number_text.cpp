#include "tools/number_text.h"

#include <cmath>
#include <cstdlib>

namespace tac {

std::string LongText(int32_t n) {
  int64_t magnitude = std::llabs(static_cast<int64_t>(n));
  return std::to_string(magnitude);
}

std::string IntText(int16_t n) {
  return LongText(n);
}

std::string PlainNumber(int32_t n) {
  return (n < 0 ? "-" : " ") + LongText(n) + " ";
}

double RoundHalfEven(double value) {
  return std::nearbyint(value);
}

}  // namespace tac
