#include "transport/telnet_transport.h"

#include <libtelnet.h>

#include <stdexcept>

#include "transport/send_at_once.h"
#include "transport/stdio_transport.h"

namespace tac::transport {
namespace {

// What gvhost does and asks the client to do; libtelnet answers the client's requests
// from this table and refuses everything else.
const telnet_telopt_t kOptions[] = {
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT}, {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO}, {TELNET_TELOPT_NAWS, TELNET_WONT, TELNET_DO},
    {TELNET_TELOPT_TTYPE, TELNET_WONT, TELNET_DO},  {-1, 0, 0},
};

// NAWS: width and height, two bytes each, high byte first.
constexpr size_t kNawsSize = 4;

int Word(const char* bytes) {
  return static_cast<unsigned char>(bytes[0]) * 256 + static_cast<unsigned char>(bytes[1]);
}

}  // namespace

TelnetTransport::TelnetTransport(FileDescriptor socket)
    : socket_(std::move(socket)), filter_({TELNET_TELOPT_NAWS, TELNET_TELOPT_TTYPE}) {
  SendAtOnce(socket_.get());
  telnet_ = telnet_init(kOptions, &TelnetTransport::OnEvent, 0, this);
  if (telnet_ == nullptr) throw std::runtime_error("cannot start the telnet protocol");
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_ECHO);
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_SGA);
  telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_SGA);
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_BINARY);
  telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_BINARY);
  telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_NAWS);
  telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_TTYPE);
}

TelnetTransport::~TelnetTransport() {
  telnet_free(telnet_);
}

Received TelnetTransport::Receive(std::string& typed) {
  std::string bytes;
  Received got = ReadOnce(socket_.get(), bytes);
  if (got != Received::kBytes) return got;
  const std::string parsed = filter_.Filter(bytes);
  typed_ = &typed;
  telnet_recv(telnet_, parsed.data(), parsed.size());
  typed_ = nullptr;
  return failed_ ? Received::kEnded : Received::kBytes;
}

void TelnetTransport::Send(std::string_view bytes) {
  lastAnswer_.clear();
  telnet_send(telnet_, bytes.data(), bytes.size());
}

void TelnetTransport::OnEvent(telnet_t*, telnet_event_t* event, void* self) {
  static_cast<TelnetTransport*>(self)->Handle(*event);
}

void TelnetTransport::Handle(const telnet_event_t& event) {
  switch (event.type) {
    case TELNET_EV_DATA:
      if (typed_ != nullptr) typed_->append(event.data.buffer, event.data.size);
      break;
    case TELNET_EV_SEND: {
      std::string_view bytes(event.data.buffer, event.data.size);
      if (typed_ == nullptr) {
        queue_.Append(bytes);  // the door's output and the opening
        break;
      }
      // An answer to the caller: the same again is dropped while the first still waits.
      if (!lastAnswer_.empty() && bytes == lastAnswer_ && queue_.Front().ends_with(bytes)) break;
      queue_.Append(bytes);
      lastAnswer_ = bytes;
      break;
    }
    case TELNET_EV_WILL:
      if (event.neg.telopt == TELNET_TELOPT_TTYPE) telnet_ttype_send(telnet_);
      break;
    case TELNET_EV_TTYPE:
      if (event.ttype.cmd == TELNET_TTYPE_IS && event.ttype.name != nullptr) {
        terminalType_ = event.ttype.name;
      }
      break;
    case TELNET_EV_SUBNEGOTIATION:
      if (event.sub.telopt == TELNET_TELOPT_NAWS && event.sub.size == kNawsSize) {
        columns_ = Word(event.sub.buffer);
        rows_ = Word(event.sub.buffer + 2);
      }
      break;
    case TELNET_EV_ERROR:
      failed_ = true;  // the stream cannot be followed any more
      break;
    default:
      break;  // other commands mean nothing to a door
  }
}

}  // namespace tac::transport
