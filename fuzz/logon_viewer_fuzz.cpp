// The logon viewer over shared files of any content: a configuration, a status record,
// a message text, a default message and callers.tmp as a crafted copy or a broken disk
// may leave them. The viewer always ends through the program's end; the message text
// stays as it was; the status record changes only in its count (by one), its expired
// flag (set once the count passes the limit) and its first-seen flag, and keeps any
// bytes past its 39.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>

#include "fuzz/fuzz_check.h"
#include "fuzz/scratch_dir.h"
#include "records/config_record.h"
#include "records/status_record.h"
#include "records/whole_file.h"
#include "tests/fakes/fake_clock.h"
#include "tests/fakes/fake_console.h"
#include "tests/fakes/fake_serial_port.h"
#include "tools/program_end.h"
#include "tools/terminal.h"
#include "viewer/callers_file.h"
#include "viewer/logon_viewer.h"

namespace {

constexpr size_t kTimesShown = 32;
constexpr size_t kExpired = 31;
constexpr size_t kFirstSeen = 34;

void CheckCounted(const std::string& before, const std::string& after, int16_t showLimit) {
  if (after == before) return;  // a failure ended the viewer before the count
  FUZZ_CHECK(after.size() == std::max(before.size(), tac::StatusRecord::kSize));
  std::string padded = before;
  padded.resize(after.size(), '\0');
  for (size_t i = 0; i < after.size(); ++i) {
    if (i != kExpired && i != kTimesShown && i != kTimesShown + 1 && i != kFirstSeen) {
      FUZZ_CHECK(after[i] == padded[i]);
    }
  }
  const auto* old = reinterpret_cast<const uint8_t*>(padded.data());
  const auto* now = reinterpret_cast<const uint8_t*>(after.data());
  const tac::StatusRecord was = tac::DecodeStatus(std::span<const uint8_t>(old, padded.size()));
  const tac::StatusRecord is = tac::DecodeStatus(std::span<const uint8_t>(now, after.size()));
  if (is.TimesShown == was.TimesShown) {
    FUZZ_CHECK(is.Expired == was.Expired && is.FirstSeen == was.FirstSeen);
  } else {
    FUZZ_CHECK(is.TimesShown == was.TimesShown + 1);
    FUZZ_CHECK(is.Expired == (is.TimesShown > showLimit ? 1 : was.Expired));
    FUZZ_CHECK(is.FirstSeen == (was.FirstSeen == 0 && was.NameShown == 1 ? 1 : was.FirstSeen));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string dir = tac::fuzz::ScratchDir() + "/node";
  static const bool inDir = mkdir(dir.c_str(), 0755) == 0 && chdir(dir.c_str()) == 0;
  FUZZ_CHECK(inDir);
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    std::filesystem::remove_all(entry.path());
  }

  // Input: the flags, the configuration, the status record, the text and the default
  // message (each after a length byte), the rest as callers.tmp.
  tac::fuzz::InputReader input(data, size);
  const uint8_t flags = input.Byte();
  const std::string config = input.Text(tac::ConfigRecord::kSize);
  const std::string status = input.Text(tac::StatusRecord::kSize + (flags & 7));
  const std::string text = input.Text(input.Byte() * 4u);
  const std::string fallback = input.Text(input.Byte());
  const std::string callers = input.Rest();
  tac::fuzz::WriteScratchFile("node/gvtacbrd.cfg", config);
  tac::fuzz::WriteScratchFile("node/gvtacbrd.dat", status);
  if ((flags & 8) != 0) tac::fuzz::WriteScratchFile("node/gvtacbrd.txt", text);
  if ((flags & 16) != 0) tac::fuzz::WriteScratchFile("node/gvtacbrd.dft", fallback);
  if ((flags & 32) != 0) tac::fuzz::WriteScratchFile("node/callers.tmp", callers);

  tac::testing::FakeSerialPort serial;
  tac::testing::FakeConsole console;
  tac::testing::FakeClock clock;
  // The caller presses a key once the showing waits for one.
  clock.At(clock.SecondsSinceMidnight() + 1.0, [&] { serial.Type("x"); });
  tac::Terminal t(serial, console, clock);
  bool ended = false;
  try {
    tac::RunLogonViewer(t);
  } catch (const tac::ProgramEnd&) {
    ended = true;
  }
  FUZZ_CHECK(ended);

  const tac::ConfigRecord read = tac::DecodeConfig(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(config.data()),
                               std::min(config.size(), tac::ConfigRecord::kViewerPrefix)));
  CheckCounted(status, tac::ReadWholeFile("gvtacbrd.dat"), read.ShowLimit);
  if ((flags & 8) != 0) FUZZ_CHECK(tac::ReadWholeFile("gvtacbrd.txt") == text);
  return 0;
}
