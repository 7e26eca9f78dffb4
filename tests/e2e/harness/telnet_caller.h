#pragma once
// A caller's telnet client for end-to-end tests over real TCP: libtelnet on one socket,
// its output fed to a VtScreen. It takes part in the negotiation as an ordinary client
// does (window size 80 x 25, a terminal type, binary, suppress go-ahead, the far end
// echoing) and answers a cursor-position query through its terminal, unless told to
// stay silent. A CP437 terminal shows each byte as the PC's character.
//
//   tac::e2e::TelnetCaller caller(tac::e2e::ConnectTo(port));
//   ASSERT_TRUE(caller.WaitFor("Press any key")) << caller.screen().Text();
//   caller.Type("x");
#include <chrono>
#include <string>
#include <string_view>

#include "records/file_descriptor.h"
#include "tests/e2e/harness/vt_screen.h"

struct telnet_t;
union telnet_event_t;

namespace tac::e2e {

struct TelnetCallerOptions {
  bool Cp437 = false;              // the terminal shows bytes as CP437, not UTF-8
  bool AnswersCursorQuery = true;  // a terminal that reports its cursor when asked
  std::string TerminalType = "xterm-256color";
  bool Telnet = true;  // false: the bytes as they are, as a BBS relays them to a door
};

// A listening socket on 127.0.0.1 at a port the kernel picks.
struct TestListener {
  TestListener();
  int port = 0;
  FileDescriptor fd;
  FileDescriptor Accept(std::chrono::milliseconds timeout = std::chrono::seconds(20));
};

// A connection to 127.0.0.1:port (from another loopback address when given: each of
// 127.0.0.0/8 is a caller from somewhere else); throws when it cannot be made.
FileDescriptor ConnectTo(int port, const char* from = nullptr);

class TelnetCaller {
 public:
  explicit TelnetCaller(FileDescriptor socket, TelnetCallerOptions options = {});
  ~TelnetCaller();
  TelnetCaller(const TelnetCaller&) = delete;
  TelnetCaller& operator=(const TelnetCaller&) = delete;

  // Reads until some row of the screen holds text; false at the deadline or once the
  // connection has ended without it.
  bool WaitFor(std::string_view text, std::chrono::milliseconds timeout = std::chrono::seconds(20));
  // Reads until the far end closes; false at the deadline.
  bool WaitForEnd(std::chrono::milliseconds timeout = std::chrono::seconds(20));
  // Keys as the client sends them (a 255 goes doubled).
  void Type(std::string_view keys);
  // A menu key, typed again until `effect` shows (a menu drops keys typed while it draws).
  bool Press(std::string_view key, std::string_view effect);
  void HangUp();
  // Bytes as they are (no 255 doubled, commands of the test's own), sent as fast as the
  // connection takes them; false when it takes nothing more for `stall` or is gone.
  bool SendRaw(std::string_view bytes, std::chrono::milliseconds stall = std::chrono::seconds(10));
  // Ends what the client sends (a FIN), the connection still open the other way: a
  // client that has hung up with everything it sent already taken.
  void EndSending();
  // Bytes sent that the far end has not yet acknowledged (or the client not yet sent).
  size_t Unacknowledged() const;

  const VtScreen& screen() const { return screen_; }
  // The data bytes received, telnet commands removed.
  const std::string& Data() const { return data_; }
  // The telnet options the far end agreed to do (WILL) and asked the client to do (DO).
  bool FarEndWill(unsigned char option) const;
  bool AskedToDo(unsigned char option) const;

 private:
  static void OnEvent(telnet_t* telnet, telnet_event_t* event, void* self);
  void Handle(const telnet_event_t& event);
  bool ReadRound(int timeoutMs);
  void WaitQuiet(std::chrono::milliseconds quiet);
  void WriteAll(std::string_view bytes);

  FileDescriptor socket_;
  TelnetCallerOptions options_;
  telnet_t* telnet_ = nullptr;
  VtScreen screen_;
  std::string data_;
  bool ended_ = false;
  bool will_[256] = {};
  bool asked_[256] = {};
};

}  // namespace tac::e2e
