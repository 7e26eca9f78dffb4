#pragma once
// Which ".BBS" files are telegrams: those named by a user number.
#include <string_view>

namespace tac {

// The number a name starts with: an optional sign, digits with an optional fraction,
// and an optional exponent (E or D followed by digits). Reading stops at the first
// character that does not fit; a name that does not start with a number reads as 0.
// A value too big for a double reads as infinity.
double ReadLeadingNumber(std::string_view text);

// The part of a file name before its first ".", or the whole name.
std::string_view BaseName(std::string_view fileName);

// A telegram file: its base reads as a number that, rounded to a whole number, is not 0,
// fits 32 bits, and has as many decimal digits (without sign) as the base has
// characters. So 7 and 1234 qualify; 012, 0, 12A, -5 and GUEST do not. A value outside
// 32 bits (9E99) does not qualify: that file stays.
bool IsTelegramBase(std::string_view base);

}  // namespace tac
