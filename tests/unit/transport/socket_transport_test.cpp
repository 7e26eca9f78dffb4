// The socket transports on a real TCP connection over loopback: a small write goes out
// on its own at once, however late the other side acknowledges.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <memory>
#include <string>

#include "transport/endpoint.h"
#include "transport/listening_socket.h"
#include "transport/outgoing_connection.h"
#include "transport/plain_socket_transport.h"
#include "transport/telnet_transport.h"

namespace tac::transport {
namespace {

bool JoinsSmallWrites(int fd) {
  int on = 0;
  socklen_t size = sizeof on;
  EXPECT_EQ(getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, &size), 0);
  return on == 0;
}

// A connected pair: the server's accepted end and the caller's end.
struct Connection {
  Connection() {
    Endpoint any;  // a port the kernel picks
    any.Host = "127.0.0.1";
    any.Port = "0";
    FileDescriptor listener = Listen(any);
    const std::string port = std::to_string(BoundPort(listener.get()));
    caller = Connect(ParseEndpoint("127.0.0.1:" + port, "127.0.0.1"), -1);
    pollfd ready{listener.get(), POLLIN, 0};
    EXPECT_EQ(poll(&ready, 1, 10000), 1);
    server = TakeCaller(listener.get());
    EXPECT_TRUE(server.valid());
  }
  FileDescriptor server;
  FileDescriptor caller;
};

TEST(SocketTransport, EveryKindSendsSmallWritesAtOnce) {
  {
    Connection telnet;
    ASSERT_TRUE(JoinsSmallWrites(telnet.server.get()));
    const int fd = telnet.server.get();
    TelnetTransport transport(std::move(telnet.server));
    EXPECT_FALSE(JoinsSmallWrites(fd));
  }
  {
    Connection plain;
    const int fd = plain.caller.get();
    ASSERT_TRUE(JoinsSmallWrites(fd));
    PlainSocketTransport transport(std::move(plain.caller));
    EXPECT_FALSE(JoinsSmallWrites(fd));
  }
}

}  // namespace
}  // namespace tac::transport
