#pragma once
// Control bytes in names that come from outside (the host's door information, the user
// index, the status record's author): none may reach a terminal.
namespace tac {

// A control byte: 0-31 and 127.
inline bool IsControlByte(unsigned char byte) {
  return byte < 32 || byte == 127;
}

}  // namespace tac
