// The sysop's answers to the set-up program, any keys in any order, and its command line.
// A run that ends before the last answer leaves both files as they were; a full run
// writes a 237-byte configuration whose answers are within what the questions allow
// (a path ends in a backslash unless it fills its 60 characters) and a fresh status record; "ON" or
// "OFF" changes only the saving switch.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "fuzz/scratch_dir.h"
#include "records/byte_fields.h"
#include "records/config_record.h"
#include "records/status_record.h"
#include "records/whole_file.h"
#include "setup/setup_program.h"
#include "tests/fakes/fake_clock.h"
#include "tests/fakes/fake_console.h"

namespace {

bool YesOrNo(char answer) {
  return answer == 'Y' || answer == 'N';
}

void CheckAnswers(const std::string& written) {
  FUZZ_CHECK(written.size() == tac::ConfigRecord::kSize);
  const tac::ConfigRecord config = tac::DecodeConfig(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(written.data()), written.size()));
  FUZZ_CHECK(config.ShowLimit != 0);
  FUZZ_CHECK(config.ComPort >= 1 && config.ComPort <= 4);
  FUZZ_CHECK(config.DoorMinutes >= 0 && config.DoorMinutes <= 9);
  FUZZ_CHECK(config.IdleMinutes >= 1 && config.IdleMinutes <= 9);
  FUZZ_CHECK(config.MaxLines >= 1 && config.MaxLines <= 9);
  FUZZ_CHECK(YesOrNo(config.AllowSecret) && YesOrNo(config.UseDefault));
  FUZZ_CHECK(YesOrNo(config.LocalDisplay) && YesOrNo(config.Telegrams));
  // A path ends in a backslash, unless it fills the field without one.
  for (const std::string& path : {config.WorkPath, config.DisplayPath}) {
    const std::string trimmed = tac::TrimTrailingBlanks(path);
    FUZZ_CHECK(trimmed.ends_with('\\') || trimmed.size() == 60);
  }
  FUZZ_CHECK(config.SavingOff == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool inScratch = chdir(tac::fuzz::ScratchDir().c_str()) == 0;
  FUZZ_CHECK(inScratch);
  tac::fuzz::InputReader input(data, size);
  static const char* const kCommands[] = {"", "ON", " off", "OFFX"};
  const std::string command = kCommands[input.Byte() % 4];

  tac::ConfigRecord before;
  before.SysopName = tac::FixedText("Old Sysop", 40);
  before.ShowLimit = 5;
  before.SavingOff = 1;
  const auto configBytes = tac::EncodeConfig(before);
  const std::string oldConfig(configBytes.begin(), configBytes.end());
  const std::string oldStatus(tac::StatusRecord::kSize, '\x07');
  tac::fuzz::WriteScratchFile(tac::kConfigFileName, oldConfig);
  tac::fuzz::WriteScratchFile(tac::kStatusFileName, oldStatus);

  // Keys: 0xFF and a code is an extended key, any other byte an ordinary one.
  tac::testing::FakeConsole console;
  while (!input.Empty()) {
    const uint8_t byte = input.Byte();
    if (byte == 0xFF) {
      console.TypeExtended(input.Byte());
    } else {
      console.keys.emplace_back(1, static_cast<char>(byte));
    }
  }
  tac::testing::FakeClock clock;
  const int status = tac::RunSetup(console, clock, command);

  const std::string config = tac::ReadWholeFile(tac::kConfigFileName);
  const std::string statusRecord = tac::ReadWholeFile(tac::kStatusFileName);
  if (command == "ON" || command == " off") {
    FUZZ_CHECK(status == 0 && statusRecord == oldStatus);
    FUZZ_CHECK(config.size() == oldConfig.size() && config.back() == (command == "ON" ? 0 : 1));
    FUZZ_CHECK(std::equal(oldConfig.begin(), oldConfig.end() - 1, config.begin()));
  } else if (status == 0) {
    CheckAnswers(config);
    FUZZ_CHECK(statusRecord == std::string(tac::StatusRecord::kSize, '\0'));
  } else {
    FUZZ_CHECK(config == oldConfig && statusRecord == oldStatus);
  }
  return 0;
}
