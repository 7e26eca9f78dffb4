// The line editor with keys from both sides: the caller's bytes on the serial line and
// the sysop's keys (ordinary and extended) at the local keyboard, any settings. The line
// comes back within its length, printable in the modes that take only printable keys, a
// word carried to the next line fits it, and the local screen's cursor stays on it.
#include <cstdint>
#include <string>

#include "fuzz/dealt_keys.h"
#include "fuzz/fuzz_check.h"
#include "tests/fakes/fake_clock.h"
#include "tests/fakes/fake_console.h"
#include "tests/fakes/fake_serial_port.h"
#include "tools/line_input.h"
#include "tools/program_end.h"
#include "tools/terminal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tac::fuzz::InputReader input(data, size);
  tac::testing::FakeSerialPort serial;
  tac::testing::FakeConsole console;
  tac::testing::FakeClock clock(36000.0);
  tac::Terminal t(serial, console, clock);

  const auto mode = static_cast<int16_t>(static_cast<int8_t>(input.Byte()) % 4);
  const auto endKey = static_cast<int16_t>(input.Byte());
  const auto maxLen = static_cast<int16_t>(static_cast<int8_t>(input.Byte()));
  const auto minLen = static_cast<int16_t>(input.Byte() % 8);
  const uint8_t flags = input.Byte();
  t.settings.EchoOn = flags & 1;
  t.settings.AnsiOn = (flags >> 1) & 1;
  t.settings.LocalOn = (flags >> 2) & 1;
  t.settings.LocalMode = (flags >> 3) & 1;
  t.settings.IdleLimit = (flags >> 4) & 3;
  t.settings.HotKey = 134;
  t.settings.ScreenRows = 25;
  t.settings.ScreenCols = 80;
  t.settings.CarryOver = input.Text(input.Byte() % 16);
  const std::string carried = t.settings.CarryOver;
  t.OpenModem(0, 1);
  t.settings.SessionEnd = t.MinutesNow() + 10;
  t.settings.LastMinute = t.MinutesNow();
  tac::fuzz::DealKeys(input, serial, console);

  // The first wait comes once every key is taken: then the caller hangs up and the
  // session's time runs out.
  clock.At(clock.SecondsSinceMidnight(), [&] {
    serial.carrier = false;
    clock.Set(clock.SecondsSinceMidnight() + 3600.0);
  });

  std::string text;
  try {
    t.InputLine(text, static_cast<tac::KeyCode>(endKey), maxLen, minLen,
                static_cast<tac::LineMode>(mode));
  } catch (const tac::ProgramEnd&) {
    return 0;  // F12 or the idle limit
  }
  const size_t max = maxLen > 0 ? static_cast<size_t>(maxLen) : 0;
  FUZZ_CHECK(text.size() <= max);
  FUZZ_CHECK(t.settings.CarryOver.size() <= max + 1);
  if (mode != 1 && carried.empty()) {
    for (char c : text) FUZZ_CHECK(c >= 32 && c <= 126);
    for (char c : t.settings.CarryOver) FUZZ_CHECK(c >= 32 && c <= 126);
  }
  const tac::ScreenModel& screen = console.Screen();
  FUZZ_CHECK(screen.row() >= 1 && screen.row() <= 25 && screen.col() >= 1 && screen.col() <= 80);
  return 0;
}
