#pragma once
// A Terminal on fakes, set up as the door sets it for a remote ANSI caller at 10:00:00
// with the port open, echo on and F12 as the hot key.
#include <gtest/gtest.h>

#include <string>

#include "tests/fakes/fake_clock.h"
#include "tests/fakes/fake_console.h"
#include "tests/fakes/fake_serial_port.h"
#include "tools/toolkit.h"

namespace tac::testing {

class TerminalTest : public ::testing::Test {
 protected:
  static constexpr double kStart = 36000.0;  // 10:00:00

  TerminalTest() {
    auto& s = t.settings;
    s.AnsiOn = 1;
    s.LocalOn = 1;
    s.LocalMode = 0;
    s.AnsiColour = kPcAnsiColours;
    s.EchoOn = 1;
    s.HotKey = 134;
    s.ScreenRows = 25;
    s.ScreenCols = 80;
    s.SessionEnd = 1439;
    t.OpenModem(0, 1);
    s.LastMinute = t.MinutesNow();
  }

  // The caller's line drops at the given time of day.
  void DropCarrierAt(double seconds) {
    clock.At(seconds, [this] { serial.carrier = false; });
  }
  // The caller types these bytes at the given time of day.
  void TypeAt(double seconds, std::string keys) {
    clock.At(seconds, [this, keys] { serial.Type(keys); });
  }

  FakeSerialPort serial;
  FakeConsole console;
  FakeClock clock{kStart};
  Terminal t{serial, console, clock};
};

}  // namespace tac::testing
