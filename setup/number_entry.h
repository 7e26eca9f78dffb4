#pragma once
// Reading a number typed at a question-mark prompt of the set-up program.
#include <cstdint>
#include <optional>
#include <string_view>

namespace tac {

// The entry as a whole number: blanks around it are allowed, then an optional sign,
// digits with an optional fraction, and an optional exponent (E or D, an optional sign,
// digits). The value is rounded half to even. An empty entry reads as 0. Anything else
// (letters, a second number, a lone sign) or a value outside -32768 to 32767 gives
// nothing, and the question is asked again.
std::optional<int16_t> ReadEntryNumber(std::string_view entry);

}  // namespace tac
