#pragma once
// The door information file (GVDOORS.DAT) as the door reads it: a plain text file of one
// value per line that the BBS writes before it starts the door. Only read, never written.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tac {

// The values the door takes from the door information file.
struct DoorInfo {
  std::string CallerName;     // line 2, unchanged
  int16_t ComPort = 0;        // line 6, rounded
  int16_t AnsiFlag = 0;       // line 10: 1 when exactly "TRUE"
  int16_t LocalFlag = 0;      // line 5: 1 when its value is exactly zero (before rounding)
  int16_t MinutesLeft = 0;    // line 7, rounded
  int16_t HardwareFlow = 0;   // line 21: 2 when exactly "TRUE"
  int16_t SecurityLevel = 0;  // line 11, rounded
  // False when line 11 rounds to a number outside 16 bits: SecurityLevel then holds it
  // clamped, which must not pass for any level the configuration names.
  bool SecurityLevelFits = true;
};

// Lines in the file (DOS text: CR LF, LF or a lone CR ends a line; a last line without an
// end counts). 0 when the file is missing, unreadable, not a plain file, or empty. More
// than 32767 lines count as 32767.
int16_t CountLines(std::string_view fileName);

// Fills elements 1, 2, 3, ... of `lines` with the file's lines until the end of the file
// or of the list (element 0 is unused). Throws a Failure when the file cannot be read.
void ReadLines(std::string_view fileName, std::vector<std::string>& lines);

// The DoorInfo values out of the lines (element 0 unused). A line the list does not hold
// reads as empty text; numbers outside 16 bits are clamped to -32768 and 32767.
DoorInfo ParseDoorInfo(const std::vector<std::string>& lines);

// The node the host named on line 1, for the message's history; nothing when the line
// holds no node number (1 or more).
std::optional<int> NodeNumber(const std::vector<std::string>& lines);

// The number at the start of a line: leading blanks skipped, an optional sign, digits,
// an optional decimal point and fraction, as far as those characters go; 0 when the line
// does not begin with a number.
double LeadingNumber(std::string_view line);

// The nearest whole number (half-way to even) as a signed 16-bit value, clamped.
int16_t RoundedInt16(double value);

}  // namespace tac
