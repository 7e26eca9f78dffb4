// A caller who stops reading: the door's output fills the line, and while the send waits
// the session goes on around it (the sysop's F12, the time limit, a hang-up). Real
// devices: the line and the local keyboard are ptys, the clock is the system's.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "console/posix_console.h"
#include "records/file_descriptor.h"
#include "serial/posix_serial_port.h"
#include "tests/support/pty_pair.h"
#include "tests/support/temp_dir.h"
#include "tools/program_end.h"
#include "tools/terminal.h"

namespace tac::testing {
namespace {

// Far more than a pty holds: the caller's side never reads, so the send stalls.
const std::string kScreenful(1 << 20, 'x');

// A remote session on real devices in a scratch directory: the caller's line is a pty
// linked as COM1, the local keyboard another pty, the local screen /dev/null.
struct Session {
  explicit Session(int32_t minutesLeft) {
    std::filesystem::create_symlink(line.slaveName(), "COM1");
    t.settings.LocalMode = 0;
    t.settings.HotKey = 134;
    t.settings.SessionEnd = t.MinutesNow() + minutesLeft;
    t.OpenModem(0, 1);
  }
  TempDir dir;
  PtyPair line;
  PtyPair keyboard;
  FileDescriptor keys{::open(keyboard.slaveName().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC)};
  FileDescriptor screen{::open("/dev/null", O_WRONLY | O_CLOEXEC)};
  PosixSerialPort serial;
  PosixConsole console{keys.get(), screen.get()};
  RealClock clock;
  Terminal t{serial, console, clock};
};

struct Case {
  const char* name;
  int32_t minutesLeft;  // SessionEnd relative to now
  // Done to the caller's line and the local keyboard while the send waits.
  std::function<void(PtyPair& line, PtyPair& keyboard)> meanwhile;
  bool programEnds;     // EndProgram thrown out of the send
  int16_t carrierLost;  // CarrierLost afterwards, when the send returned
  const char* heldKey;  // the local key read after the send
};

TEST(StalledSendTest, TheSessionGoesOnWhileTheLineTakesNothing) {
  const std::vector<Case> cases = {
      {"F12 ends the program", 60, [](PtyPair&, PtyPair& keyboard) { keyboard.Type("\x1b[24~"); },
       true, 0, ""},
      {"time up gives the send up, the line not counted lost", -1, nullptr, false, 0, ""},
      {"the caller hangs up", 60, [](PtyPair& line, PtyPair&) { line.CloseMaster(); }, false, 1,
       ""},
      {"another local key waits for its read", 60,
       [](PtyPair& line, PtyPair& keyboard) {
         keyboard.Type("q");
         poll(nullptr, 0, 200);
         line.CloseMaster();
       },
       false, 1, "q"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s(c.minutesLeft);
    // Without the watch, nothing but this limit would end the send.
    s.serial.SetSendStallLimit(std::chrono::seconds(5));
    std::thread far([&] {
      poll(nullptr, 0, 300);  // the send is stalled by now
      if (c.meanwhile) c.meanwhile(s.line, s.keyboard);
    });
    bool ended = false;
    try {
      s.t.PutText(kScreenful);
    } catch (const ProgramEnd&) {
      ended = true;
    }
    far.join();
    EXPECT_EQ(ended, c.programEnds);
    if (!ended) {
      EXPECT_EQ(s.t.CarrierLost(), c.carrierLost);
      EXPECT_EQ(s.t.ReadLocalKey(), c.heldKey);
    }
  }
}

// The time is up but the line moves, only slowly: the closing screen still reaches the
// caller whole.
TEST(StalledSendTest, ASlowLineStillTakesEverythingAfterTheTimeIsUp) {
  Session s(-1);
  const std::string closing(300000, 'c');
  std::string received;
  std::thread far([&] {
    poll(nullptr, 0, 500);  // the line stands still for a while, then drains
    received = s.line.Receive(closing.size(), 10.0);
  });
  s.t.PutText(closing);
  far.join();
  EXPECT_EQ(s.t.CarrierLost(), 0);
  EXPECT_EQ(received, closing);
}

}  // namespace
}  // namespace tac::testing
