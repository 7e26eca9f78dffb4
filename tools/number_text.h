#pragma once
// Numbers as the bare decimal text that goes into prompts, escape sequences and the
// time display: digits only, no sign, no blanks (a negative number gives its magnitude).
#include <cstdint>
#include <string>

namespace tac {

std::string IntText(int16_t n);
std::string LongText(int32_t n);

// The plain number format of the error report: a blank in place of a plus sign (or the
// minus sign), the digits, a trailing blank. 53 gives " 53 ".
std::string PlainNumber(int32_t n);

// Nearest whole number, a value exactly half-way going to the even neighbour.
double RoundHalfEven(double value);

}  // namespace tac
