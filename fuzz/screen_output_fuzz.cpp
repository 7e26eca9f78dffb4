// Text from outside (a caller's name, a message's lines) shown through the output layer
// with any layout, position and colour, as the door and the viewer show it. The caller
// gets each text whole in one send, after what its layout and position put first and
// with its line end after; no escape sequence reaches a caller without ANSI unless the
// text held it; the local screen's cursor stays on the screen.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "tests/fakes/fake_clock.h"
#include "tests/fakes/fake_console.h"
#include "tests/fakes/fake_serial_port.h"
#include "tools/terminal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tac::fuzz::InputReader input(data, size);
  tac::testing::FakeSerialPort serial;
  tac::testing::FakeConsole console;
  tac::testing::FakeClock clock;
  tac::Terminal t(serial, console, clock);
  const uint8_t flags = input.Byte();
  t.settings.AnsiOn = flags & 1;
  t.settings.LocalOn = (flags >> 1) & 1;
  t.settings.ScreenRows = 25;
  t.settings.ScreenCols = 80;
  t.settings.AnsiColour = tac::kPcAnsiColours;
  t.OpenModem(0, 1);

  while (!input.Empty()) {
    const uint8_t call = input.Byte();
    if (call % 4 == 0) {
      const auto fg = static_cast<tac::PcColour>(static_cast<int8_t>(input.Byte()));
      const auto bg = static_cast<tac::PcColour>(static_cast<int8_t>(input.Byte()));
      t.SetColour(fg, bg);
      continue;
    }
    const auto mode = static_cast<tac::OutputMode>(static_cast<int8_t>(input.Byte()) % 6);
    tac::Position at;
    at.row = static_cast<int8_t>(input.Byte());
    at.col = static_cast<int8_t>(input.Byte());
    const std::string text = input.Text(call >> 2);
    const bool muted = t.settings.RemoteMuted == 1;
    const size_t sends = serial.sends.size();
    t.PutText(text, mode, at);
    if (muted) {
      FUZZ_CHECK(serial.sends.size() == sends);
    } else {
      FUZZ_CHECK(serial.sends.size() == sends + 1);
      const std::string tail = mode == tac::OutputMode::kNewLineAfter ? "\r\n" : "";
      FUZZ_CHECK(serial.sends.back().ends_with(text + tail));
      if (t.settings.AnsiOn == 0 && text.find('\x1b') == std::string::npos) {
        FUZZ_CHECK(serial.sends.back().find('\x1b') == std::string::npos);
      }
    }
    const tac::ScreenModel& screen = console.Screen();
    FUZZ_CHECK(screen.row() >= 1 && screen.row() <= 25);
    FUZZ_CHECK(screen.col() >= 1 && screen.col() <= 80);
  }
  return 0;
}
