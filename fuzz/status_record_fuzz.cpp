// gvtacbrd.dat as a file may hold it: any length, any bytes. The record decodes field by
// field, the file reads back exactly, and encoding gives back its first 39 bytes (zeros
// past a short file's end), so a rewrite changes only the fields a program sets.
#include <algorithm>
#include <cstdint>
#include <span>

#include "fuzz/fuzz_check.h"
#include "fuzz/scratch_dir.h"
#include "records/record_file.h"
#include "records/status_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using tac::StatusRecord;
  const std::string path = tac::fuzz::WriteScratchFile(
      "gvtacbrd.dat", std::string_view(reinterpret_cast<const char*>(data), size));
  const std::vector<uint8_t> bytes =
      tac::ReadRecordBytes(path, StatusRecord::kSize, tac::WhenMissing::kFail);
  FUZZ_CHECK(bytes.size() == StatusRecord::kSize);
  for (size_t i = 0; i < bytes.size(); ++i) FUZZ_CHECK(bytes[i] == (i < size ? data[i] : 0));

  StatusRecord record = tac::DecodeStatus(std::span<const uint8_t>(data, size));
  FUZZ_CHECK(record.Author.size() == 30);
  const auto encoded = tac::EncodeStatus(record);
  FUZZ_CHECK(std::equal(encoded.begin(), encoded.end(), bytes.begin()));

  // The viewer's count: one more showing, every other byte as it was.
  record.TimesShown = static_cast<int16_t>(static_cast<uint16_t>(record.TimesShown) + 1);
  const auto counted = tac::EncodeStatus(record);
  for (size_t i = 0; i < counted.size(); ++i) {
    if (i != 32 && i != 33) FUZZ_CHECK(counted[i] == bytes[i]);
  }
  FUZZ_CHECK(tac::DecodeStatus(counted).TimesShown == record.TimesShown);
  return 0;
}
