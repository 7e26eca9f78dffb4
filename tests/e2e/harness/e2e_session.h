#pragma once
// One real program run the way the host runs it, for end-to-end tests.
//
// The program's console (stdin, stdout, stderr, controlling terminal) is a pty of 80x25;
// optionally a caller's line is a second pty linked as COM1 in the working directory.
// A background pump reads both masters into VtScreens (libvterm) and keeps the raw bytes.
//
//   tac::testing::TempDir dir;                        // tests/support/temp_dir.h
//   tac::e2e::E2eOptions options;
//   options.program = "gvtacbrd";                     // from TACBOARD_BIN_DIR
//   options.args = {"DOOR.SYS"};
//   options.work_dir = dir.path();
//   options.caller = true;                            // COM1 -> the caller's pty
//   options.faketime = true;                          // clock and poll() run 60 times fast
//   tac::e2e::E2eSession s(options);
//   ASSERT_TRUE(s.WaitForRemote("ANSI")) << s.Dump();
//   s.TypeRemote("Y");
//   EXPECT_EQ(s.RemoteScreen().Cell(1, 1).fg, 3);     // ANSI index; PcForeground() gives 14
//   s.HangUp();                                       // carrier drops
//   EXPECT_TRUE(tac::e2e::ExitedWith(s.WaitExit(), 0));
//
// Keys typed on the console before the program has put it in raw mode are echoed by the
// pty itself: wait for the first screen before typing. With stdin_pipe, TypeLocal writes
// to a pipe instead (scripted runs) and CloseLocalInput() ends it.
#include <termios.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "host/call/child_process.h"
#include "host/call/pty_pair.h"
#include "tests/e2e/harness/vt_screen.h"

namespace tac::e2e {

using namespace std::chrono_literals;
inline constexpr std::chrono::milliseconds kWait = 10s;  // default deadline of the waits

struct E2eOptions {
  std::string program;  // a name in TACBOARD_BIN_DIR, or a path holding '/'
  std::vector<std::string> args;
  std::string work_dir;  // the program's working directory (required)
  bool caller = false;   // a caller's line: a second pty linked as caller_link in work_dir
  std::string caller_link = "COM1";
  bool caller_raw = true;  // the line as a host leaves it: raw 8-bit, no echo
  bool faketime = false;   // run under libfaketime with faketime_spec
  std::string faketime_spec = "+0 x60";
  // The console pty's window size, as the program asks the terminal for it (the screen
  // read back stays 25 x 80).
  unsigned short console_rows = 25;
  unsigned short console_cols = 80;
  bool stdin_pipe = false;  // stdin from a pipe; stdout and stderr stay on the console pty
  // Extra "NAME=value" for the child. LC_ALL=C.UTF-8 and TERM=xterm unless given here;
  // ASAN_OPTIONS always gains verify_asan_link_order=0.
  std::vector<std::string> env;
};

// Full path of a program built into TACBOARD_BIN_DIR.
std::string ProgramPath(const std::string& name);
// True when the libfaketime preload library is installed.
bool FaketimeAvailable();
bool ExitedWith(const std::optional<host::ExitStatus>& status, int code);
// Bytes for a failure message: ESC as \e, CR \r, LF \n, other controls and bytes
// above 126 as \xNN.
std::string Printable(std::string_view bytes);

class E2eSession {
 public:
  // Starts the program; throws std::system_error / std::runtime_error when it cannot.
  explicit E2eSession(const E2eOptions& options);
  // Kills the program if it still runs, then stops the pump.
  ~E2eSession();
  E2eSession(const E2eSession&) = delete;
  E2eSession& operator=(const E2eSession&) = delete;

  // Keys for the program. False when they could not all be written within kWait (or the
  // line is gone).
  bool TypeLocal(std::string_view bytes);
  bool TypeRemote(std::string_view bytes);
  void CloseLocalInput();  // stdin_pipe only: end of input
  // A key at the door's main menu, which drops keys typed while it draws: typed again
  // until `effect` shows on the local screen. Each round waits long enough that a slow key
  // is not typed twice. False when it never showed.
  bool PressLocalAtMenu(std::string_view key, std::string_view effect);

  // Wait until some screen row contains text (or the raw bytes contain bytes). False at
  // the deadline, or at once when the program has ended without showing it.
  bool WaitForLocal(std::string_view text, std::chrono::milliseconds timeout = kWait);
  bool WaitForRemote(std::string_view text, std::chrono::milliseconds timeout = kWait);
  bool WaitForLocalRaw(std::string_view bytes, std::chrono::milliseconds timeout = kWait);
  bool WaitForRemoteRaw(std::string_view bytes, std::chrono::milliseconds timeout = kWait);
  // The general form: condition is checked after every arrival of output.
  bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = kWait);

  const VtScreen& LocalScreen() const { return local_; }
  const VtScreen& RemoteScreen() const { return remote_; }
  std::string LocalRaw() const { return local_.Raw(); }
  std::string RemoteRaw() const { return remote_.Raw(); }
  // Both screens as text and the last bytes of each side, for failure messages.
  std::string Dump() const;

  // The carrier drops: the caller's end of the line is closed.
  void HangUp();
  // The console's terminal takes another size, as a window does when the sysop drags it:
  // the program gets SIGWINCH (the screen read back stays 25 x 80).
  void ResizeConsole(unsigned short rows, unsigned short cols);
  // Waits for the end; on an end, everything the program wrote has reached the screens.
  std::optional<host::ExitStatus> WaitExit(std::chrono::milliseconds timeout = kWait);
  void Kill(int sig);  // to the program's process group
  pid_t pid() const { return child_->pid(); }

  // Terminal settings of the caller's line and of the console now, and as they were just
  // before the program started (to check that the program restores them). Nothing once
  // the caller has hung up.
  std::optional<termios> CallerTermios();
  const termios& CallerTermiosAtStart() const { return caller_at_start_; }
  std::optional<termios> ConsoleTermios();
  const termios& ConsoleTermiosAtStart() const { return console_at_start_; }
  const std::string& CallerDevice() const;  // the slave path COM1 points to

 private:
  void Start();
  void Pump();
  bool ReadAvailable(int& fd, VtScreen& screen);
  void Drain();
  bool WriteAll(int fd, std::string_view bytes);
  void Wake();
  void CloseFds();

  E2eOptions options_;
  VtScreen local_;
  VtScreen remote_;
  std::unique_ptr<host::PtyPair> console_;
  std::unique_ptr<host::PtyPair> line_;
  int console_slave_ = -1;  // held open so the masters read cleanly before and after
  int line_slave_ = -1;
  int stdin_write_ = -1;
  int wake_[2] = {-1, -1};
  termios caller_at_start_{};
  termios console_at_start_{};
  std::unique_ptr<host::ChildProcess> child_;

  std::mutex fd_mutex_;  // guards closing the fds against writers
  std::mutex state_mutex_;
  std::condition_variable changed_;
  uint64_t arrivals_ = 0;
  uint64_t drains_requested_ = 0;
  uint64_t drains_done_ = 0;
  bool drained_after_exit_ = false;  // test thread only
  bool hangup_requested_ = false;
  bool hung_up_ = false;
  bool stop_ = false;
  std::thread pump_;
};

}  // namespace tac::e2e
