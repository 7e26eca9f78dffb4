#pragma once
// Field access for the packed little-endian records: fixed-width blank-padded text,
// signed 16-bit integers low byte first, single bytes. No memory images of structs.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tac {

int16_t GetInt16(std::span<const uint8_t> bytes, size_t offset);
void PutInt16(std::span<uint8_t> bytes, size_t offset, int16_t value);
std::string GetTextField(std::span<const uint8_t> bytes, size_t offset, size_t width);
// Writes exactly `width` bytes: the raw text (its bytes as stored), cut or padded.
void PutRawField(std::span<uint8_t> bytes, size_t offset, size_t width, std::string_view raw);

// A record's bytes seen as the text of a file, for writing it out whole; no copy.
std::string_view RecordText(std::span<const uint8_t> record);

// The stored form of a text field: left-aligned, blank-padded, cut to width.
std::string FixedText(std::string_view value, size_t width);
// Trailing blanks removed, as before a field is shown, compared or used as a path.
std::string TrimTrailingBlanks(std::string_view text);
std::string TrimLeadingBlanks(std::string_view text);
// Letters a to z upper-cased; every other byte unchanged.
std::string UpperCase(std::string_view text);

}  // namespace tac
