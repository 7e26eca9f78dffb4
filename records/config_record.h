#pragma once
// gvtacbrd.cfg: the sysop's settings, one packed 237-byte record. The viewer reads only
// the first 116 bytes (SysopName through Telegrams).
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace tac {

inline constexpr const char* kConfigFileName = "gvtacbrd.cfg";

// Text fields hold exactly their stored bytes (width characters, zero bytes in a record
// read from a short file); FixedText() makes the stored form of a typed value.
struct ConfigRecord {
  static constexpr size_t kSize = 237;
  static constexpr size_t kViewerPrefix = 116;

  std::string SysopName = std::string(40, '\0');    // offset 0
  int16_t SysopLevel = 0;                           // 40
  std::string BbsName = std::string(60, '\0');      // 42
  int16_t ShowLimit = 0;                            // 102
  int16_t ComPort = 0;                              // 104
  char AllowSecret = 0;                             // 106
  int16_t DoorMinutes = 0;                          // 107
  int16_t IdleMinutes = 0;                          // 109
  int16_t MaxLines = 0;                             // 111
  char UseDefault = 0;                              // 113
  char LocalDisplay = 0;                            // 114
  char Telegrams = 0;                               // 115
  std::string WorkPath = std::string(60, '\0');     // 116
  std::string DisplayPath = std::string(60, '\0');  // 176
  uint8_t SavingOff = 0;                            // 236
};

// Decodes field by field; bytes the span does not hold read as zero.
ConfigRecord DecodeConfig(std::span<const uint8_t> bytes);
std::array<uint8_t, ConfigRecord::kSize> EncodeConfig(const ConfigRecord& record);

// The yes/no settings. The set-up stores "Y" or "N"; a byte edited by hand (a lower-case
// "y", a zero from a short file) reads the one way each setting is read everywhere:
// kAnyCase takes "y" as yes, kExactlyY only "Y". Every other byte is no.
enum class YesReading { kExactlyY, kAnyCase };
bool IsYes(char setting, YesReading reading);

// Callers may post a public message without their name (either case).
bool SecretAllowed(const ConfigRecord& config);
// The logon shows the default message when there is no current one (either case).
bool DefaultMessageShown(const ConfigRecord& config);
// The door offers sending the message as a telegram (exactly "Y").
bool TelegramsOffered(const ConfigRecord& config);
// The caller's screen is written on the local screen too: the door takes only "Y", the
// logon viewer either case.
enum class LocalScreenOf { kDoor, kViewer };
bool LocalDisplayOn(const ConfigRecord& config, LocalScreenOf program);

}  // namespace tac
