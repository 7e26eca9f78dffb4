#include "records/config_record.h"

#include <algorithm>

#include "records/byte_fields.h"

namespace tac {

ConfigRecord DecodeConfig(std::span<const uint8_t> bytes) {
  std::array<uint8_t, ConfigRecord::kSize> b{};
  std::copy_n(bytes.begin(), std::min(bytes.size(), b.size()), b.begin());
  ConfigRecord r;
  r.SysopName = GetTextField(b, 0, 40);
  r.SysopLevel = GetInt16(b, 40);
  r.BbsName = GetTextField(b, 42, 60);
  r.ShowLimit = GetInt16(b, 102);
  r.ComPort = GetInt16(b, 104);
  r.AllowSecret = static_cast<char>(b[106]);
  r.DoorMinutes = GetInt16(b, 107);
  r.IdleMinutes = GetInt16(b, 109);
  r.MaxLines = GetInt16(b, 111);
  r.UseDefault = static_cast<char>(b[113]);
  r.LocalDisplay = static_cast<char>(b[114]);
  r.Telegrams = static_cast<char>(b[115]);
  r.WorkPath = GetTextField(b, 116, 60);
  r.DisplayPath = GetTextField(b, 176, 60);
  r.SavingOff = b[236];
  return r;
}

std::array<uint8_t, ConfigRecord::kSize> EncodeConfig(const ConfigRecord& r) {
  std::array<uint8_t, ConfigRecord::kSize> b{};
  PutRawField(b, 0, 40, r.SysopName);
  PutInt16(b, 40, r.SysopLevel);
  PutRawField(b, 42, 60, r.BbsName);
  PutInt16(b, 102, r.ShowLimit);
  PutInt16(b, 104, r.ComPort);
  b[106] = static_cast<uint8_t>(r.AllowSecret);
  PutInt16(b, 107, r.DoorMinutes);
  PutInt16(b, 109, r.IdleMinutes);
  PutInt16(b, 111, r.MaxLines);
  b[113] = static_cast<uint8_t>(r.UseDefault);
  b[114] = static_cast<uint8_t>(r.LocalDisplay);
  b[115] = static_cast<uint8_t>(r.Telegrams);
  PutRawField(b, 116, 60, r.WorkPath);
  PutRawField(b, 176, 60, r.DisplayPath);
  b[236] = r.SavingOff;
  return b;
}

bool IsYes(char setting, YesReading reading) {
  return setting == 'Y' || (reading == YesReading::kAnyCase && setting == 'y');
}

bool SecretAllowed(const ConfigRecord& config) {
  return IsYes(config.AllowSecret, YesReading::kAnyCase);
}

bool DefaultMessageShown(const ConfigRecord& config) {
  return IsYes(config.UseDefault, YesReading::kAnyCase);
}

bool TelegramsOffered(const ConfigRecord& config) {
  return IsYes(config.Telegrams, YesReading::kExactlyY);
}

bool LocalDisplayOn(const ConfigRecord& config, LocalScreenOf program) {
  return IsYes(config.LocalDisplay,
               program == LocalScreenOf::kDoor ? YesReading::kExactlyY : YesReading::kAnyCase);
}

}  // namespace tac
