#pragma once
// A caller on a telnet connection, the telnet protocol done by libtelnet. gvhost takes
// the server's part whoever opened the connection: it offers to echo and to suppress
// go-ahead, asks for 8-bit binary both ways, and asks for the window size and the
// terminal type, which it keeps. The caller's commands and subnegotiations never reach
// the door (only short ones of the window size and terminal type are even parsed), and
// a 255 from the door goes out doubled. An answer the same as the one still waiting
// before it (a client that asks for one option over and over) is not queued again.
#include <string>

#include "records/file_descriptor.h"
#include "transport/byte_queue.h"
#include "transport/subnegotiation_filter.h"
#include "transport/transport.h"

struct telnet_t;
union telnet_event_t;

namespace tac::transport {

class TelnetTransport : public Transport {
 public:
  // Takes the connected socket and queues the opening negotiation. The socket's flags
  // are left alone (its reads and writes never wait all the same).
  explicit TelnetTransport(FileDescriptor socket);
  ~TelnetTransport() override;
  TelnetTransport(const TelnetTransport&) = delete;
  TelnetTransport& operator=(const TelnetTransport&) = delete;

  int InputFd() const override { return socket_.get(); }
  int OutputFd() const override { return socket_.get(); }
  Received Receive(std::string& typed) override;
  void Send(std::string_view bytes) override;
  bool Flush() override { return SendQueued(socket_.get(), queue_); }
  size_t Pending() const override { return queue_.Size(); }

  // What the caller's client reported: 0 and "" until it has.
  int Columns() const { return columns_; }
  int Rows() const { return rows_; }
  const std::string& TerminalType() const { return terminalType_; }

 private:
  static void OnEvent(telnet_t* telnet, telnet_event_t* event, void* self);
  void Handle(const telnet_event_t& event);

  FileDescriptor socket_;
  SubnegotiationFilter filter_;
  telnet_t* telnet_ = nullptr;
  ByteQueue queue_;
  std::string lastAnswer_;        // the last answer queued, while nothing has been queued since
  std::string* typed_ = nullptr;  // where Receive collects the caller's data
  bool failed_ = false;
  int columns_ = 0;
  int rows_ = 0;
  std::string terminalType_;
};

}  // namespace tac::transport
