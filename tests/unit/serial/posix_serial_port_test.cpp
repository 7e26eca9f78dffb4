#include "serial/posix_serial_port.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "tests/support/pty_pair.h"
#include "tests/support/temp_dir.h"

namespace tac::testing {
namespace {

// A caller's line: a pty whose slave is linked as COM1 in a scratch working directory.
class SerialPortTest : public ::testing::Test {
 protected:
  void Link(const std::string& name) { std::filesystem::create_symlink(pty.slaveName(), name); }
  void Open(int16_t flow = 0) {
    port.SerialOpen(1, 0, 0, 0, 0, flow);
    ASSERT_TRUE(port.IsOpen());
    port.SerialCarrierWatch(1);
  }
  // The slave's settings, as seen through the master.
  struct termios LineSettings() const {
    struct termios t {};
    tcgetattr(pty.master(), &t);
    return t;
  }
  // Reads the next non-zero byte, waiting up to the deadline for it to arrive.
  int16_t NextByte() {
    int16_t byte = 0;
    WaitUntil([&] { return (byte = port.SerialReadByte()) != 0; });
    return byte;
  }
  std::size_t KernelQueued() {
    int queued = 0;
    ioctl(port.WaitDescriptor(), FIONREAD, &queued);
    return static_cast<std::size_t>(queued);
  }

  TempDir dir;
  PtyPair pty;
  PosixSerialPort port;
};

TEST_F(SerialPortTest, BytesTravelBothWaysInOrderAndNulIsNothing) {
  Link("COM1");
  Open();
  std::string all;
  for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
  port.SerialSend("Hello\r\n");
  port.SerialSend(all);
  EXPECT_EQ(pty.Receive(7 + all.size()), "Hello\r\n" + all);

  pty.Type(std::string("A\0B", 3) + "\r\n\x1b\xff");
  for (int expected : {65, 66, 13, 10, 27, 255}) EXPECT_EQ(NextByte(), expected);
  EXPECT_EQ(port.SerialReadByte(), 0);
}

TEST_F(SerialPortTest, LowerCaseEntryIsFound) {
  Link("com1");
  EXPECT_EQ(PosixSerialPort::DevicePath(1), "./com1");
  Open();
  pty.Type("x");
  EXPECT_EQ(NextByte(), 'x');
}

TEST_F(SerialPortTest, WithoutEntryThePortIsTheMachinesOwn) {
  EXPECT_EQ(PosixSerialPort::DevicePath(1), "/dev/ttyS0");
  EXPECT_EQ(PosixSerialPort::DevicePath(4), "/dev/ttyS3");
  EXPECT_EQ(PosixSerialPort::DevicePath(0), "");
  EXPECT_EQ(PosixSerialPort::DevicePath(5), "");
}

// A long send waits for room while the far end reads slowly, and loses nothing.
TEST_F(SerialPortTest, LongSendWaitsForRoom) {
  Link("COM1");
  Open();
  std::string block;
  for (int i = 0; i < 200000; ++i) block.push_back(static_cast<char>('a' + i % 26));
  std::string received;
  std::thread reader([&] { received = pty.Receive(block.size(), 10.0); });
  port.SerialSend(block);
  reader.join();
  EXPECT_EQ(received.size(), block.size());
  EXPECT_TRUE(received == block);
}

TEST_F(SerialPortTest, CarrierIsLostSoonAfterTheFarEndHangsUp) {
  Link("COM1");
  Open();
  EXPECT_EQ(port.SerialNoCarrier(), 0);
  EXPECT_GE(port.WaitDescriptor(), 0);
  // A pty has no modem lines: its hang-up is an event of the line itself, with no thread
  // and no timer.
  EXPECT_EQ(port.CarrierDescriptor(), -1);
  EXPECT_EQ(port.CarrierLookSeconds(), 0);
  std::chrono::steady_clock::time_point start;
  std::thread hangUp([&] {
    poll(nullptr, 0, 50);
    start = std::chrono::steady_clock::now();
    pty.CloseMaster();
  });
  // A wait with no timeout on the line's descriptor (keys not asked for) ends.
  pollfd line{port.WaitDescriptor(), 0, 0};
  EXPECT_EQ(poll(&line, 1, 5000), 1);
  EXPECT_TRUE(line.revents & POLLHUP);
  hangUp.join();
  ASSERT_TRUE(WaitUntil([&] { return port.SerialNoCarrier() != 0; }));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
  // Lost stays lost; the dead line is no longer offered to waits, and nothing blocks.
  EXPECT_EQ(port.WaitDescriptor(), -1);
  EXPECT_EQ(port.SerialReadByte(), 0);
  port.SerialSend("anyone there?");
  EXPECT_EQ(port.SerialNoCarrier(), 1);
  port.SerialClose();
}

// With carrier watch on, a send stuck on a full line gives up once the caller is gone.
TEST_F(SerialPortTest, BlockedSendEndsWhenCarrierDrops) {
  Link("COM1");
  Open();
  std::thread hangUp([&] {
    poll(nullptr, 0, 100);
    pty.CloseMaster();
  });
  auto start = std::chrono::steady_clock::now();
  port.SerialSend(std::string(1 << 20, 'x'));  // far more than the line holds
  hangUp.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(port.SerialNoCarrier(), 1);
}

// A line that takes no byte at all (the far end never reads, no clear-to-send) counts as
// gone after the stall limit, so later sends do not stall as long again.
TEST_F(SerialPortTest, SendHeldOffForGoodCountsAsALostLine) {
  Link("COM1");
  Open();
  port.SetSendStallLimit(std::chrono::milliseconds(200));
  auto start = std::chrono::steady_clock::now();
  port.SerialSend(std::string(1 << 20, 'x'));  // far more than the line holds
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(port.SerialNoCarrier(), 1);
  EXPECT_EQ(port.WaitDescriptor(), -1);
  start = std::chrono::steady_clock::now();
  port.SerialSend("more");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
}

TEST_F(SerialPortTest, DiscardDropsBufferedAndQueuedInput) {
  Link("COM1");
  Open();
  pty.Type("abcdef");
  EXPECT_EQ(NextByte(), 'a');  // the rest now sits in the port's own buffer
  pty.Type("ghi");
  ASSERT_TRUE(WaitUntil([&] { return KernelQueued() == 3; }));
  port.SerialDiscardInput();
  EXPECT_EQ(port.SerialReadByte(), 0);
  pty.Type("Z");
  EXPECT_EQ(NextByte(), 'Z');
}

TEST_F(SerialPortTest, FlowModesSetTheMatchingLineFlags) {
  Link("COM1");
  struct Case {
    int16_t flow;
    bool xonXoff, rtsCts;
  };
  for (Case c : {Case{0, false, false}, Case{1, true, false}, Case{2, false, true},
                 Case{3, true, true}, Case{7, false, false}}) {
    SCOPED_TRACE(c.flow);
    Open(c.flow);
    struct termios t = LineSettings();
    EXPECT_EQ((t.c_iflag & IXON) != 0, c.xonXoff);
    EXPECT_EQ((t.c_iflag & IXOFF) != 0, c.xonXoff);
    EXPECT_EQ((t.c_cflag & CRTSCTS) != 0, c.rtsCts);
    port.SerialClose();
  }
}

// Speed 0 keeps speed, character size and parity; the line is raw while open; on close
// every setting is as found (the object's end closes it as well).
TEST_F(SerialPortTest, SettingsAreKeptAndHandedBackExactly) {
  Link("COM1");
  struct termios found = LineSettings();
  found.c_cflag = (found.c_cflag & ~CSIZE) | CS7 | PARENB;
  found.c_iflag |= ICRNL | IXON | ISTRIP;
  found.c_lflag |= ECHO | ICANON | ISIG;
  found.c_oflag |= OPOST | ONLCR;
  found.c_cflag &= ~HUPCL;
  cfsetispeed(&found, B2400);
  cfsetospeed(&found, B2400);
  ASSERT_EQ(tcsetattr(pty.master(), TCSANOW, &found), 0);
  found = LineSettings();
  {
    PosixSerialPort scoped;
    scoped.SerialOpen(1, 0, 8, 0, 0, 3);
    ASSERT_TRUE(scoped.IsOpen());
    struct termios open = LineSettings();
    // (A pty always reads CS8 without parity; the speed shows what was kept.)
    EXPECT_EQ(open.c_cflag & (CSIZE | PARENB | PARODD), found.c_cflag & (CSIZE | PARENB | PARODD));
    EXPECT_EQ(cfgetospeed(&open), B2400);
    EXPECT_EQ(open.c_lflag & (ECHO | ICANON | ISIG), 0u);
    EXPECT_EQ(open.c_oflag & OPOST, 0u);
    EXPECT_EQ(open.c_iflag & (ICRNL | ISTRIP), 0u);
    EXPECT_EQ(open.c_cflag & HUPCL, 0u);
  }
  struct termios after = LineSettings();
  EXPECT_EQ(std::memcmp(&found, &after, sizeof found), 0);

  Open();
  port.SerialClose();
  after = LineSettings();
  EXPECT_EQ(std::memcmp(&found, &after, sizeof found), 0);
}

// A pty as it comes (hang-up-on-close on) gets every setting back, that flag included:
// it has no DTR a close could drop. Off while the session runs.
TEST_F(SerialPortTest, FreshPtyGetsHangUpOnCloseBack) {
  Link("COM1");
  struct termios found = LineSettings();
  found.c_cflag |= HUPCL;
  ASSERT_EQ(tcsetattr(pty.master(), TCSANOW, &found), 0);
  found = LineSettings();
  Open();
  EXPECT_EQ(LineSettings().c_cflag & HUPCL, 0u);
  port.SerialClose();
  struct termios after = LineSettings();
  EXPECT_NE(after.c_cflag & HUPCL, 0u);
  EXPECT_EQ(std::memcmp(&found, &after, sizeof found), 0);
}

TEST_F(SerialPortTest, NoPortAndMissingPortAreHarmless) {
  std::filesystem::create_symlink(dir.path() + "/nothing-here", "COM2");
  // Port 0 and a number outside 1-4 ask for no line; a broken COM2 link asks for one that
  // is not there, which reads as no carrier so the session ends at once.
  const std::pair<int16_t, int16_t> cases[] = {{0, 0}, {2, 1}, {9, 0}};
  for (auto [number, noCarrier] : cases) {
    SCOPED_TRACE(number);
    PosixSerialPort none;
    none.SerialOpen(number, 0, 8, 0, 0, 3);
    none.SerialCarrierWatch(1);
    EXPECT_FALSE(none.IsOpen());
    none.SerialSend("nobody listens");
    EXPECT_EQ(none.SerialReadByte(), 0);
    EXPECT_EQ(none.SerialNoCarrier(), noCarrier);
    none.SerialDiscardInput();
    EXPECT_EQ(none.WaitDescriptor(), -1);
    none.SerialClose();
    none.SerialClose();
  }
}

}  // namespace
}  // namespace tac::testing
