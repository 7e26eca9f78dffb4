#include "records/config_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/byte_fields.h"
#include "records/record_file.h"
#include "tests/support/temp_dir.h"

namespace tac {
namespace {

ConfigRecord EdgeValueConfig() {
  ConfigRecord c;
  c.SysopName = FixedText("Gary", 40);
  c.SysopLevel = 255;
  c.BbsName = FixedText(std::string(70, 'B'), 60);
  c.ShowLimit = -5;
  c.ComPort = 2;
  c.AllowSecret = 'Y';
  c.DoorMinutes = 5;
  c.IdleMinutes = 3;
  c.MaxLines = 4;
  c.UseDefault = 'Y';
  c.LocalDisplay = 'N';
  c.Telegrams = 'Y';
  c.WorkPath = FixedText("C:\\GV\\WORK\\", 60);
  c.DisplayPath = FixedText("C:\\GV\\DISPLAY\\", 60);
  c.SavingOff = 1;
  return c;
}

TEST(ConfigRecord, FieldsLandAtTheirOffsets) {
  auto bytes = EncodeConfig(EdgeValueConfig());
  ASSERT_EQ(bytes.size(), 237u);
  std::string text(bytes.begin(), bytes.end());
  EXPECT_EQ(text.substr(0, 40), "Gary" + std::string(36, ' '));
  EXPECT_EQ(bytes[40], 0xFF);
  EXPECT_EQ(bytes[41], 0x00);
  EXPECT_EQ(text.substr(42, 60), std::string(60, 'B'));
  EXPECT_EQ(bytes[102], 0xFB);  // -5, low byte first
  EXPECT_EQ(bytes[103], 0xFF);
  EXPECT_EQ(bytes[104], 2);
  EXPECT_EQ(bytes[106], 'Y');
  std::vector<uint8_t> integers(bytes.begin() + 107, bytes.begin() + 113);
  EXPECT_EQ(integers, (std::vector<uint8_t>{5, 0, 3, 0, 4, 0}));
  EXPECT_EQ(text.substr(113, 3), "YNY");
  EXPECT_EQ(text.substr(116, 60), FixedText("C:\\GV\\WORK\\", 60));
  EXPECT_EQ(text.substr(176, 60), FixedText("C:\\GV\\DISPLAY\\", 60));
  EXPECT_EQ(bytes[236], 1);
}

TEST(ConfigRecord, RoundTripsAndViewerPrefixAgrees) {
  ConfigRecord original = EdgeValueConfig();
  auto bytes = EncodeConfig(original);
  ConfigRecord whole = DecodeConfig(bytes);
  EXPECT_EQ(EncodeConfig(whole), bytes);

  ConfigRecord prefix = DecodeConfig(std::span(bytes).first(ConfigRecord::kViewerPrefix));
  EXPECT_EQ(prefix.SysopName, whole.SysopName);
  EXPECT_EQ(prefix.BbsName, whole.BbsName);
  EXPECT_EQ(prefix.ShowLimit, whole.ShowLimit);
  EXPECT_EQ(prefix.ComPort, whole.ComPort);
  EXPECT_EQ(prefix.MaxLines, whole.MaxLines);
  EXPECT_EQ(prefix.Telegrams, whole.Telegrams);
  EXPECT_EQ(prefix.WorkPath, std::string(60, '\0'));  // beyond the prefix: zero bytes
}

TEST(ConfigRecord, FilesOfAnyLengthRead) {
  testing::TempDir dir;
  struct Case {
    std::string name;
    std::string bytes;
  };
  std::string random;
  for (int i = 0; i < 10000; ++i) random.push_back(static_cast<char>((i * 7919 + 13) & 0xFF));
  std::vector<Case> cases = {{"empty", ""}, {"one byte", "\x07"}, {"long random", random}};
  for (const Case& c : cases) {
    testing::WriteFileBytes("gvtacbrd.cfg", c.bytes);
    auto bytes = ReadRecordBytes("gvtacbrd.cfg", ConfigRecord::kSize, WhenMissing::kFail);
    ConfigRecord r = DecodeConfig(bytes);
    if (c.bytes.empty()) {
      EXPECT_EQ(r.SysopName, std::string(40, '\0')) << c.name;
      EXPECT_EQ(r.MaxLines, 0) << c.name;
      EXPECT_EQ(r.SavingOff, 0) << c.name;
    } else if (c.bytes.size() == 1) {
      EXPECT_EQ(r.SysopName[0], '\x07') << c.name;
      EXPECT_EQ(r.SysopLevel, 0) << c.name;
    } else {
      EXPECT_EQ(r.SavingOff, static_cast<uint8_t>(random[236])) << c.name;
    }
    EXPECT_EQ(testing::ReadFileBytes("gvtacbrd.cfg"), c.bytes) << "reading changed " << c.name;
  }
}

TEST(ByteFields, FixedTextPadsAndCuts) {
  EXPECT_EQ(FixedText("Gary", 6), "Gary  ");
  EXPECT_EQ(FixedText("abcdefgh", 3), "abc");
  EXPECT_EQ(TrimTrailingBlanks("  a b  "), "  a b");
  EXPECT_EQ(UpperCase("ab\xe4z{"), "AB\xe4Z{");
}

// Every yes/no setting is read the one way of its own, whatever program reads it: only
// LocalDisplay differs between the door and the logon viewer.
TEST(ConfigRecord, YesNoSettingsEachReadOneWay) {
  struct Case {
    char byte;
    bool anyCase, exactlyY;
  } cases[] = {{'Y', true, true},   {'y', true, false},    {'N', false, false},
               {'n', false, false}, {'\0', false, false},  {' ', false, false},
               {'1', false, false}, {'\xD9', false, false}};
  for (const Case& c : cases) {
    ConfigRecord config;
    config.AllowSecret = config.UseDefault = config.LocalDisplay = config.Telegrams = c.byte;
    const std::string label = "byte " + std::to_string(static_cast<uint8_t>(c.byte));
    EXPECT_EQ(SecretAllowed(config), c.anyCase) << label;
    EXPECT_EQ(DefaultMessageShown(config), c.anyCase) << label;
    EXPECT_EQ(LocalDisplayOn(config, LocalScreenOf::kViewer), c.anyCase) << label;
    EXPECT_EQ(LocalDisplayOn(config, LocalScreenOf::kDoor), c.exactlyY) << label;
    EXPECT_EQ(TelegramsOffered(config), c.exactlyY) << label;
  }
}

}  // namespace
}  // namespace tac
