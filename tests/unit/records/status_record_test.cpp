#include "records/status_record.h"

#include <gtest/gtest.h>

#include "records/byte_fields.h"
#include "records/record_file.h"
#include "tests/support/temp_dir.h"

namespace tac {
namespace {

TEST(StatusRecord, FieldsLandAtTheirOffsets) {
  StatusRecord s;
  s.Author = FixedText("Jane Caller", 30);
  s.NameShown = 1;
  s.Expired = 0;
  s.TimesShown = 0x0102;
  s.FirstSeen = 1;
  s.Spare = 0xAB;
  s.MsgPresent = 1;
  s.LineCount = 3;
  auto b = EncodeStatus(s);
  std::string text(b.begin(), b.end());
  EXPECT_EQ(text.substr(0, 30), "Jane Caller" + std::string(19, ' '));
  std::string rest = text.substr(30);
  EXPECT_EQ(rest, std::string("\x01\x00\x02\x01\x01\xAB\x01\x03\x00", 9));
  StatusRecord back = DecodeStatus(b);
  EXPECT_EQ(EncodeStatus(back), b);
}

TEST(StatusRecord, MissingFileWithCreateReadsAsZeros) {
  testing::TempDir dir;
  auto bytes = ReadRecordBytes("gvtacbrd.dat", 39, WhenMissing::kCreate);
  EXPECT_EQ(bytes, std::vector<uint8_t>(39, 0));
  EXPECT_TRUE(FileExists("gvtacbrd.dat"));
  EXPECT_EQ(FileLength("gvtacbrd.dat", WhenMissing::kFail), 0);
}

}  // namespace
}  // namespace tac
