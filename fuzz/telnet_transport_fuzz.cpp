// A telnet caller's bytes, in pieces, with any commands, negotiations and
// subnegotiations in them. The caller's data reaches the door without the protocol:
// bytes without IAC (255) pass exactly as sent, and nothing more arrives than was sent.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "records/file_descriptor.h"
#include "transport/telnet_transport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int ends[2];
  FUZZ_CHECK(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0);
  tac::FileDescriptor caller(ends[1]);
  tac::transport::TelnetTransport transport{tac::FileDescriptor(ends[0])};

  tac::fuzz::InputReader input(data, size);
  std::string sent;
  std::string typed;
  bool ended = false;
  while (!input.Empty() && !ended) {
    const std::string piece = input.Text(input.Byte() % 64 + 1);
    sent += piece;
    FUZZ_CHECK(write(caller.get(), piece.data(), piece.size()) ==
               static_cast<ssize_t>(piece.size()));
    for (;;) {
      const tac::transport::Received got = transport.Receive(typed);
      if (got == tac::transport::Received::kEnded) ended = true;
      if (got != tac::transport::Received::kBytes) break;
    }
  }
  FUZZ_CHECK(typed.size() <= sent.size());
  if (!ended && sent.find('\xff') == std::string::npos) FUZZ_CHECK(typed == sent);
  FUZZ_CHECK(transport.Columns() >= 0 && transport.Columns() <= 65535);
  FUZZ_CHECK(transport.Rows() >= 0 && transport.Rows() <= 65535);
  return 0;
}
