/*
 * Plays the caller at one end of a loopback TCP connection and draws what it receives on a screen
 * that tests can search. No thread runs here: bytes are read, and telnet requests answered, only
 * inside ReadRound, which the waiting calls repeat. In telnet mode libtelnet decodes the input and
 * calls back into Handle; in plain mode ReadRound builds the data event itself, so both meet
 * there. Keys go through Type, and libtelnet hands their encoded form back to Handle for sending.
 */
#include "tests/e2e/harness/telnet_caller.h"

#include <arpa/inet.h>
#include <libtelnet.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include "console/cp437.h"

namespace tac::e2e {
namespace {

using Steady = std::chrono::steady_clock;

// What an ordinary client does: it lets the far end echo, and sends its window size and
// terminal type when asked.
const telnet_telopt_t kClientOptions[] = {
    {TELNET_TELOPT_ECHO, TELNET_WONT, TELNET_DO},    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},  {TELNET_TELOPT_NAWS, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_TTYPE, TELNET_WILL, TELNET_DONT}, {-1, 0, 0},
};

sockaddr_in Loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

}  // namespace

TestListener::TestListener() : fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  // Port 0 lets the kernel pick a free port, so tests running side by side do not collide.
  // getsockname below reads back which one it was.
  sockaddr_in address = Loopback(0);
  if (!fd.valid() || bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(fd.get(), 8) != 0) {
    throw std::runtime_error(std::string("test listener: ") + std::strerror(errno));
  }
  socklen_t size = sizeof address;
  getsockname(fd.get(), reinterpret_cast<sockaddr*>(&address), &size);
  port = ntohs(address.sin_port);
}

// The kernel completes connections into the backlog by itself, so one thread can call ConnectTo
// first and Accept afterwards. A timeout gives an empty descriptor, which the caller must check
// for.
FileDescriptor TestListener::Accept(std::chrono::milliseconds timeout) {
  pollfd wait{fd.get(), POLLIN, 0};
  if (poll(&wait, 1, static_cast<int>(timeout.count())) <= 0) return FileDescriptor();
  return FileDescriptor(accept4(fd.get(), nullptr, nullptr, SOCK_CLOEXEC));
}

FileDescriptor ConnectTo(int port, const char* from) {
  FileDescriptor fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address = Loopback(port);
  sockaddr_in source = Loopback(0);
  // A given source address makes the far end see a different peer. Its port stays 0, so the kernel
  // still chooses that.
  if (from != nullptr) inet_pton(AF_INET, from, &source.sin_addr);
  if (!fd.valid() ||
      (from != nullptr &&
       bind(fd.get(), reinterpret_cast<sockaddr*>(&source), sizeof source) != 0) ||
      connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    throw std::runtime_error("cannot connect to port " + std::to_string(port) + ": " +
                             std::strerror(errno));
  }
  return fd;
}

TelnetCaller::TelnetCaller(FileDescriptor socket, TelnetCallerOptions options)
    : socket_(std::move(socket)), options_(std::move(options)) {
  // libtelnet keeps this pointer for its callbacks, and the reply sink captures it too, so the
  // object must stay at the same address.
  telnet_ = telnet_init(kClientOptions, &TelnetCaller::OnEvent, 0, this);
  if (options_.AnswersCursorQuery) {
    // Replies take the same path as keys, so in telnet mode they are encoded as well.
    screen_.SetReplySink([this](std::string_view reply) { Type(reply); });
  }
}

TelnetCaller::~TelnetCaller() {
  telnet_free(telnet_);
}

void TelnetCaller::OnEvent(telnet_t*, telnet_event_t* event, void* self) {
  static_cast<TelnetCaller*>(self)->Handle(*event);
}

void TelnetCaller::Handle(const telnet_event_t& event) {
  switch (event.type) {
    case TELNET_EV_DATA: {
      std::string_view bytes(event.data.buffer, event.data.size);
      // Keeps the bytes after telnet decoding but before any glyph conversion, so tests can
      // compare what the program really sent.
      data_.append(bytes);
      if (!options_.Cp437) {
        screen_.Feed(bytes);
        break;
      }
      std::string shown;
      // Each byte is converted on its own, so a read may end anywhere without splitting a
      // character. Bytes below 128 pass unchanged, which keeps escape sequences working.
      for (char c : bytes) {
        auto byte = static_cast<uint8_t>(c);
        shown += byte < 128 ? std::string(1, c) : DrawGlyph(byte, true);  // controls act
      }
      screen_.Feed(shown);
      break;
    }
    case TELNET_EV_SEND:
      // libtelnet does no I/O of its own: its negotiation answers and the encoded keys both leave
      // through this event.
      WriteAll(std::string_view(event.data.buffer, event.data.size));
      break;
    case TELNET_EV_WILL:
      // No case clears the entry on a later refusal, so it records that the option was once
      // offered. libtelnet raises the event only for options the table accepts.
      will_[event.neg.telopt] = true;
      break;
    case TELNET_EV_DO:
      asked_[event.neg.telopt] = true;
      if (event.neg.telopt == TELNET_TELOPT_NAWS) {
        // Width, then height, each as two bytes with the high one first: 80 by 25 goes out as 0,
        // 80, 0, 25.
        const char size[4] = {0, VtScreen::kCols, 0, VtScreen::kRows};
        telnet_subnegotiation(telnet_, TELNET_TELOPT_NAWS, size, sizeof size);
      }
      break;
    case TELNET_EV_TTYPE:
      if (event.ttype.cmd == TELNET_TTYPE_SEND)
        telnet_ttype_is(telnet_, options_.TerminalType.c_str());
      break;
    case TELNET_EV_ERROR:
      ended_ = true;
      break;
    default:
      break;
  }
}

void TelnetCaller::WriteAll(std::string_view bytes) {
  while (!bytes.empty() && socket_.valid()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise SIGPIPE
    // would end the test process. The remaining bytes are then dropped without a report.
    ssize_t n = send(socket_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

// True means the connection can still be read, not that something came: a timeout is true as well.
// A call does at most one recv, after poll has found the socket readable.
bool TelnetCaller::ReadRound(int timeoutMs) {
  if (ended_ || !socket_.valid()) return false;
  pollfd wait{socket_.get(), POLLIN, 0};
  if (poll(&wait, 1, timeoutMs) <= 0) return true;
  char buffer[4096];
  ssize_t n = recv(socket_.get(), buffer, sizeof buffer, 0);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  if (n <= 0) {
    ended_ = true;
    return false;
  }
  if (options_.Telnet) {
    // The callbacks run inside this call, so the screen is up to date and requests are answered
    // when it returns.
    telnet_recv(telnet_, buffer, static_cast<size_t>(n));
  } else {
    telnet_event_t data{};
    data.data = {TELNET_EV_DATA, buffer, static_cast<size_t>(n)};
    Handle(data);
  }
  return true;
}

// Looks at the screen before reading, so text already there succeeds at once. The timeout can be
// overrun by about one 100 ms round.
bool TelnetCaller::WaitFor(std::string_view text, std::chrono::milliseconds timeout) {
  auto end = Steady::now() + timeout;
  while (!screen_.Contains(text)) {
    if (Steady::now() > end || !ReadRound(100)) return screen_.Contains(text);
  }
  return true;
}

// Goes on reading while it waits, so a far end with much left to send is not held up by full
// buffers.
bool TelnetCaller::WaitForEnd(std::chrono::milliseconds timeout) {
  auto end = Steady::now() + timeout;
  while (Steady::now() < end) {
    if (!ReadRound(100)) return true;
  }
  return false;
}

void TelnetCaller::Type(std::string_view keys) {
  if (options_.Telnet) {
    // libtelnet doubles a byte of 255, which would otherwise start a telnet command. Plain mode
    // sends it as it is.
    telnet_send(telnet_, keys.data(), keys.size());
  } else {
    WriteAll(keys);
  }
}

// Reads until the far end has sent nothing for `quiet` (at most 10 s): a door that has
// drawn its whole screen and waits for a key. A screen read in the middle of a drawing
// can hold text about to be overwritten (the menu blanks its old notice by drawing it in
// black), and a key typed then is dropped with the menu's typed-ahead input.
void TelnetCaller::WaitQuiet(std::chrono::milliseconds quiet) {
  const auto end = Steady::now() + std::chrono::seconds(10);
  while (Steady::now() < end) {
    pollfd wait{socket_.get(), POLLIN, 0};
    if (!socket_.valid() || poll(&wait, 1, static_cast<int>(quiet.count())) <= 0) return;
    // A connection that has ended stays readable for poll, so without this return the loop would
    // spin until its 10 s are over.
    if (!ReadRound(0)) return;
  }
}

// The effect must not be showing already, or the first press counts as successful whatever it did.
// Ten attempts of up to 10 s for quiet and 5 s for the effect come to about 150 s at worst.
bool TelnetCaller::Press(std::string_view key, std::string_view effect) {
  for (int attempt = 0; attempt < 10; ++attempt) {
    WaitQuiet(std::chrono::milliseconds(300));
    Type(key);
    // Long enough for a loaded machine: a key pressed again while its first press is still
    // on its way acts twice, and a toggle (T) would then undo itself.
    if (WaitFor(effect, std::chrono::seconds(5))) return true;
    if (ended_) return false;
  }
  return false;
}

void TelnetCaller::HangUp() {
  socket_.close();
}

// Goes past libtelnet, so the bytes reach the wire exactly as given, even in telnet mode. stall
// limits each wait for room, not the whole transfer: every bit of progress starts it anew.
bool TelnetCaller::SendRaw(std::string_view bytes, std::chrono::milliseconds stall) {
  while (!bytes.empty() && socket_.valid()) {
    pollfd room{socket_.get(), POLLOUT, 0};
    if (poll(&room, 1, static_cast<int>(stall.count())) <= 0) return false;
    // POLLOUT promises only some room. MSG_DONTWAIT sends what fits, where a blocking send of a
    // large text could wait far beyond stall.
    ssize_t n = send(socket_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return bytes.empty();
}

// Closes just the sending direction: the far end reads end of file, while its remaining output can
// still be received.
void TelnetCaller::EndSending() {
  shutdown(socket_.get(), SHUT_WR);
}

// Counts bytes the peer's TCP has not acknowledged. Zero does not mean the program has read them,
// and it is also the answer when the query fails.
size_t TelnetCaller::Unacknowledged() const {
  int queued = 0;
  return ioctl(socket_.get(), SIOCOUTQ, &queued) == 0 ? static_cast<size_t>(queued) : 0;
}

bool TelnetCaller::FarEndWill(unsigned char option) const {
  return will_[option];
}

bool TelnetCaller::AskedToDo(unsigned char option) const {
  return asked_[option];
}

}  // namespace tac::e2e
