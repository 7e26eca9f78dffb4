// gvtacbrd.cfg as a file may hold it: any length, any bytes. The record decodes field by
// field, the file reads back exactly, and encoding gives back its first 237 bytes (zeros
// past a short file's end); the viewer's 116-byte prefix decodes to the same fields.
#include <algorithm>
#include <cstdint>
#include <span>

#include "fuzz/fuzz_check.h"
#include "fuzz/scratch_dir.h"
#include "records/config_record.h"
#include "records/record_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using tac::ConfigRecord;
  const std::string path = tac::fuzz::WriteScratchFile(
      "gvtacbrd.cfg", std::string_view(reinterpret_cast<const char*>(data), size));
  const std::vector<uint8_t> bytes =
      tac::ReadRecordBytes(path, ConfigRecord::kSize, tac::WhenMissing::kFail);
  FUZZ_CHECK(bytes.size() == ConfigRecord::kSize);
  for (size_t i = 0; i < bytes.size(); ++i) FUZZ_CHECK(bytes[i] == (i < size ? data[i] : 0));

  const ConfigRecord record = tac::DecodeConfig(std::span<const uint8_t>(data, size));
  FUZZ_CHECK(record.SysopName.size() == 40 && record.BbsName.size() == 60);
  FUZZ_CHECK(record.WorkPath.size() == 60 && record.DisplayPath.size() == 60);
  const auto encoded = tac::EncodeConfig(record);
  FUZZ_CHECK(std::equal(encoded.begin(), encoded.end(), bytes.begin()));

  const ConfigRecord prefix = tac::DecodeConfig(
      std::span<const uint8_t>(data, std::min(size, ConfigRecord::kViewerPrefix)));
  FUZZ_CHECK(prefix.SysopName == record.SysopName && prefix.SysopLevel == record.SysopLevel);
  FUZZ_CHECK(prefix.BbsName == record.BbsName && prefix.ShowLimit == record.ShowLimit);
  FUZZ_CHECK(prefix.ComPort == record.ComPort && prefix.AllowSecret == record.AllowSecret);
  FUZZ_CHECK(prefix.DoorMinutes == record.DoorMinutes && prefix.MaxLines == record.MaxLines);
  FUZZ_CHECK(prefix.IdleMinutes == record.IdleMinutes && prefix.UseDefault == record.UseDefault);
  FUZZ_CHECK(prefix.LocalDisplay == record.LocalDisplay && prefix.Telegrams == record.Telegrams);
  return 0;
}
