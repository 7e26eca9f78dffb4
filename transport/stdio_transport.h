#pragma once
// The caller on gvhost's own standard input and output: a stdio door under a BBS, or the
// terminal of `gvhost logon --remote`. A terminal is set raw for the call and restored
// afterwards; the output is written without blocking (caller_terminal.h), so a stalled
// caller holds up nothing, and the descriptors' flags stay as the BBS set them.
#include "transport/byte_queue.h"
#include "transport/caller_terminal.h"
#include "transport/transport.h"

namespace tac::transport {

class StdioTransport : public Transport {
 public:
  StdioTransport(int in, int out);

  int InputFd() const override { return in_; }
  int OutputFd() const override { return out_; }
  Received Receive(std::string& typed) override;
  void Send(std::string_view bytes) override { queue_.Append(bytes); }
  bool Flush() override { return output_.Write(queue_); }
  size_t Pending() const override { return queue_.Size(); }

 private:
  int in_;
  int out_;
  RawMode raw_;
  CallerOutput output_;
  ByteQueue queue_;
};

// One read from `fd` appended to `bytes`: what every transport does before it decodes.
// It never waits: the transports read only once poll has reported the caller's bytes or
// end, and a socket is read with MSG_DONTWAIT.
Received ReadOnce(int fd, std::string& bytes);

}  // namespace tac::transport
