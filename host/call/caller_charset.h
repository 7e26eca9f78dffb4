#pragma once
// The door speaks CP437 on an 8-bit line. A caller on a modern UTF-8 terminal gets the
// PC's characters as UTF-8, and the characters typed come back as their CP437 bytes.
#include <string>
#include <string_view>

namespace tac::host {

// A name from a drop file, for the door's files and the user index: UTF-8 becomes CP437,
// '?' standing for a character CP437 lacks. A name that is no valid UTF-8 is taken to
// be CP437 already and kept as it is.
std::string NameInCp437(std::string_view name);

class Utf8Caller {
 public:
  // Bytes from the door for the caller: 128-255 as UTF-8, the rest (controls and escape
  // sequences included) unchanged.
  std::string ToCaller(std::string_view cp437) const;
  // Bytes typed by the caller for the door: ASCII unchanged, a UTF-8 character as its
  // CP437 byte, or dropped when CP437 has none. A character split between two reads is
  // kept until its last byte arrives.
  std::string FromCaller(std::string_view utf8);

 private:
  std::string pending_;
};

}  // namespace tac::host
