#include "records/byte_fields.h"

namespace tac {

int16_t GetInt16(std::span<const uint8_t> bytes, size_t offset) {
  auto value = static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
  return static_cast<int16_t>(value);
}

void PutInt16(std::span<uint8_t> bytes, size_t offset, int16_t value) {
  auto u = static_cast<uint16_t>(value);
  bytes[offset] = static_cast<uint8_t>(u & 0xFF);
  bytes[offset + 1] = static_cast<uint8_t>(u >> 8);
}

std::string GetTextField(std::span<const uint8_t> bytes, size_t offset, size_t width) {
  return std::string(reinterpret_cast<const char*>(bytes.data() + offset), width);
}

std::string_view RecordText(std::span<const uint8_t> record) {
  return std::string_view(reinterpret_cast<const char*>(record.data()), record.size());
}

void PutRawField(std::span<uint8_t> bytes, size_t offset, size_t width, std::string_view raw) {
  for (size_t i = 0; i < width; ++i) {
    bytes[offset + i] = i < raw.size() ? static_cast<uint8_t>(raw[i]) : uint8_t{' '};
  }
}

std::string FixedText(std::string_view value, size_t width) {
  std::string out(value.substr(0, width));
  out.resize(width, ' ');
  return out;
}

std::string TrimTrailingBlanks(std::string_view text) {
  size_t end = text.size();
  while (end > 0 && text[end - 1] == ' ') --end;
  return std::string(text.substr(0, end));
}

std::string TrimLeadingBlanks(std::string_view text) {
  size_t start = 0;
  while (start < text.size() && text[start] == ' ') ++start;
  return std::string(text.substr(start));
}

std::string UpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

}  // namespace tac
