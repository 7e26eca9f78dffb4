#include "fuzz/dealt_keys.h"

#include <string>

namespace tac::fuzz {

void DealKeys(InputReader& input, tac::testing::FakeSerialPort& serial,
              tac::testing::FakeConsole& console) {
  while (!input.Empty()) {
    const uint8_t byte = input.Byte();
    if (byte == 0xFF) {
      console.TypeExtended(input.Byte());
    } else if (byte == 0xFE) {
      console.keys.emplace_back(1, static_cast<char>(input.Byte()));
    } else {
      serial.Type(std::string(1, static_cast<char>(byte)));
    }
  }
}

}  // namespace tac::fuzz
