#pragma once
// A Door on fakes in a scratch directory at 10:00:10, with the usual board's configuration
// (SampleConfig: Night Owl BBS, the sysop at level 100, 4 lines, 3 idle minutes, secret
// posts and telegrams allowed) and a message by ANN LEE, and helpers to write the door's
// files and the host's door information; a fresh line, screen and door for each case of a
// table.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "door/door.h"
#include "records/byte_fields.h"
#include "records/config_record.h"
#include "records/record_file.h"
#include "records/status_record.h"
#include "tests/fakes/fake_clock.h"
#include "tests/fakes/fake_console.h"
#include "tests/fakes/fake_serial_port.h"
#include "tests/support/board_files.h"
#include "tests/support/temp_dir.h"
#include "tools/program_end.h"
#include "tools/terminal.h"

namespace tac::testing {

class DoorTest : public ::testing::Test {
 protected:
  static constexpr double kStart = 36010.0;  // 10:00:10
  static constexpr int32_t kStartMinute = 600;
  static constexpr int16_t kSysop = 100;

  DoorTest() {
    status.Author = FixedText("ANN LEE", 30);
    status.NameShown = 1;
  }

  void WriteSetup() { testing::BoardFiles().Config(config).Status(status); }

  void WriteMessage(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const auto& line : lines) bytes += line + "\r\n";
    WriteFileBytes("gvtacbrd.txt", bytes);
    status.MsgPresent = 1;
    status.LineCount = static_cast<int16_t>(lines.size());
  }

  // A 21-line door information file in gvmain.dat.
  void WriteDoorInfo(const std::string& name, int level, const std::string& minutes,
                     const std::string& ansi, const std::string& line5 = "2400",
                     const std::string& port = "1", const std::string& flow = "FALSE") {
    std::vector<std::string> lines(21, "x");
    lines[1] = name;
    lines[4] = line5;
    lines[5] = port;
    lines[6] = minutes;
    lines[9] = ansi;
    lines[10] = std::to_string(level);
    lines[20] = flow;
    std::string bytes;
    for (const auto& line : lines) bytes += line + "\r\n";
    WriteFileBytes("gvmain.dat", bytes);
  }

  // One user index record per name in WORK/GVUSERS.PTR.
  void WriteUsers(const std::vector<std::string>& names) {
    std::string bytes;
    for (const auto& name : names) {
      std::string record(31, ' ');
      record[0] = static_cast<char>(name.size());
      record.replace(1, name.size(), name);
      bytes += record;
    }
    std::filesystem::create_directories("WORK");
    WriteFileBytes("WORK/GVUSERS.PTR", bytes);
  }

  // The caller's line as a host start leaves it: 80 x 25 in PC colours, echo and the local
  // screen on, ANSI as given, the session ending `minutes` from now, the port open.
  static void OpenCallerLine(Terminal& term, int16_t ansi = 1, int32_t minutes = 30) {
    auto& s = term.settings;
    s.AnsiColour = kPcAnsiColours;
    s.ScreenCols = 80;
    s.ScreenRows = 25;
    s.EchoOn = 1;
    s.LocalOn = 1;
    s.AnsiOn = ansi;
    s.SessionEnd = term.MinutesNow() + minutes;
    term.OpenModem(0, 1);
  }

  // The settings Run and a host start leave for a remote caller, the port open and the
  // session limits armed.
  void RemoteCaller(int16_t level, int16_t ansi = 1, int16_t minutes = 30) {
    door.session.Config = config;
    door.session.Status = status;
    door.session.CallerName = "JOHN SMITH";
    door.session.CallerLevel = level;
    OpenCallerLine(t, ansi, minutes);
    door.ArmSessionLimits();
  }

  // A line, a screen and a door of their own on the fixture's clock: one for each case of
  // a table, so that each starts with nothing sent and a blank screen.
  struct Fresh {
    explicit Fresh(FakeClock& clock) : t{serial, console, clock} {}
    FakeSerialPort serial;
    FakeConsole console;
    Terminal t;
    Door door{t};
  };

  // Runs `body` and tells whether it ended the program (EndProgram unwinds).
  bool Ends(const std::function<void()>& body) {
    try {
      body();
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.status, 0);
      return true;
    }
    return false;
  }

  // The caller's bytes arrive at these times of day.
  void CallerTypesAt(double seconds, std::string keys) {
    clock.At(seconds, [this, keys] { serial.Type(keys); });
  }
  void LocalTypesAt(double seconds, std::string keys) {
    clock.At(seconds, [this, keys] { console.Type(keys); });
  }
  // Copies of the local screen and the bytes sent so far, taken at a time of day.
  void SnapshotAt(double seconds, ScreenModel& screen, std::string& sent) {
    clock.At(seconds, [this, &screen, &sent] {
      screen = console.screen;
      sent = serial.sent;
    });
  }

  std::string Row(int row) const { return console.screen.RowText(row); }

 public:
  // The text in a row from a column, up to the end of the row's text.
  static std::string At(const ScreenModel& screen, int row, int col) {
    std::string text = screen.RowText(row);
    return col - 1 < static_cast<int>(text.size()) ? text.substr(static_cast<size_t>(col - 1))
                                                   : std::string();
  }
  static size_t Count(const std::string& haystack, const std::string& needle) {
    size_t n = 0;
    for (size_t pos = haystack.find(needle); pos != std::string::npos;
         pos = haystack.find(needle, pos + 1)) {
      ++n;
    }
    return n;
  }

 protected:
  TempDir dir;
  ConfigRecord config = SampleConfig();
  StatusRecord status;
  FakeSerialPort serial;
  FakeConsole console;
  FakeClock clock{kStart};
  Terminal t{serial, console, clock};
  Door door{t};
};

}  // namespace tac::testing
