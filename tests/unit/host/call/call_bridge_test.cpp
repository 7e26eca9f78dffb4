// The bridge between a caller's connection and the line: keys typed while the door takes
// none are bounded without leaving the connection full.
#include "host/call/call_bridge.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "host/call/hangup_signals.h"
#include "host/call/pty_pair.h"
#include "records/file_descriptor.h"
#include "transport/plain_socket_transport.h"

namespace tac::host {
namespace {

using namespace std::chrono_literals;

// A slave end of `pty` in raw mode, as the door opens its line.
FileDescriptor RawSlave(const PtyPair& pty) {
  FileDescriptor slave(pty.OpenSlave(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  termios raw{};
  tcgetattr(slave.get(), &raw);
  cfmakeraw(&raw);
  tcsetattr(slave.get(), TCSANOW, &raw);
  return slave;
}

// Everything the slave end holds now.
std::string ReadAll(int fd) {
  std::string bytes;
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) {
    bytes.append(buffer, static_cast<size_t>(n));
  }
  return bytes;
}

struct BridgedCall {
  FileDescriptor far;  // the caller's own end of the connection
  transport::PlainSocketTransport caller{[this] {
    int ends[2] = {-1, -1};
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    far = FileDescriptor(ends[1]);
    return FileDescriptor(ends[0]);
  }()};
  PtyPair line;
  PtyPair screen;
  FileDescriptor door = RawSlave(line);
  FileDescriptor local = RawSlave(screen);
  Bridge bridge{caller, {}, line, screen, nullptr};

  // Sends `bytes` from the caller, the bridge running meanwhile; false when the
  // connection took no more for a second.
  bool Type(std::string_view bytes) {
    auto stalledAt = std::chrono::steady_clock::now() + 1s;
    while (!bytes.empty()) {
      ssize_t n = send(far.get(), bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n > 0) {
        bytes.remove_prefix(static_cast<size_t>(n));
        stalledAt = std::chrono::steady_clock::now() + 1s;
      } else if (std::chrono::steady_clock::now() > stalledAt) {
        return false;
      }
      Rounds(5ms);
    }
    return true;
  }
  void Rounds(std::chrono::milliseconds length) {
    const auto end = std::chrono::steady_clock::now() + length;
    while (std::chrono::steady_clock::now() < end) bridge.Round(-1, end);
  }
};

// A door that reads nothing (its output stopped, say) while the caller types a megabyte:
// the caller's connection is still read to the end, the door then finds the first keys
// in order and no more than the bound (and the pty's own buffer) beyond them, and keys
// typed once the door reads again reach it.
TEST(CallBridge, KeysTypedFarAheadAreReadAndDroppedBeyondTheBound) {
  InstallHangUpSignals();
  BridgedCall call;
  std::string typed;
  for (size_t i = 0; typed.size() < 1024 * 1024; ++i) typed += std::to_string(i) + " ";
  ASSERT_TRUE(call.Type(typed)) << "the caller's connection was left full";
  // All of it taken from the connection before the door reads again.
  int unread = 0;
  for (int round = 0; round < 1000; ++round) {
    ASSERT_EQ(ioctl(call.caller.InputFd(), FIONREAD, &unread), 0);
    if (unread == 0) break;
    call.Rounds(2ms);
  }
  ASSERT_EQ(unread, 0) << "the caller's bytes were left in the connection";
  std::string reached;
  for (int round = 0; round < 100; ++round) {
    reached += ReadAll(call.door.get());
    call.Rounds(2ms);
  }
  // Nothing is dropped before the bound is full: the first keys arrive whole and in
  // order. Beyond it, while the door's line takes a little now and then, keys may be
  // dropped between those that arrive.
  EXPECT_GE(reached.size(), kMostWaiting);
  const auto [differs, _] = std::mismatch(reached.begin(), reached.end(), typed.begin());
  EXPECT_GE(differs - reached.begin(), static_cast<ptrdiff_t>(kMostWaiting))
      << "the first keys that reached the door differ from what was typed";
  EXPECT_LT(reached.size(), kMostWaiting + 128 * 1024);

  ASSERT_TRUE(call.Type("Hello"));
  call.Rounds(20ms);
  EXPECT_EQ(ReadAll(call.door.get()), "Hello");
  EXPECT_FALSE(call.bridge.hungUp());
}

}  // namespace
}  // namespace tac::host
