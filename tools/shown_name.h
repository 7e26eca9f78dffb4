#pragma once
// Names that come from outside (the host's door information, the status record's author)
// are shown to callers with their control bytes made harmless: an ESC sequence in a name
// would otherwise reach every later caller's terminal.
#include <string>
#include <string_view>

#include "records/control_byte.h"

namespace tac {

// The name with every control byte (0-31 and 127) as "?". Bytes 128-255 are CP437
// letters and stay.
std::string ShownName(std::string_view name);

}  // namespace tac
