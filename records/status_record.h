#pragma once
// gvtacbrd.dat: the public message's status, one packed 39-byte record.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace tac {

inline constexpr const char* kStatusFileName = "gvtacbrd.dat";
inline constexpr const char* kMessageFileName = "gvtacbrd.txt";
inline constexpr const char* kDefaultMessageFileName = "gvtacbrd.dft";

struct StatusRecord {
  static constexpr size_t kSize = 39;

  std::string Author = std::string(30, '\0');  // offset 0
  uint8_t NameShown = 0;                       // 30
  uint8_t Expired = 0;                         // 31
  int16_t TimesShown = 0;                      // 32
  uint8_t FirstSeen = 0;                       // 34
  uint8_t Spare = 0;                           // 35
  uint8_t MsgPresent = 0;                      // 36
  int16_t LineCount = 0;                       // 37
};

// Decodes field by field; bytes the span does not hold read as zero.
StatusRecord DecodeStatus(std::span<const uint8_t> bytes);
std::array<uint8_t, StatusRecord::kSize> EncodeStatus(const StatusRecord& record);

}  // namespace tac
