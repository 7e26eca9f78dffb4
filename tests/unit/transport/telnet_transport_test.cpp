#include "transport/telnet_transport.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>

namespace tac::transport {
namespace {

// The transport on one end of a socket pair, the test playing the client on the other.
struct Pair {
  int client = -1;
  std::unique_ptr<TelnetTransport> door;
  Pair() {
    int fds[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    client = fds[0];
    door = std::make_unique<TelnetTransport>(FileDescriptor(fds[1]));
  }
  ~Pair() { close(client); }

  std::string ClientReads() {
    EXPECT_TRUE(door->Flush());
    std::string bytes;
    char buffer[4096];
    while (poll(std::array{pollfd{client, POLLIN, 0}}.data(), 1, 50) > 0) {
      ssize_t n = read(client, buffer, sizeof buffer);
      if (n <= 0) break;
      bytes.append(buffer, static_cast<size_t>(n));
    }
    return bytes;
  }
  std::string DoorReceives(const std::string& bytes) {
    EXPECT_EQ(write(client, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    std::string typed;
    EXPECT_EQ(door->Receive(typed), Received::kBytes);
    return typed;
  }
};

TEST(TelnetTransport, OpensWithTheDoorsOptionsAndDoublesA255) {
  Pair pair;
  const std::string opening = pair.ClientReads();
  const std::string expected[] = {
      "\xff\xfb\x01",  // WILL ECHO
      "\xff\xfb\x03",  // WILL SGA
      "\xff\xfd\x03",  // DO SGA
      "\xff\xfb\x00",  // WILL BINARY
      "\xff\xfd\x00",  // DO BINARY
      "\xff\xfd\x1f",  // DO NAWS
      "\xff\xfd\x18",  // DO TTYPE
  };
  for (const std::string& command : expected) {
    EXPECT_NE(opening.find(command), std::string::npos) << testing::PrintToString(command);
  }
  pair.door->Send(
      "a\xff"
      "b");
  EXPECT_EQ(pair.ClientReads(),
            "a\xff\xff"
            "b");
}

TEST(TelnetTransport, StripsCommandsAndSubnegotiationsFromTheCallersBytes) {
  Pair pair;
  pair.ClientReads();
  // Window size 132 x 43 between two keys, then a doubled 255 and a bare command.
  std::string typed =
      pair.DoorReceives(std::string("a\xff\xfa\x1f\x00\x84\x00\x2b\xff\xf0"
                                    "b",
                                    11));
  EXPECT_EQ(typed, "ab");
  EXPECT_EQ(pair.door->Columns(), 132);
  EXPECT_EQ(pair.door->Rows(), 43);
  EXPECT_EQ(pair.DoorReceives("c\xff\xff"
                              "d\xff\xf1"
                              "e"),
            "c\xff"
            "de");

  // The client offers its terminal type: the door asks for it and keeps the answer.
  EXPECT_EQ(pair.DoorReceives("\xff\xfb\x18"), "");
  EXPECT_NE(pair.ClientReads().find("\xff\xfa\x18\x01\xff\xf0"), std::string::npos);
  EXPECT_EQ(pair.DoorReceives(std::string("\xff\xfa\x18\x00"
                                          "ANSI\xff\xf0",
                                          10)),
            "");
  EXPECT_EQ(pair.door->TerminalType(), "ANSI");
}

// A client that sends far more than it reads: the same request over and over gets one
// answer while the first waits, and a subnegotiation longer than any the door uses is
// dropped whole, whatever it holds, across as many reads as it takes.
TEST(TelnetTransport, RepeatedRequestsAndHugeSubnegotiationsCostNothing) {
  Pair pair;
  pair.ClientReads();
  std::string storm;
  for (int i = 0; i < 2000; ++i) storm += "\xff\xfb\x63";  // WILL 99, unknown
  std::string typed;
  std::string huge = std::string("\xff\xfa\x18\x00", 4) + std::string(100 * 1024, 'Q') +
                     "\xff\xf0"
                     "k";
  for (const std::string& bytes : {storm, huge}) {
    std::string_view left = bytes;
    while (!left.empty()) {
      ssize_t n = write(pair.client, left.data(), std::min<size_t>(left.size(), 8192));
      ASSERT_GT(n, 0);
      left.remove_prefix(static_cast<size_t>(n));
      while (pair.door->Receive(typed) == Received::kBytes) {
      }
    }
  }
  EXPECT_EQ(typed, "k");
  EXPECT_EQ(pair.door->Pending(), 3u);
  EXPECT_EQ(pair.ClientReads(), "\xff\xfe\x63");  // DONT 99, once
  EXPECT_EQ(pair.door->TerminalType(), "");
}

TEST(TelnetTransport, AClosedConnectionIsTheCallerGone) {
  Pair pair;
  close(pair.client);
  pair.client = -1;
  std::string typed;
  EXPECT_EQ(pair.door->Receive(typed), Received::kEnded);
}

}  // namespace
}  // namespace tac::transport
