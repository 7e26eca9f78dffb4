#pragma once
// The caller on gvhost's own standard input and output: a stdio door under a BBS, or the
// terminal of `gvhost logon --remote`. A terminal is set raw for the call and restored
// afterwards; the output end is made non-blocking so a stalled caller holds up nothing.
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
  bool Flush() override { return WriteQueued(out_, queue_); }
  size_t Pending() const override { return queue_.Size(); }

 private:
  int in_;
  int out_;
  RawMode raw_;
  NonBlocking nonBlocking_;
  ByteQueue queue_;
};

// One read from `fd` appended to `bytes`: what every transport does before it decodes.
Received ReadOnce(int fd, std::string& bytes);

}  // namespace tac::transport
