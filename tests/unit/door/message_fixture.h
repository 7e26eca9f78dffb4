#pragma once
// A door on fake platform pieces, in a scratch directory, on the usual board
// (SampleConfig, no secret posts), with a remote ANSI caller whose keys are typed on the
// fake serial port. Stuck waits end through the session's time
// limit on the fake clock, so a test never hangs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/door.h"
#include "door/door_startup.h"
#include "records/byte_fields.h"
#include "tests/fakes/fake_clock.h"
#include "tests/fakes/fake_console.h"
#include "tests/fakes/fake_serial_port.h"
#include "tests/support/board_files.h"
#include "tests/support/temp_dir.h"
#include "tools/program_end.h"

namespace tac::testing {

class MessageTest : public ::testing::Test {
 protected:
  MessageTest() {
    TerminalSettings& s = terminal.settings;
    s.AnsiOn = 1;
    s.LocalOn = 1;
    s.AnsiColour = kPcAnsiColours;
    s.ScreenRows = 25;
    s.ScreenCols = 80;
    s.EchoOn = 1;
    s.HotKey = 134;
    s.SessionEnd = MinutesNow(clock) + 30;
    s.LastMinute = MinutesNow(clock);  // no minute change pending at the first wait
    serial.SerialOpen(1, 0, 0, 0, 0, 0);

    ConfigRecord& c = door.session.Config;
    c = SampleConfig();
    c.MaxLines = 4;  // the editor's room, which its tests count on
    c.AllowSecret = 'N';
    c.WorkPath = FixedText(dir.path() + "/", 60);
    c.DisplayPath = FixedText(dir.path() + "/", 60);
    door.session.CallerName = "Ann Caller";
    door.session.CallerLevel = 10;
    door.session.MessageLines = Message::Blank(c.MaxLines);
  }

  // The caller types these keys.
  void Type(std::string_view keys) { serial.Type(keys); }

  // A message entered as the editor leaves it: the lines and their count.
  void Enter(const std::vector<std::string>& lines) {
    Message& message = door.session.MessageLines;
    message = Message::Blank(door.session.Config.MaxLines);
    message.count = static_cast<int16_t>(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) message.lines[i] = lines[i];
  }

  // The local screen, row by row, without trailing blanks.
  std::string Row(int row) const { return console.screen.RowText(row); }
  bool ScreenHas(std::string_view text) const {
    for (int r = 1; r <= ScreenModel::kRows; ++r) {
      if (Row(r).find(text) != std::string::npos) return true;
    }
    return false;
  }

  // Writes a user-name index: record n holds names[n - 1].
  void WriteIndex(const std::vector<std::string>& names) {
    std::string bytes;
    for (const std::string& name : names) {
      bytes += static_cast<char>(name.size());
      bytes += FixedText(name, 30);
    }
    WriteFileBytes("GVUSERS.PTR", bytes);
  }

  TempDir dir;
  FakeSerialPort serial;
  FakeConsole console;
  FakeClock clock;
  Terminal terminal{serial, console, clock};
  Door door{terminal};
};

}  // namespace tac::testing
